#pragma once

#include <QMap>
#include <QString>

// Counts the times each file of a folder is written whole while this lives:
// closed after writing, or put in place by a rename (as a file replaced
// whole through a temporary file is).
class FileWrites
{
public:
    explicit FileWrites(const QString& folder);
    ~FileWrites();
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    int Of(const QString& fileName);

private:
    void Collect();

    int m_fd = -1;
    QMap<QString, int> m_counts;
};
