#pragma once

#include <QPointF>
#include <QString>
#include <QTextStream>

// Writes a text record of one value per line with the stream's default
// number format (decimals with at most 6 significant digits, as 0.001 or
// 1e-07); flags as 0 or 1. A record lists its fields once for this writer and
// for TextLineReader, so the two cannot drift apart.
class TextLineWriter
{
public:
    explicit TextLineWriter(QTextStream& out) : m_out(out) {}

    void Int(const int& value) { m_out << value << '\n'; }
    // Stored as an integer, read back from a decimal truncated toward zero.
    void Truncated(const int& value) { m_out << value << '\n'; }
    void Double(const double& value) { m_out << value << '\n'; }
    void Flag(const bool& value) { m_out << (value ? 1 : 0) << '\n'; }
    void Text(const QString& value) { m_out << value << '\n'; }
    // Two lines, x then y.
    void Point(const QPointF& value) { m_out << value.x() << '\n' << value.y() << '\n'; }

private:
    QTextStream& m_out;
};
