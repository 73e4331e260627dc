#pragma once

#include "WholeFile.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

class QSettings;

// Access to one ini file: [section] key = value, values stored as text, UTF-8.
// A missing file is created empty (and removed again, still empty, when a
// store into it fails: a missing file stays missing). Integer writes store at
// once; other writes
// are held until the next integer write, Flush() or the end of the accessor.
// An accessor made with HeldUntilFlush holds integer writes as well, so a
// record made of many keys is stored as one file, or not at all.
//
// A store replaces the file whole (WholeFile::SettingsDraft): when it fails
// the file keeps its old bytes, the failure is noted in the error log, and the
// values that were not stored are dropped, so neither this accessor nor any
// other reader in the process sees values the file does not hold. A store is
// noted in the FileChanges that follow the file on this thread.
// A file that cannot be parsed is copied aside (see BrokenCopy()) before
// anything can overwrite it.
class ProfIniFile
{
public:
    enum class Writes { IntegersStore, HeldUntilFlush };

    explicit ProfIniFile(const QString& path, Writes writes = Writes::IntegersStore);
    // Stores what is held; a failure is noted in the error log.
    ~ProfIniFile();

    ProfIniFile(const ProfIniFile&) = delete;
    ProfIniFile& operator=(const ProfIniFile&) = delete;

    QString Read(const QString& section, const QString& key, const QString& def);
    int ReadInt(const QString& section, const QString& key, const int& def);
    double ReadDouble(const QString& section, const QString& key, const double& def);

    bool Contains(const QString& section, const QString& key);

    void Write(const QString& section, const QString& key, const QString& value);
    // False when the file could not be written (never while writes are held).
    bool WriteInt(const QString& section, const QString& key, const int& value);
    void WriteDouble(const QString& section, const QString& key, const double& value);

    // Stores what is held. False when that, or any store of this accessor
    // since the last Flush(), could not be written.
    bool Flush(WholeFile::Durability durability = WholeFile::Durability::Renamed);

    QString FilePath() const { return m_path; }
    // The copy kept of a file that could not be parsed when it was opened
    // (empty when the file was sound).
    QString BrokenCopy() const { return m_brokenCopy; }

    // Opens the INI backend on path (UTF-8) for reading. A file it cannot
    // parse is copied aside first, reported, and rewritten with the entries
    // that could be read, so later writes neither lose the original nor fail
    // on it. brokenCopy receives the copy's path (empty when the file was sound).
    static std::unique_ptr<QSettings> OpenSettings(const QString& path, QString* brokenCopy = nullptr);

private:
    struct Held {
        QString section;
        QString key;
        QVariant value;
    };

    static QString HeldKey(const Held& held);
    void Hold(const QString& section, const QString& key, const QVariant& value);
    const Held* FindHeld(const QString& section, const QString& key) const;
    bool Store(WholeFile::Durability durability);

    QString m_path;
    QString m_brokenCopy;
    Writes m_writes;
    QVector<Held> m_held;
    bool m_storeFailed = false;
    bool m_madeFile = false;
    std::unique_ptr<QSettings> m_settings;
};
