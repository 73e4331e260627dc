/*
 * Writes and reads the line form of a date or time part's kind, switch and tables, and picks a
 * value's replacement text. The reader takes the lines in exactly the order the writer puts them
 * out, so the two must change together. ReplacedText falls back to the plain text unless the
 * switch is on and the kind's table holds the value.
 */
#include "ReplacementTables.h"

#include "RecordLines.h"
#include "TextLineWriter.h"

void SaveDateTimeLines(QTextStream& stream, int kind, bool userDefine,
                       const ReplacementTables& tables)
{
    TextLineWriter out(stream);
    out.Int(kind);
    out.Flag(userDefine);
    out.Int(tables.size());
    for (const QMap<int, QString>& table : tables) {
        out.Int(table.size());
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            out.Int(it.key());
            out.Text(it.value());
        }
    }
}

void ReadDateTimeLines(QTextStream& stream, int& kind, bool& userDefine, ReplacementTables& tables)
{
    RecordLineReader in(stream);
    in.Int(kind);
    in.Flag(userDefine);
    int count = 0;
    in.Int(count);
    // Tables are cleared first, so a read replaces them rather than appending; a count of 0 or
    // below leaves them empty.
    tables.clear();
    // Counts from a damaged record are bounded by the lines that are left.
    for (int i = 0; i < count && !in.AtEnd(); ++i) {
        QMap<int, QString> table;
        int entries = 0;
        in.Int(entries);
        for (int e = 0; e < entries && !in.AtEnd(); ++e) {
            int key = 0;
            QString text;
            in.Int(key);
            in.Text(text);
            table.insert(key, text);
        }
        tables.append(table);
    }
}

QString ReplacedText(const ReplacementTables& tables, bool userDefine, int kind, int value,
                     const QString& plain)
{
    if (userDefine && kind >= 0 && kind < tables.size()) {
        const auto it = tables[kind].constFind(value);
        if (it != tables[kind].cend())
            return it.value();
    }
    return plain;
}
