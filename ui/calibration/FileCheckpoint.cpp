/*
 * Snapshots one file at construction and, through PutBack, takes back what a save did to it. The
 * constructor records whether the file existed and its bytes, while m_changes (a FileChanges on
 * the same path) gathers what the save's stores changed. PutBack restores key by key when any keys
 * were recorded, restores the bytes when the file was written whole, and otherwise does nothing
 * and returns true. A file the save created is removed rather than left empty, and any failure is
 * logged with the path.
 */
#include "FileCheckpoint.h"

#include "MarkLog.h"
#include "WholeFile.h"

#include <QFile>

namespace {
// A value as the file gives it back: a number or flag stored comes back as text.
bool SameValue(const QVariant& stored, const QVariant& read)
{
    // Same types compare directly; otherwise both are compared as text, so a stored 5 matches a
    // read "5".
    if (stored.userType() == read.userType())
        return stored == read;
    return stored.toString() == read.toString();
}
} // namespace

FileCheckpoint::FileCheckpoint(const QString& path) : m_path(path), m_changes(path)
{
    QFile file(path);
    m_existed = file.exists();
    m_read = file.open(QIODevice::ReadOnly);
    if (m_read)
        m_bytes = file.readAll();
}

bool FileCheckpoint::PutBack() const
{
    QString failure;
    bool putBack = true;
    if (!m_changes.Keys().isEmpty())
        putBack = PutBackKeys(failure);
    else if (m_changes.WrittenWhole())
        putBack = PutBackBytes(failure);
    if (!putBack)
        MarkLog::Instance()->ShowError(QStringLiteral("%1 cannot be put back: %2").arg(m_path, failure));
    return putBack;
}

bool FileCheckpoint::PutBackKeys(QString& failure) const
{
    WholeFile::SettingsDraft draft(m_path, "utf-8");
    for (const FileChanges::Key& change : m_changes.Keys()) {
        // A key another writer stored since is theirs now.
        const QVariant now = draft.Contains(change.key) ? draft.Value(change.key) : QVariant();
        // A key now missing, or holding other than what the save stored, is left alone: stored 5
        // but now 7 keeps 7.
        if (!now.isValid() || !SameValue(change.stored, now))
            continue;
        if (change.before.isValid())
            draft.SetValue(change.key, change.before);
        else
            draft.Remove(change.key);
    }
    // A file the save made, and nobody wrote to since, goes again.
    if (!m_existed && draft.AllKeys().isEmpty())
        return RemoveMadeFile(failure);
    return draft.Commit(WholeFile::Durability::OnStorage, &failure);
}

bool FileCheckpoint::PutBackBytes(QString& failure) const
{
    if (!m_existed)
        return RemoveMadeFile(failure);
    if (!m_read) {
        failure = QStringLiteral("it could not be read before the save");
        return false;
    }
    return WholeFile::Write(m_path, m_bytes, WholeFile::Durability::OnStorage, &failure);
}

bool FileCheckpoint::RemoveMadeFile(QString& failure) const
{
    // A file already gone counts as removed.
    if (QFile::remove(m_path) || !QFile::exists(m_path))
        return true;
    failure = QStringLiteral("it cannot be removed");
    return false;
}
