/*
 * Keeps a serial number that GetNext moves on once per call. If a reset time of day has come since
 * the last update, it goes back to the start; otherwise it moves forward by the step and wraps
 * from the end to the start. When skipping is on, it then moves further past any number whose
 * formatted text a pattern rejects. FormatString renders a number in one of four radixes or
 * through the digit table, at an optional fixed length. The display methods show the current
 * number without moving it. SaveSubClass and ReadSubClass keep the fields one per line in one
 * shared order.
 */
#include "SerialNumberVar.h"

#include "RecordLines.h"
#include "TextLineWriter.h"

#include <QTextStream>

namespace {
// A record can ask for any length; no operator needs more than this, and a
// text of billions of characters would not fit in memory.
const int kMaxFixedLength = 1000;

// The largest one-character digit of the system, which FixSize uses for numbers too long to fit.
// For the digit table it is the entry at key size() - 1. With the table Init builds (keys 0 to 15)
// that is "F", and QMap::value gives an empty string when the key is absent.
QString HighestDigit(int numberSystem, const QMap<int, QString>& table)
{
    switch (numberSystem) {
    case 0:
        return QStringLiteral("9");
    case 1:
        return QStringLiteral("7");
    case 2:
        return QStringLiteral("F");
    case 3:
        return QStringLiteral("f");
    default:
        return table.value(table.size() - 1);
    }
}

// The record's lines, each trimmed.
class TrimmedLines
{
public:
    explicit TrimmedLines(QTextStream& in) : m_in(in) {}
    QString Text() { return m_in.readLine().trimmed(); }
    // toInt gives 0 for text that is not an integer, so a missing or garbled line reads as 0 and,
    // through Flag, as false.
    int Int() { return Text().toInt(); }
    quint64 Unsigned() { return Text().toULongLong(); }
    bool Flag() { return Int() != 0; }
    bool AtEnd() const { return m_in.atEnd(); }

private:
    QTextStream& m_in;
};
}

SerialNumberVar::SerialNumberVar()
{
    Init();
}

void SerialNumberVar::Init()
{
    m_bReservedA = true;
    m_nStart = 0;
    m_nEnd = 99999999999ULL;
    m_nCurrent = 0;
    m_nMarkCount = 1;
    m_nStep = 1;
    m_nNumberSystem = 0;
    m_DigitTable.clear();
    // Keys 0 to 15 with the default digits, so the custom system starts as base 16 with the digits
    // 0 to 9 and A to F.
    for (int i = 0; i < 16; ++i)
        m_DigitTable.insert(i, GetDefaultValue(i));
    m_bReservedB = false;
    m_nDigitCount = 16;
    m_bFixSize = true;
    m_nFixLength = 4;
    m_nReservedC = int(m_nStart);
    m_ResetEnabled = QVector<bool>(kResetSlots, false);
    m_ResetTimes = QVector<QTime>(kResetSlots, QTime(0, 0));
    m_bSkip = false;
    m_SkipPatterns.clear();
}

QString SerialNumberVar::GetDefaultValue(int index)
{
    static const QStringList digits = QStringLiteral(
        "0 1 2 3 4 5 6 7 8 9 A B C D E F G H J K L M N P Q R S T U V W X Y Z").split(' ');
    return index >= 0 && index < digits.size() ? digits[index] : QStringLiteral("?");
}

void SerialNumberVar::Advance()
{
    // A negative step counts down; below zero it wraps to a huge value and
    // from there to the start.
    m_nCurrent += quint64(qint64(m_nStep));
    // Example: start 1, end 5, step 2 and current 5 give 7, which is past the end, so the number
    // becomes 1; the excess over the end is not carried.
    if (m_nCurrent > m_nEnd)
        m_nCurrent = m_nStart;
}

