#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <string>

// The pass over a DXF file's text before dxflib reads it. dxflib takes what
// it cannot parse as 0 (an empty value as anything, an overflow as the
// largest double), loops forever on a line of 1,024 characters or more,
// allocates whatever count an entity announces (read as strtol reads it) and
// writes through a null array after a negative one; so this pass refuses such
// text, shortens over-long text values, marks entities owned by a paper-space
// layout as paper space, ends the text at its EOF marker and counts the
// entity types the reader leaves out.
class DxfText
{
public:
    // False with a reason when the text cannot be read safely or is not an
    // ASCII DXF file; else text() is what dxflib is to read.
    bool Prepare(QByteArray const& contents, QString& error);

    QByteArray const& Text() const { return m_text; }
    // Entity types of the drawing that are not read, with their counts.
    std::map<std::string, int> const& Skipped() const { return m_skipped; }

    // Longest line dxflib is given; longer text values are cut to it.
    static constexpr int kMaxValueLength = 1000;
    // dxflib's reader does not come back from a line this long.
    static constexpr int kLineLimit = 1024;

private:
    QByteArray m_text;
    std::map<std::string, int> m_skipped;
};
