#include "SystemActions.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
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

QString SystemActions::NetworkInterfacesFile() const
{
    return QStringLiteral("/etc/network/interfaces");
}

bool SystemActions::RestartNetwork(int timeoutMs)
{
    QProcess process;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    process.start(QStringLiteral("systemctl"), {QStringLiteral("restart"), QStringLiteral("networking")});
    limit.start(timeoutMs);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
