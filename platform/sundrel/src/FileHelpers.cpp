/*
 * Lists a folder's entries sorted by name, collects the names of files ending in an extension with
 * that extension removed, and copies one file to another in 1 MiB chunks through
 * WholeFile::Replace.
 */
#include "FileHelpers.h"

#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kCopyChunk = 1 << 20;

bool copyContents(QFile& from, QIODevice& to)
{
    QByteArray chunk;
    while (!from.atEnd()) {
        chunk = from.read(kCopyChunk);
        // An empty read counts as a failure only when the file reports an error.
        if (chunk.isEmpty() && from.error() != QFileDevice::NoError)
            return false;
        if (to.write(chunk) != chunk.size())
            return false;
    }
    // If a read error also set atEnd, the loop ends without its own check, so the error is checked
    // again here.
    return from.error() == QFileDevice::NoError;
}

} // namespace

void GetFileExtInPath(QString const& folder, QString const& ext, QSet<QString>& names)
{
    const QStringList files = ListFiles(QDir(folder), true);
    for (const QString& file : files) {
        if (!file.endsWith(ext, Qt::CaseSensitive))
            continue;
        // A file named just the extension, such as ".dxf" when ext is ".dxf", leaves an empty name
        // and is skipped.
        const QString name = file.left(file.size() - ext.size());
        if (!name.isEmpty())
            names.insert(name);
    }
}

QStringList ListFiles(QDir const& dir, bool filesOnly)
{
    QDir::Filters filters = QDir::Files;
    if (!filesOnly)
        filters |= QDir::Dirs | QDir::NoDotAndDotDot;
    return dir.entryList(filters, QDir::Name);
}

bool CopyFile(QString const& source, QString const& target)
{
    QFile from(source);
    if (!QFileInfo(source).isFile() || !from.open(QIODevice::ReadOnly))
        return false;
    // A failed copy leaves the target as it was.
    return WholeFile::Replace(target, [&from](QIODevice& to) { return copyContents(from, to); });
}
