#pragma once

#include <QString>
#include <memory>

class QSettings;

// Access to one ini file: [section] key = value, values stored as text, UTF-8.
// A missing file is created empty. Integer writes flush at once; other writes
// reach the file at the next integer write, at Flush() or when the accessor
// ends, so a writer calls Flush() (or ends the accessor) before sync().
// The backend replaces the file atomically. A file that cannot be parsed is
// copied aside (see BrokenCopy()) before anything can overwrite it.
class ProfIniFile
{
public:
    explicit ProfIniFile(const QString& path);
    ~ProfIniFile();

    ProfIniFile(const ProfIniFile&) = delete;
    ProfIniFile& operator=(const ProfIniFile&) = delete;

    QString Read(const QString& section, const QString& key, const QString& def);
    int ReadInt(const QString& section, const QString& key, const int& def);
    double ReadDouble(const QString& section, const QString& key, const double& def);

    bool Contains(const QString& section, const QString& key);

    void Write(const QString& section, const QString& key, const QString& value);
    void WriteInt(const QString& section, const QString& key, const int& value);
    void WriteDouble(const QString& section, const QString& key, const double& value);

    // Writes pending changes to the file; false when the file could not be written.
    bool Flush();

    QString FilePath() const { return m_path; }
    // The copy kept of a file that could not be parsed when it was opened
    // (empty when the file was sound).
    QString BrokenCopy() const { return m_brokenCopy; }

    // Opens the INI backend on path (UTF-8). A file it cannot parse is copied
    // aside first, reported, and rewritten with the entries that could be
    // read, so later writes neither lose the original nor fail on it.
    // brokenCopy receives the copy's path (empty when the file was sound).
    static std::unique_ptr<QSettings> OpenSettings(const QString& path, QString* brokenCopy = nullptr);

private:
    QString m_path;
    QString m_brokenCopy;
    std::unique_ptr<QSettings> m_settings;
};
