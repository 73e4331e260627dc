#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away program directory for one test: the standard folders (the log
// folder included), plus whichever default files the test asks for, copied
// from resources/programdir/. Optionally it becomes the working directory for
// its lifetime, which is where the card library looks for its files.
class TempProgramDir
{
public:
    struct Options {
        QStringList defaultFiles;      // relative paths under resources/programdir/
        bool makeWorkingDirectory = false;
    };

    TempProgramDir();
    explicit TempProgramDir(const Options& options);
    ~TempProgramDir();

    TempProgramDir(const TempProgramDir&) = delete;
    TempProgramDir& operator=(const TempProgramDir&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

    // Writes a text file (UTF-8), creating its folder; returns false on failure.
    bool writeFile(const QString& relative, const QByteArray& content) const;
    QByteArray readFile(const QString& relative) const;
    // Copies a default file from resources/programdir/ into the same place here.
    bool copyDefault(const QString& relative) const;
    // Links a file built into the assembled program directory (a platform
    // stand-in, say) into this directory under the same name.
    bool linkBuilt(const QString& fileName) const;

    static QStringList standardFolders();

private:
    QTemporaryDir m_dir;
    QString m_previousWorkingDirectory;
};
