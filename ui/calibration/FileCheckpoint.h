#pragma once

#include "FileChanges.h"

#include <QByteArray>
#include <QString>

// A file as it was before a save of several files: when a later file of the
// save cannot be written, the changes the save's stores (on this thread) made
// to the ones written before it are taken back, so the files keep describing
// one state. A settings file gets back the keys the save changed, under the
// lock every store takes, and keeps what other writers stored meanwhile; a
// file written whole gets back its bytes.
class FileCheckpoint
{
public:
    explicit FileCheckpoint(const QString& path);

    // The save's changes taken back; false (noted in the error log) when
    // that fails. Never deletes a file that was there.
    bool PutBack() const;

private:
    bool PutBackKeys(QString& failure) const;
    bool PutBackBytes(QString& failure) const;
    // The file the save made, gone again.
    bool RemoveMadeFile(QString& failure) const;

    QString m_path;
    bool m_existed = false;
    bool m_read = false;
    QByteArray m_bytes;
    FileChanges m_changes;
};
