#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;
class QLockFile;
class QSettings;
class QTemporaryDir;

// Writes a file whole or not at all: the bytes go to a temporary file beside
// it, which replaces the old one only when every write and the flush were
// seen to succeed. On any failure the old file keeps its bytes, the temporary
// file is gone and the caller learns it.
//
// The program and the card library both write through this, each with a copy
// of its own (the card library links nothing but Qt).
namespace WholeFile {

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

// The next content of an INI settings file, edited through a QSettings of its
// own on a private copy, never on the file itself: Qt keeps one cache per
// file and process, and values set there and not written would be seen by
// every other QSettings on the file and written by the next one that syncs.
// Commit() replaces the file through Write(); until then, and after a failed
// commit, every reader of the file sees what the file holds.
// While a draft lives it holds the lock file Qt's settings take for a write
// ("<file>.lock"), so drafts of other threads, and settings writes of other
// programs, wait and never lose its keys or it theirs.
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

    QSettings& Settings() { return *m_settings; }

    // Replaces the file with the draft; false (the file as it was) when the
    // file could not be read at the start or the new content not written.
    bool Commit(Durability durability = Durability::Renamed, QString* errorString = nullptr);

private:
    QString m_path;
    QByteArray m_codec;
    QString m_failure;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace WholeFile
