#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

// The changes the calling thread's stores make to one file while an object of
// this class lives: for each key, its value before the first change and the
// value stored last; and whether the file was written whole. A save of
// several files takes back exactly its own changes when a later part fails,
// and leaves what other threads and programs stored meanwhile.
//
// The settings accessor and the text records note their stores here.
class FileChanges
{
public:
    struct Key {
        QString key;     // "Section/key", or "key" in the general section
        QVariant before; // invalid: the key was missing
        QVariant stored;
    };

    explicit FileChanges(const QString& path);
    ~FileChanges();
    FileChanges(const FileChanges&) = delete;
    FileChanges& operator=(const FileChanges&) = delete;

    const QVector<Key>& Keys() const { return m_keys; }
    bool WrittenWhole() const { return m_writtenWhole; }

    // For the stores: true when a record of this thread follows the file
    // (only then are the values before a change worth reading).
    static bool Followed(const QString& path);
    static void NoteKey(const QString& path, const QString& key, const QVariant& before, const QVariant& stored);
    static void NoteWrittenWhole(const QString& path);

private:
    static QString Normal(const QString& path);

    QString m_path;
    QVector<Key> m_keys;
    bool m_writtenWhole = false;
};
