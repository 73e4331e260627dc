#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The lines that frame records and sections in a document file. A text line
// stored as exactly one of them would cut the document when it is read back.
bool IsReservedTextLine(const QString& line);

// When one of the lines is reserved: tells the operator ("Reserved Text")
// and returns true, so the dialog keeps the text out of the record.
bool RefuseReservedText(const QStringList& lines, QWidget* parent);
