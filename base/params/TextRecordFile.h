#pragma once

#include <QString>
#include <functional>

class QTextStream;

// Files that hold one text record of one value per line.
class TextRecordFile
{
public:
    // The file's text (UTF-8); false when it does not exist, or when it
    // cannot be read, which is noted in the error log.
    static bool Read(const QString& path, QString& text);
    // Replaces the file atomically with what write puts into the stream, then
    // syncs; false when the file could not be written (the old one stays).
    static bool Write(const QString& path, const std::function<void(QTextStream&)>& write);
    // Notes in the error log that a record read short, with lines made up as 0.
    static void NoteShort(const QString& path, int missingLines, int totalLines);
};
