/*
 * Keeps an optional directory override behind a mutex and builds file paths under it.
 */
#include "ProgramDir.h"

#include <QCoreApplication>
#include <mutex>

namespace {
std::mutex g_lock;
QString g_override;
}

QString ProgramDir::path()
{
    {
        std::lock_guard<std::mutex> locker(g_lock);
        // The lock covers only the override; the executable's directory is asked for outside it.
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
    std::lock_guard<std::mutex> locker(g_lock);
    g_override = path;
}
