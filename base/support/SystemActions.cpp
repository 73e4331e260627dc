#include "SystemActions.h"

#include <atomic>
#include <pwd.h>
#include <unistd.h>

namespace {
std::atomic<ISystemActions*> g_installed{nullptr};
}

ISystemActions& SystemActions::Instance()
{
    static SystemActions real;
    ISystemActions* installed = g_installed.load();
    return installed ? *installed : real;
}

void SystemActions::Install(ISystemActions* actions)
{
    g_installed.store(actions);
}

QString SystemActions::MediaRoot() const
{
    return QStringLiteral("/media");
}

bool SystemActions::LoginName(QString& name) const
{
    char buffer[100] = {};
    if (getlogin_r(buffer, sizeof buffer) != 0 || buffer[0] == '\0')
        return false;
    name = QString::fromLocal8Bit(buffer);
    return true;
}

QString SystemActions::EffectiveUserName() const
{
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(hint > 0 ? int(hint) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), size_t(buffer.size()), &found) != 0 || !found)
        return QString();
    return QString::fromLocal8Bit(found->pw_name);
}
