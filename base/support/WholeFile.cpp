#include "WholeFile.h"

#include <QSaveFile>
#include <unistd.h>

namespace WholeFile {

bool Write(const QString& path, const QByteArray& bytes, Durability durability, QString* errorString)
{
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    if (written && durability == Durability::OnStorage)
        written = file.flush() && ::fsync(file.handle()) == 0;
    written = written && file.commit();
    if (!written && errorString)
        *errorString = file.errorString();
    return written;
}

} // namespace WholeFile
