/*
 * Builds the directory in a fixed order: the standard folders, then the default files, then an
 * optional switch of the working directory, which the destructor undoes. The file helpers resolve
 * paths inside the temporary folder and create parent folders before writing or copying.
 */
#include "TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempProgramDir::TempProgramDir() : TempProgramDir(Options{}) {}

TempProgramDir::TempProgramDir(const Options& options)
{
    // When the temporary folder could not be made, nothing else is done: isValid reports false and
    // the working directory is left alone.
    if (!m_dir.isValid())
        return;
    QDir root(m_dir.path());
    for (const QString& folder : standardFolders())
        root.mkpath(folder);
    for (const QString& file : options.defaultFiles)
        copyDefault(file);
    if (options.makeWorkingDirectory) {
        // Remembered only when switching, so an empty value tells the destructor that there is
        // nothing to restore.
        m_previousWorkingDirectory = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
}

TempProgramDir::~TempProgramDir()
{
    if (!m_previousWorkingDirectory.isEmpty())
        QDir::setCurrent(m_previousWorkingDirectory);
}

QStringList TempProgramDir::standardFolders()
{
    return {QStringLiteral("ini"), QStringLiteral("MarkFile"),
            QStringLiteral("MarkFile/MultiDocMarkFile"), QStringLiteral("MarkTools"),
            QStringLiteral("CustomWindow"), QStringLiteral("Language"),
            QStringLiteral("Font/TTF"), QStringLiteral("Font/SHX"), QStringLiteral("Res"),
            QString::fromUtf8("日志文件")};
}

bool TempProgramDir::writeFile(const QString& relative, const QByteArray& content) const
{
    const QString target = filePath(relative);
    // Makes nested targets such as "ini/sub/a.ini" possible without their folder existing.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure.
    return file.write(content) == content.size();
}

QByteArray TempProgramDir::readFile(const QString& relative) const
{
    QFile file(filePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool TempProgramDir::copyDefault(const QString& relative) const
{
    const QString source = QStringLiteral(ORBISK_RESOURCE_DIR "/programdir/") + relative;
    const QString target = filePath(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite, so any earlier file is removed first.
    QFile::remove(target);
    return QFile::copy(source, target);
}

bool TempProgramDir::linkBuilt(const QString& fileName) const
{
    const QString source = QStringLiteral(ORBISK_BUILT_PROGRAM_DIR "/") + fileName;
    const QString target = filePath(fileName);
    // QFile::link also fails on an existing target, so that target is removed first.
    QFile::remove(target);
    return QFile::link(source, target);
}
