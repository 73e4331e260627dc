#include "ProgramDir.h"

#include <QCoreApplication>
#include <QReadWriteLock>

namespace {
QReadWriteLock g_lock;
QString g_override;
}

QString ProgramDir::path()
{
    {
        QReadLocker locker(&g_lock);
        if (!g_override.isEmpty())
            return g_override;
    }
    return QCoreApplication::applicationDirPath();
}

QString ProgramDir::filePath(const QString& relative)
{
    if (relative.startsWith(QLatin1Char('/')))
        return path() + relative;
    return path() + QLatin1Char('/') + relative;
}

void ProgramDir::setPath(const QString& path)
{
    QWriteLocker locker(&g_lock);
    g_override = path;
}
