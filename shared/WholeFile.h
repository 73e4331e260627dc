#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QIODevice;
class QSettings;

// Writes a file whole or not at all: the bytes go to a temporary file beside
// it, which replaces the old one only when every write and the flush were
// seen to succeed. On any failure the old file keeps its bytes, the temporary
// file is gone and the caller learns it.
//
// The program and the card library both write through this, each with a copy
// of its own (the card library links nothing but Qt).
namespace WholeFile {

class IniEdit;

enum class Durability {
    Renamed,   // the rename is atomic; the data reaches storage in its time
    OnStorage, // the data is on storage before the rename, the rename after it (configuration a power cut must not lose)
};

// Writes the new content into the device; false when something it needed
// failed (what the device refuses is noticed without it).
using Filler = std::function<bool(QIODevice&)>;

// False when the file was not replaced; errorString, when given, says why.
bool Replace(const QString& path, const Filler& fill, Durability durability = Durability::Renamed,
             QString* errorString = nullptr);
bool Write(const QString& path, const QByteArray& bytes, Durability durability = Durability::Renamed,
           QString* errorString = nullptr);

// The next content of an INI settings file, made in memory: the keys set or
// removed are put into the file's text as Qt's settings read and write it,
// and Commit() replaces the file through Write(). Nothing is set on a Qt
// settings object: Qt keeps one cache per file and process, and values set
// there and not written would be seen by every other QSettings on the file
// and written by the next one that syncs. Until the commit, and after a
// failed one, every reader of the file sees what the file holds.
//
// While a draft lives it holds the lock file Qt's settings take for a write
// ("<file>.lock"), so drafts of other threads, and settings writes of other
// programs, wait for it and never lose its keys or it theirs. The wait is
// bounded: a draft that cannot have the lock within a few seconds fails, as
// does a second draft of a file that its thread already drafts. A lock file
// nobody holds (left by a crash or a power cut) is removed within a second.
// A missing folder of the file is made; the draft removes it again when the
// file could not be stored.
class SettingsDraft
{
public:
    enum class Start {
        FromFile, // the file's content as it is now (nothing when it is missing)
        Empty,    // nothing: the draft becomes the whole file
    };

    explicit SettingsDraft(const QString& path, const char* codec = "UTF-8", Start start = Start::FromFile);
    ~SettingsDraft();
    SettingsDraft(const SettingsDraft&) = delete;
    SettingsDraft& operator=(const SettingsDraft&) = delete;

    // What the file holds with the draft's changes. Keys as Qt's settings
    // name them: "Section/key", or "key" in the general section.
    QVariant Value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    bool Contains(const QString& key) const;
    QStringList AllKeys() const;

    void SetValue(const QString& key, const QVariant& value);
    void Remove(const QString& key);

    // Replaces the file with the draft; false (the file as it was) when the
    // file could not be locked or read at the start, or the new content not
    // written. A draft of a missing file that holds no key writes nothing.
    bool Commit(Durability durability = Durability::Renamed, QString* errorString = nullptr);

private:
    class Lock;

    QSettings* Reader() const;

    QString m_path;
    QByteArray m_codec;
    Start m_start;
    QString m_failure;
    bool m_existed = false;
    bool m_committed = false;
    QByteArray m_bytes;
    QStringList m_madeFolders;
    std::unique_ptr<Lock> m_lock;
    std::unique_ptr<IniEdit> m_edit;
    mutable std::unique_ptr<QSettings> m_reader;
};

} // namespace WholeFile