// A reset fires when a slot's moment on now's date lies between the last update and now, both ends
// included; moments on other days are not looked at. Example: reset at 08:00, last update 07:59
// and now 08:01 give true; a last update at 08:05 gives false.
bool SerialNumberVar::ResetsAt(const QDateTime& lastUpdate, const QDateTime& now) const
{
    const qint64 stepAt = now.toSecsSinceEpoch();
    for (int i = 0; i < m_ResetEnabled.size() && i < m_ResetTimes.size(); ++i) {
        if (!m_ResetEnabled[i] || !m_ResetTimes[i].isValid())
            continue;
        const qint64 resetAt = QDateTime(now.date(), m_ResetTimes[i]).toSecsSinceEpoch();
        // A text never stepped came before any reset moment.
        const bool after = !lastUpdate.isValid() || lastUpdate.toSecsSinceEpoch() <= resetAt;
        if (after && resetAt <= stepAt)
            return true;
    }
    return false;
}

QString SerialNumberVar::GetNext(const QDateTime& lastUpdate, const QDateTime& now,
                                 MarkShapeContainer*, bool& ok)
{
    ok = true;
    if (ResetsAt(lastUpdate, now)) {
        m_nCurrent = m_nStart;
    } else {
        Advance();
    }
    // The value reached by the first step is candidate 1. If candidate 1001 (kMaxTested) is also
    // rejected, the call fails with ok false and an empty string, and m_nCurrent is left that many
    // steps further on.
    for (int tested = 1; !IsLegal(m_nCurrent); ++tested) {
        Advance();
        if (tested == kMaxTested) {
            ok = false;
            return QString();
        }
    }
    return FormatString(m_nCurrent);
}

QString SerialNumberVar::GetName() const
{
    return QStringLiteral("SN:") + GetNumberString();
}

QString SerialNumberVar::GetCurText(MarkShapeContainer*) const
{
    return GetNumberString();
}

QString SerialNumberVar::ReflushCurText(MarkShapeContainer*)
{
    return GetNumberString();
}

QString SerialNumberVar::GetNumberString() const
{
    return FormatString(m_nCurrent);
}

QString SerialNumberVar::GetCurNumber() const
{
    return GetNumberString();
}

TQTextVar* SerialNumberVar::Clone() const
{
    return new SerialNumberVar(*this);
}

QString SerialNumberVar::FormatString(quint64 number) const
{
    QString text;
    switch (m_nNumberSystem) {
    case 0:
        text = QString::number(number, 10);
        break;
    case 1:
        text = QString::number(number, 8);
        break;
    case 2:
        text = QString::number(number, 16).toUpper();
        break;
    case 3:
        text = QString::number(number, 16);
        break;
    default: {
        const quint64 base = quint64(m_DigitTable.size());
        // A base of 0 or 1 would never shrink the number, so the text stays empty and only
        // FixSize's padding, if any, remains.
        if (base < 2)
            break;
        // The least significant digit comes first, each one prepended. Example with the default
        // table: 255 gives key 15 "F", then 15 gives "F" and stops, so the text is "FF"; 0 gives
        // the single digit at key 0.
        for (;;) {
            text.prepend(m_DigitTable.value(int(number % base)));
            if (number < base)
                break;
            number /= base;
        }
        break;
    }
    }
    if (m_bFixSize)
        FixSize(text, m_nFixLength);
    return text;
}

void SerialNumberVar::FixSize(QString& text, int length) const
{
    length = qMin(length, kMaxFixedLength);
    if (text.size() < length) {
        text.prepend(QString(length - text.size(), QLatin1Char('0')));
    } else if (text.size() > length) {
        // Example: 12345 in decimal at length 4 shows as "9999"; a negative length leaves an empty
        // text.
        text = HighestDigit(m_nNumberSystem, m_DigitTable).repeated(qMax(length, 0));
    }
}

bool SerialNumberVar::IsLegal(quint64 number) const
{
    if (!m_bSkip || m_SkipPatterns.isEmpty())
        return true;
    const QString text = FormatString(number);
    for (const QString& pattern : m_SkipPatterns) {
        if (!IsLegal(text, pattern))
            return false;
    }
    return true;
}

