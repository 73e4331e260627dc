/*
 * Declares the constant text part, whose text stays the same across steps and is saved on one line
 * under the class name ConstTextVar.
 */
#pragma once

#include "TQTextVar.h"

// A fixed piece of a variable text.
class ConstTextVar : public TQTextVar
{
public:
    // The text goes into the record on one line.
    explicit ConstTextVar(const QString& text = QStringLiteral("TEXT"));

    QString GetNext(const QDateTime& lastUpdate, const QDateTime& now, MarkShapeContainer* doc,
                    bool& ok) override;
    QString GetName() const override;
    QString GetCurText(MarkShapeContainer* doc) const override;
    TQTextVar* Clone() const override;
    // Both overloads report the constant type, which ConstTextSet tests before it shows the part's
    // text.
    TextVarType VarType() override { return TextVarType_Const; }
    TextVarType VarType() const override { return TextVarType_Const; }
    void SaveSubClass(QTextStream& stream) const override;
    void ReadSubClass(QTextStream& stream) override;
    QString GetTextVarClassName() const override { return QStringLiteral("ConstTextVar"); }
    bool SetVarText(const QString& first, const QString& second) override;

private:
    // Set through OneRecordLine by the constructor and SetVarText, or from one trimmed line by
    // ReadSubClass.
    QString m_strText;
};
