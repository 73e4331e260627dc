#pragma once

#include "RecordReals.h"

#include <QPointF>
#include <QString>
#include <QTextStream>

// Writes a text record of one value per line with the stream's default
// number format (decimals with at most 6 significant digits, as 0.001 or
// 1e-07); flags as 0 or 1. A record lists its fields once for this writer and
// for TextLineReader, so the two cannot drift apart.
//
// A record of values typed in fields that take more than 6 digits writes its
// real numbers exactly instead (RecordReals): the same form wherever 6
// digits hold the value.
class TextLineWriter
{
public:
    enum class Reals { AsStream, Exact };

    explicit TextLineWriter(QTextStream& out, Reals reals = Reals::AsStream) : m_out(out), m_reals(reals) {}

    void Int(const int& value) { m_out << value << '\n'; }
    // Stored as an integer, read back from a decimal truncated toward zero.
    void Truncated(const int& value) { m_out << value << '\n'; }
    void Double(const double& value) { Real(value) << '\n'; }
    void Flag(const bool& value) { m_out << (value ? 1 : 0) << '\n'; }
    void Text(const QString& value) { m_out << value << '\n'; }
    // Two lines, x then y.
    void Point(const QPointF& value)
    {
        Real(value.x()) << '\n';
        Real(value.y()) << '\n';
    }

private:
    QTextStream& Real(double value)
    {
        if (m_reals == Reals::Exact)
            RecordReals::Write(m_out, value);
        else
            m_out << value;
        return m_out;
    }

    QTextStream& m_out;
    Reals m_reals;
};
