#pragma once

#include <QString>

// The one answer to "where is the program directory". Everything the program
// reads and writes lives below it; the program also makes it the working
// directory at start, so the card library (which resolves against the working
// directory) sees the same files. Tests point it at a temporary folder.
class ProgramDir
{
public:
    // The directory of the executable, or the folder set with setPath().
    static QString path();
    // path() + "/" + relative (relative may start with a slash or not).
    static QString filePath(const QString& relative);
    // An empty path returns to the executable's directory.
    static void setPath(const QString& path);
};
