#include "RecordNumbers.h"

#include "RecordReals.h"

#include <QTextStream>
#include <charconv>
#include <cmath>

namespace {
using RecordReals::kFullDigits;
using RecordReals::kStreamDigits;
// The most that rounding to 6 significant digits moves a value, relative to
// it, with room for the rounding of the comparison.
const double kRounding = 5.01e-6;

thread_local bool t_bWriting = false;

class WritingScope
{
public:
    WritingScope() { t_bWriting = true; }
    ~WritingScope() { t_bWriting = false; }
    WritingScope(const WritingScope&) = delete;
    WritingScope& operator=(const WritingScope&) = delete;
};

QString Written(const std::function<void(QTextStream&)>& write, int digits)
{
    QString text;
    QTextStream stream(&text);
    stream.setRealNumberPrecision(digits);
    write(stream);
    stream.flush();
    return text;
}

// A number of a record line in plain characters; the longest the stream
// writes is about 17 ("-1.234567891e-308").
struct NumberText {
    char chars[32];
    int size = 0;
};

bool Parse(const char* first, const char* last, double& value)
{
    const std::from_chars_result read = std::from_chars(first, last, value);
    return read.ec == std::errc() && read.ptr == last;
}

bool Parse(const QStringRef& line, double& value)
{
    NumberText text;
    if (line.size() >= int(sizeof text.chars))
        return false;
    for (const QChar c : line) {
        if (c.unicode() > 127)
            return false;
        text.chars[text.size++] = char(c.unicode());
    }
    return Parse(text.chars, text.chars + text.size, value);
}

// Whether the two lines are one real number, written with 6 digits and
// with 10 (the first within rounding to 6 digits of the second): the
// value, and whether 6 digits hold it.
bool SameNumber(const QStringRef& six, const QStringRef& full, double& value, bool& held)
{
    double shown = 0;
    if (!Parse(full, value) || !Parse(six, shown))
        return false;
    held = shown == value;
    return std::abs(shown - value) <= kRounding * std::abs(value);
}
}

void RecordNumbers::Write(QTextStream& stream, const std::function<void(QTextStream&)>& write)
{
    if (t_bWriting) {
        write(stream);
        return;
    }
    QString text;
    {
        const WritingScope scope;
        const QString six = Written(write, kStreamDigits);
        text = Merged(six, Written(write, kFullDigits));
    }
    stream << text;
}

// A line that differs between the two writings is a real number, written
// with 6 digits in the one and 10 in the other. Should the two writings not
// pair up so (the tool changed between them), the record is written as the
// stream writes it, as it always was. Records run to millions of lines: the
// two texts are walked side by side, without splitting them.
QString RecordNumbers::Merged(const QString& six, const QString& full)
{
    if (six == full)
        return six;
    QString merged;
    merged.reserve(full.size());
    int a = 0;
    int b = 0;
    while (a < six.size() && b < full.size()) {
        int endA = six.indexOf(QLatin1Char('\n'), a);
        int endB = full.indexOf(QLatin1Char('\n'), b);
        endA = endA < 0 ? six.size() : endA;
        endB = endB < 0 ? full.size() : endB;
        const QStringRef lineA = six.midRef(a, endA - a);
        const QStringRef lineB = full.midRef(b, endB - b);
        if (lineA == lineB) {
            merged += lineA;
        } else {
            double value = 0;
            bool held = false;
            if (!SameNumber(lineA, lineB, value, held))
                return six;
            // The general form drops trailing zeros: 12345.67 comes out as
            // such, not padded to 10 digits.
            merged += held ? lineA : lineB;
        }
        a = endA + 1;
        b = endB + 1;
        if (a <= six.size())
            merged += QLatin1Char('\n');
    }
    if (a < six.size() || b < full.size())
        return six;
    return merged;
}
