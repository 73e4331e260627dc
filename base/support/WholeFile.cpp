#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <fcntl.h>
#include <unistd.h>

namespace WholeFile {

namespace {

// The rename lives in the folder: it survives a power cut once the folder is
// on storage too.
void SyncFolder(const QString& path)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

} // namespace

bool Write(const QString& path, const QByteArray& bytes, Durability durability, QString* errorString)
{
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    if (written && durability == Durability::OnStorage)
        written = file.flush() && ::fsync(file.handle()) == 0;
    written = written && file.commit();
    if (written && durability == Durability::OnStorage)
        SyncFolder(path);
    if (!written && errorString)
        *errorString = file.errorString();
    return written;
}

} // namespace WholeFile
