#pragma once

#include "ReplacementTables.h"
#include "TQTextVar.h"

// One quantity of the time of day as text: the hour of the 24- or 12-hour
// clock, the minute or the second, two digits or, with the user-define
// switch on, the operator's replacement for that value. Follows the text
// clock at every call.
class TimeVar : public TQTextVar
{
public:
    static constexpr int kKinds = 4;

    TimeVar();

    QString GetNext(const QDateTime& lastUpdate, const QDateTime& now, MarkShapeContainer* doc,
                    bool& ok) override;
    QString GetName() const override;
    QString GetCurText(MarkShapeContainer* doc) const override;
    TQTextVar* Clone() const override { return new TimeVar(*this); }
    TextVarType VarType() override { return TextVarType_Time; }
    TextVarType VarType() const override { return TextVarType_Time; }
    void SaveSubClass(QTextStream& stream) const override;
    void ReadSubClass(QTextStream& stream) override;
    QString GetTextVarClassName() const override { return QStringLiteral("TimeVar"); }
    bool SetVarText(const QString& first, const QString& second) override;

    // Replaces the tables by the four default ones.
    void InitUserDefine();

    int m_nKind = 0;
    ReplacementTables m_Tables;
    bool m_bUserDefine = false;
};
