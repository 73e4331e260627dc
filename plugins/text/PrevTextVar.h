#pragma once

#include "TQTextVar.h"

// Repeats what another object of the same document marks: the run text of
// the tool at an index of the document's list.
class PrevTextVar : public TQTextVar
{
public:
    explicit PrevTextVar(int index = -1) : m_nIndex(index) {}

    QString GetNext(const QDateTime& lastUpdate, const QDateTime& now, MarkShapeContainer* doc,
                    bool& ok) override;
    QString GetName() const override { return QStringLiteral("PrevText"); }
    QString GetCurText(MarkShapeContainer* doc) const override;
    TQTextVar* Clone() const override { return new PrevTextVar(m_nIndex); }
    TextVarType VarType() override { return TextVarType_PrevText; }
    TextVarType VarType() const override { return TextVarType_PrevText; }
    void SaveSubClass(QTextStream& stream) const override;
    void ReadSubClass(QTextStream& stream) override;
    QString GetTextVarClassName() const override { return QStringLiteral("PrevTextVar"); }
    bool SetVarText(const QString& first, const QString& second) override;

    int GetIndex() const { return m_nIndex; }
    void SetIndex(int index) { m_nIndex = index; }

private:
    qint32 m_nIndex;
};
