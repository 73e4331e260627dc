#include "MarkFileArchive.h"

#include "FileHelpers.h"
#include "SystemActions.h"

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
    qint64 size = 0;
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
bool CheckedEntries(QuaZip& zip, QVector<Entry>& entries, qint64& total)
{
    total = 0;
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
        if (info.uncompressedSize > quint64(MarkFileArchive::kMaxEntryBytes))
            return false;
        const qint64 size = qint64(info.uncompressedSize);
        total += size;
        entries.append({info.name, folder, size});
    }
    return zip.getZipError() == UNZ_OK;
}

// Free space enough for the bytes; a space that is not known is not enough.
bool Fits(const QString& folder, qint64 bytes)
{
    const qint64 free = SystemActions::Instance().FreeBytes(folder);
    return free >= 0 && bytes <= free;
}

// Writes the current entry, a piece at a time, never more than its declared
// size. The extraction folder is the operation's own and new: no file is
// replaced, and a failure discards the folder, so the entry is written in
// place, without the replacing writer's flush to storage per file (the
// restore flushes once at its end).
bool WriteEntry(QuaZip& zip, const Entry& entry, const QString& target)
{
    QuaZipFile source(&zip);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        const qint64 read = source.read(piece.data(), piece.size());
        if (read < 0)
            return false;
        if (read == 0)
            break;
        written += read;
        if (written > entry.size || file.write(piece.constData(), read) != read)
            return false;
    }
    source.close();
    file.close();
    return source.getZipError() == UNZ_OK && written == entry.size && file.error() == QFileDevice::NoError;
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

bool Extract(const QString& archive, const QString& folder, const QString& copiedTo)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    QVector<Entry> entries;
    qint64 total = 0;
    if (!CheckedEntries(zip, entries, total))
        return false;
    if (!Fits(folder, total) || (!copiedTo.isEmpty() && !Fits(copiedTo, total)))
        return false;
    const QDir root(folder);
    if (!root.mkpath(QStringLiteral(".")))
        return false;
    // A second pass in the same order: looking each name up again would scan
    // the directory from its start for every entry.
    int index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        if (index >= entries.size() || zip.getCurrentFileName() != entries[index].name)
            return false;
        const Entry& entry = entries[index];
        const QString target = root.absoluteFilePath(entry.name);
        if (entry.folder) {
            if (!root.mkpath(entry.name))
                return false;
            continue;
        }
        if (!WriteEntry(zip, entry, target))
            return false;
    }
    return index == entries.size() && zip.getZipError() == UNZ_OK;
}

}
