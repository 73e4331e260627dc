/*
 * Splits a record's text into lines once, then each typed read takes the next line through
 * NextText, which trims it and counts reads past the end.
 */
#include "TextLineReader.h"

#include <cmath>
#include <limits>

TextLineReader::TextLineReader(const QString& text)
    : m_lines(text.split(QLatin1Char('\n')))
{
    // A final line end does not start another value.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

QString TextLineReader::NextText()
{
    if (m_next >= m_lines.size()) {
        ++m_missing;
        return QString();
    }
    // Trimming also drops the carriage return that CRLF line ends leave.
    return m_lines[m_next++].trimmed();
}

int TextLineReader::NextInt()
{
    return NextText().toInt(nullptr, 10);
}

double TextLineReader::NextDouble()
{
    bool ok = false;
    const double value = NextText().toDouble(&ok);
    // "nan" and "inf" convert, but no record field may hold them.
    return ok && std::isfinite(value) ? value : 0.0;
}

bool TextLineReader::NextFlag()
{
    return NextInt() != 0;
}

int TextLineReader::NextTruncated()
{
    const double value = std::trunc(NextDouble());
    // e.g. "-2.7" truncates to -2, while "3e9" lies beyond int and reads as 0.
    if (value > double(std::numeric_limits<int>::max()) || value < double(std::numeric_limits<int>::min()))
        return 0;
    return int(value);
}

void TextLineReader::Skip(int count)
{
    for (int i = 0; i < count; ++i)
        NextText();
}

void TextLineReader::Point(QPointF& value)
{
    const double x = NextDouble();
    // x is read into a local first because C++ leaves the order of argument evaluation
    // unspecified.
    value = QPointF(x, NextDouble());
}
