#pragma once

#include <QList>
#include <QMap>
#include <QString>

class QTextStream;

// The replacement tables of a date or time part: table i belongs to kind i
// and maps the quantity's value to the text shown for it.
using ReplacementTables = QList<QMap<int, QString>>;

// The part's lines after its class name: kind, switch, table count, and per
// table its entry count and key and text lines in ascending key order.
void SaveDateTimeLines(QTextStream& stream, int kind, bool userDefine,
                       const ReplacementTables& tables);
void ReadDateTimeLines(QTextStream& stream, int& kind, bool& userDefine, ReplacementTables& tables);

// The table's text for the value when the switch is on and the kind's table
// holds it; else the plain text.
QString ReplacedText(const ReplacementTables& tables, bool userDefine, int kind, int value,
                     const QString& plain);
