#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>

// Reads a text record of one value per line, in a fixed order. Every line is
// trimmed; a line that is missing or does not convert gives 0 (an empty text),
// so a short or damaged record reads as zeros rather than failing. The reader
// counts the lines it had to make up, so callers can tell a short record.
class TextLineReader
{
public:
    explicit TextLineReader(const QString& text);

    QString NextText();
    int NextInt();
    double NextDouble();
    // An integer line; true when not 0.
    bool NextFlag();
    // A decimal line truncated toward zero.
    int NextTruncated();
    // Steps over lines without reading them.
    void Skip(int count);

    // The same, as a visitor of a record's fields (see TextLineWriter).
    void Int(int& value) { value = NextInt(); }
    void Truncated(int& value) { value = NextTruncated(); }
    void Double(double& value) { value = NextDouble(); }
    void Flag(bool& value) { value = NextFlag(); }
    void Text(QString& value) { value = NextText(); }
    // Two lines, x then y.
    void Point(QPointF& value);

    // Lines asked for beyond the end of the text.
    int MissingLines() const { return m_missing; }

private:
    QStringList m_lines;
    int m_next = 0;
    int m_missing = 0;
};
