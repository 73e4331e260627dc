/*
 * Follows the changes of the calling thread to files by path. Each FileChanges adds itself to a
 * thread-local list when it is built and removes itself when it is destroyed. The stores call
 * Followed, NoteKey and NoteWrittenWhole with a path. Paths are normalised, so different spellings
 * of one file match. Every live record of the thread that follows that path receives the note, so
 * records for the same file on one thread each collect it.
 */
#include "FileChanges.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {
// The records of the calling thread: a save and its stores run on one thread,
// and stores of other threads are not the save's to take back.
thread_local QVector<FileChanges*> t_records;
}

FileChanges::FileChanges(const QString& path) : m_path(Normal(path))
{
    t_records << this;
}

FileChanges::~FileChanges()
{
    t_records.removeOne(this);
}

QString FileChanges::Normal(const QString& path)
{
    // A relative path and an absolute path to the same file compare equal: "ini/../ini/a.ini" and
    // the absolute "…/ini/a.ini" give one string.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool FileChanges::Followed(const QString& path)
{
    const QString normal = Normal(path);
    return std::any_of(t_records.cbegin(), t_records.cend(),
                       [&normal](const FileChanges* record) { return record->m_path == normal; });
}

void FileChanges::NoteKey(const QString& path, const QString& key, const QVariant& before, const QVariant& stored)
{
    const QString normal = Normal(path);
    // The loop does not stop at the first match, so each record that follows this file is updated.
    for (FileChanges* record : qAsConst(t_records)) {
        if (record->m_path != normal)
            continue;
        auto known = std::find_if(record->m_keys.begin(), record->m_keys.end(),
                                  [&key](const Key& change) { return change.key == key; });
        // Only the first change records `before`, and later changes replace `stored`. A key
        // changed from 1 to 2 and then to 3 keeps before 1 and stored 3.
        if (known == record->m_keys.end())
            record->m_keys << Key{key, before, stored};
        else
            known->stored = stored;
    }
}

void FileChanges::NoteWrittenWhole(const QString& path)
{
    const QString normal = Normal(path);
    for (FileChanges* record : qAsConst(t_records)) {
        if (record->m_path == normal)
            record->m_writtenWhole = true;
    }
}
