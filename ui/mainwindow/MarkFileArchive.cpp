#include "MarkFileArchive.h"

#include "FileHelpers.h"
#include "SystemActions.h"
#include "WholeFile.h"

#include <JlCompress.h>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector>

namespace {
// A zip entry's mode bits of the file type, when the maker recorded them.
const quint32 kTypeMask = 0170000;
const quint32 kRegularFile = 0100000;
const quint32 kDirectory = 0040000;

struct Entry {
    QString name;
    bool folder = false;
};

// Only plain relative paths stay inside the extraction folder.
bool SafeRelativePath(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)) || QDir::isAbsolutePath(name))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString& part : parts)
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    return true;
}

// The entries of the archive, or false when one of them may not be written.
bool CheckedEntries(QuaZip& zip, QVector<Entry>& entries)
{
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return false;
        if (!SafeRelativePath(info.name) || info.isSymbolicLink())
            return false;
        const quint32 type = (info.externalAttr >> 16) & kTypeMask;
        const bool folder = info.name.endsWith(QLatin1Char('/'));
        if (type != 0 && type != (folder ? kDirectory : kRegularFile))
            return false;
        entries.append({info.name, folder});
    }
    return zip.getZipError() == UNZ_OK;
}

bool WriteEntry(QuaZip& zip, const QString& target)
{
    QuaZipFile source(&zip);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    source.close();
    if (source.getZipError() != UNZ_OK)
        return false;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    return WholeFile::Write(target, bytes);
}
}

namespace MarkFileArchive {

bool Compress(const QString& folder, const QString& archive)
{
    return JlCompress::compressDir(archive, folder, true);
}

bool CompressTo(const QString& folder, const QString& target)
{
    const QTemporaryDir work;
    const QString archive = work.path() + QLatin1Char('/') + QFileInfo(target).completeBaseName() + QStringLiteral(".zip");
    return work.isValid() && Compress(folder, archive) && CopyFile(archive, target)
           && SystemActions::Instance().Sync();
}

bool Extract(const QString& archive, const QString& folder)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    QVector<Entry> entries;
    if (!CheckedEntries(zip, entries))
        return false;
    const QDir root(folder);
    if (!root.mkpath(QStringLiteral(".")))
        return false;
    for (const Entry& entry : entries) {
        const QString target = root.absoluteFilePath(entry.name);
        if (entry.folder) {
            if (!root.mkpath(entry.name))
                return false;
            continue;
        }
        if (!zip.setCurrentFile(entry.name) || !WriteEntry(zip, target))
            return false;
    }
    return true;
}

}
