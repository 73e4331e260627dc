/*
 * Gives one quantity of the time of day as text, read from TextClock at every call, so stepping
 * the text does nothing of its own. With the user-define switch on, the value's entry in the
 * replacement tables is used in place of its two digits. The kind, the switch and the tables are
 * saved and read through the shared date and time line helpers.
 */
#include "TimeVar.h"

#include "TextClock.h"

namespace {
QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Kind 0 is the 24-hour hour, 1 the 12-hour hour, 2 the minute, any other the second; at 13:05:09
// they give 13, 1, 5 and 9.
int ValueOf(int kind, const QTime& time)
{
    switch (kind) {
    case 0:
        return time.hour();
    case 1: {
        // A 12-hour clock reads 12 at noon and at midnight.
        const int hour = time.hour() % 12;
        return hour == 0 ? 12 : hour;
    }
    case 2:
        return time.minute();
    default:
        return time.second();
    }
}
}

TimeVar::TimeVar()
{
    InitUserDefine();
}

// Builds one table per kind, each mapping every value in its range to its two-digit text, e.g. 7
// to "07".
void TimeVar::InitUserDefine()
{
    m_Tables.clear();
    const int first[] = {0, 1, 0, 0};
    const int last[] = {23, 12, 60, 60};
    for (int k = 0; k < kKinds; ++k) {
        QMap<int, QString> table;
        for (int value = first[k]; value <= last[k]; ++value)
            table.insert(value, TwoDigits(value));
        m_Tables.append(table);
    }
}

// Both times are ignored and ok is always true: the text is simply the one for the clock's current
// moment.
QString TimeVar::GetNext(const QDateTime&, const QDateTime&, MarkShapeContainer* doc, bool& ok)
{
    ok = true;
    return GetCurText(doc);
}

QString TimeVar::GetName() const
{
    return QStringLiteral("Time:") + GetCurText(nullptr);
}

QString TimeVar::GetCurText(MarkShapeContainer*) const
{
    const int value = ValueOf(m_nKind, TextClock::Now().time());
    return ReplacedText(m_Tables, m_bUserDefine, m_nKind, value, TwoDigits(value));
}

void TimeVar::SaveSubClass(QTextStream& stream) const
{
    SaveDateTimeLines(stream, m_nKind, m_bUserDefine, m_Tables);
}

void TimeVar::ReadSubClass(QTextStream& stream)
{
    ReadDateTimeLines(stream, m_nKind, m_bUserDefine, m_Tables);
}

bool TimeVar::SetVarText(const QString&, const QString&)
{
    return true;
}
