#pragma once

#include <QString>

// The lines that frame records and sections in a document file. A text line
// stored as exactly one of them would cut the document when it is read back.
bool IsReservedTextLine(const QString& line);