bool SerialNumberVar::IsLegal(const QString& text, const QString& pattern)
{
    const QChar star('*');
    const int n = pattern.size();
    // Four forms, matched on the trimmed core. "*X*" rejects text containing X, "*X" text ending
    // in X, "X*" text starting with X, and anything else text equal to it; an empty core rejects
    // nothing. Example: "*4*" rejects "0042" and "13*" rejects "1300".
    if (n >= 3 && pattern.startsWith(star) && pattern.endsWith(star)) {
        const QString core = pattern.mid(1, n - 2).trimmed();
        return core.isEmpty() || !text.contains(core);
    }
    if (n >= 2 && pattern.startsWith(star)) {
        const QString core = pattern.mid(1).trimmed();
        return core.isEmpty() || !text.endsWith(core);
    }
    if (n >= 2 && pattern.endsWith(star)) {
        const QString core = pattern.left(n - 1).trimmed();
        return core.isEmpty() || !text.startsWith(core);
    }
    const QString core = pattern.trimmed();
    return core.isEmpty() || text != core;
}

void SerialNumberVar::SaveSubClass(QTextStream& stream) const
{
    // The order here is the record layout ReadSubClass reads back line by line, so a field added
    // to one must be added to the other at the same place.
    TextLineWriter out(stream);
    out.Int(m_nMarkCount);
    stream << m_nStart << '\n' << m_nEnd << '\n' << m_nCurrent << '\n';
    out.Int(m_nStep);
    out.Int(m_nNumberSystem);
    out.Flag(m_bReservedA);
    out.Int(m_DigitTable.size());
    for (auto it = m_DigitTable.cbegin(); it != m_DigitTable.cend(); ++it) {
        out.Int(it.key());
        out.Text(it.value());
    }
    out.Flag(m_bReservedB);
    out.Flag(m_bFixSize);
    out.Int(m_nFixLength);
    out.Int(m_nReservedC);
    out.Int(kResetSlots);
    for (int i = 0; i < kResetSlots; ++i) {
        const QTime time = m_ResetTimes.value(i, QTime(0, 0));
        out.Flag(m_ResetEnabled.value(i, false));
        out.Int(time.hour());
        out.Int(time.minute());
        out.Int(time.second());
    }
    out.Flag(m_bSkip);
    out.Int(m_SkipPatterns.size());
    for (const QString& pattern : m_SkipPatterns)
        out.Text(pattern);
}

void SerialNumberVar::ReadSubClass(QTextStream& stream)
{
    TrimmedLines in(stream);
    m_nMarkCount = in.Int();
    m_nStart = in.Unsigned();
    m_nEnd = in.Unsigned();
    m_nCurrent = in.Unsigned();
    m_nStep = in.Int();
    m_nNumberSystem = in.Int();
    m_bReservedA = in.Flag();
    // Counts from a damaged record are bounded by the lines that are left.
    const int digits = in.Int();
    m_DigitTable.clear();
    for (int i = 0; i < digits && !in.AtEnd(); ++i) {
        const int key = in.Int();
        m_DigitTable.insert(key, in.Text());
    }
    m_bReservedB = in.Flag();
    m_bFixSize = in.Flag();
    m_nFixLength = in.Int();
    m_nReservedC = in.Int();
    // The page has three slots: further groups are read past, missing ones
    // stay off at midnight.
    const int groups = in.Int();
    m_ResetEnabled = QVector<bool>(kResetSlots, false);
    m_ResetTimes = QVector<QTime>(kResetSlots, QTime(0, 0));
    for (int i = 0; i < groups && !in.AtEnd(); ++i) {
        const bool enabled = in.Flag();
        const int hour = in.Int();
        const int minute = in.Int();
        const int second = in.Int();
        if (i >= kResetSlots)
            continue;
        m_ResetEnabled[i] = enabled;
        // An hour, minute or second out of range makes an invalid QTime, which ResetsAt ignores.
        m_ResetTimes[i] = QTime(hour, minute, second);
    }
    m_bSkip = in.Flag();
    const int patterns = in.Int();
    m_SkipPatterns.clear();
    for (int i = 0; i < patterns && !in.AtEnd(); ++i)
        m_SkipPatterns.append(in.Text());
}
