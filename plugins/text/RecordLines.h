#pragma once

#include <QString>
#include <QTextStream>

// Reads the one-value-per-line records of the text tool from the record's
// stream: a line that does not parse gives 0, texts are whole lines as they
// stand. Pairs with TextLineWriter, which writes the same lines.
class RecordLineReader
{
public:
    explicit RecordLineReader(QTextStream& in) : m_in(in) {}

    void Int(int& value) { value = m_in.readLine().toInt(); }
    void Double(double& value) { value = m_in.readLine().toDouble(); }
    void Flag(bool& value) { value = m_in.readLine().toInt() != 0; }
    // A flag stored by older writers as a real.
    void RealFlag(bool& value) { value = m_in.readLine().toDouble() != 0; }
    void Text(QString& value) { value = m_in.readLine(); }
    bool AtEnd() const { return m_in.atEnd(); }

private:
    QTextStream& m_in;
};
