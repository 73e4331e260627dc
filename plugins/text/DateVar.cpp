/*
 * Turns one quantity of today's date, chosen by m_nKind, into text. ValueOf reads it from the text
 * clock's date and PlainText formats it; ReplacedText then gets the tables and the user-define
 * switch along with that plain text. InitUserDefine builds default tables in the order of the kind
 * numbers 0 to 6.
 */
#include "DateVar.h"

#include "TextClock.h"

namespace {
// Zero-filled to at least width digits: Padded(7, 3) gives "007", and a longer value is not cut.
QString Padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// For example, 2023 gives "23".
QString LastTwo(int year)
{
    return QString::number(year).right(2);
}

// The kind's value on the date, or -1 for a kind that does not exist.
int ValueOf(int kind, const QDate& date)
{
    switch (kind) {
    // Kinds 0 and 1 both take the full year; PlainText cuts kind 1 to two digits.
    case 0:
    case 1:
        return date.year();
    case 2:
        return date.month();
    case 3:
        return date.weekNumber();
    case 4:
        return date.day();
    case 5:
        return date.dayOfYear();
    case 6:
        return date.dayOfWeek();
    default:
        return -1;
    }
}

QString PlainText(int kind, int value)
{
    switch (kind) {
    case 0:
        return QString::number(value);
    case 1:
        return LastTwo(value);
    case 2:
    case 3:
    case 4:
        return Padded(value, 2);
    case 5:
        return Padded(value, 3);
    case 6:
        return QString::number(value);
    default:
        return QString();
    }
}
}

DateVar::DateVar()
{
    InitUserDefine();
}

void DateVar::InitUserDefine()
{
    QMap<int, QString> years;
    QMap<int, QString> shortYears;
    // The year tables hold 1990 to 2049 only.
    for (int year = 1990; year <= 2049; ++year) {
        years.insert(year, QString::number(year));
        shortYears.insert(year, LastTwo(year));
    }
    m_Tables.append(years);
    m_Tables.append(shortYears);
    // Month, week, day of the month, of the year, of the week.
    const int last[] = {12, 53, 31, 366, 7};
    const int width[] = {2, 2, 2, 3, 2};
    // Table k + 2 holds 1 to last[k], zero-filled to width[k]: for day of the year, 5 becomes
    // "005".
    for (int k = 0; k < 5; ++k) {
        QMap<int, QString> table;
        for (int value = 1; value <= last[k]; ++value)
            table.insert(value, Padded(value, width[k]));
        m_Tables.append(table);
    }
}

QString DateVar::GetNext(const QDateTime&, const QDateTime&, MarkShapeContainer* doc, bool& ok)
{
    ok = true;
    return GetCurText(doc);
}

QString DateVar::GetName() const
{
    return QStringLiteral("Date:") + GetCurText(nullptr);
}

QString DateVar::GetCurText(MarkShapeContainer*) const
{
    // A kind outside 0 to 6 gives value -1 and an empty plain text.
    const int value = ValueOf(m_nKind, TextClock::Now().date());
    return ReplacedText(m_Tables, m_bUserDefine, m_nKind, value, PlainText(m_nKind, value));
}

void DateVar::SaveSubClass(QTextStream& stream) const
{
    SaveDateTimeLines(stream, m_nKind, m_bUserDefine, m_Tables);
}

void DateVar::ReadSubClass(QTextStream& stream)
{
    ReadDateTimeLines(stream, m_nKind, m_bUserDefine, m_Tables);
}

// Changes nothing; DateVarSet edits the kind, switch and tables through PartFields.
bool DateVar::SetVarText(const QString&, const QString&)
{
    return true;
}
