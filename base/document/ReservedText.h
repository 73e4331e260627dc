#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The lines that frame records and sections in a document file. A text line
// stored as one of them would cut the document when it is read back; the
// readers of some fields trim their line, so a line is compared trimmed.
bool IsReservedTextLine(const QString& line);

// When a line of one of the texts (each line of a text that holds line
// breaks) is reserved: tells the operator ("Reserved Text") and returns
// true, so the dialog keeps the text out of the record.
bool RefuseReservedText(const QStringList& texts, QWidget* parent);

// A text that a record stores on exactly one line: each line break inside
// it becomes a blank. Breaks before the first line or after the last one go
// (a cell copied from a spreadsheet ends with one), so a field whose reader
// trims its line reads back what is held here.
QString OneRecordLine(const QString& text);
