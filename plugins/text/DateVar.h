#pragma once

#include "ReplacementTables.h"
#include "TQTextVar.h"

// One quantity of today's date as text: the year in four or two digits, the
// month, the ISO week, the day of the month, of the year or of the week, in
// its plain form or, with the user-define switch on, as the operator's
// replacement for that value. Follows the text clock at every call.
class DateVar : public TQTextVar
{
public:
    static constexpr int kKinds = 7;

    DateVar();

    QString GetNext(const QDateTime& lastUpdate, const QDateTime& now, MarkShapeContainer* doc,
                    bool& ok) override;
    QString GetName() const override;
    QString GetCurText(MarkShapeContainer* doc) const override;
    TQTextVar* Clone() const override { return new DateVar(*this); }
    TextVarType VarType() override { return TextVarType_Date; }
    TextVarType VarType() const override { return TextVarType_Date; }
    void SaveSubClass(QTextStream& stream) const override;
    void ReadSubClass(QTextStream& stream) override;
    QString GetTextVarClassName() const override { return QStringLiteral("DateVar"); }
    bool SetVarText(const QString& first, const QString& second) override;

    // Appends the seven default tables.
    void InitUserDefine();

    int m_nKind = 0;
    bool m_bUserDefine = false;
    ReplacementTables m_Tables;
};
