#include "SystemActions.h"

#include "BoardType.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStorageInfo>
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

QString SystemActions::LaserSerialDevice() const
{
    switch (GetCMType()) {
    case 0:
        return QStringLiteral("/dev/ttyS2");
    case 1:
        return QStringLiteral("/dev/ttyAMA0");
    default:
        return QString();
    }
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

bool SystemActions::Sync()
{
    ::sync();
    return true;
}

namespace {
// Runs a system command to its end; true when it ran and exited with 0.
bool RunToEnd(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(-1))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
}

bool SystemActions::Reboot()
{
    return RunToEnd(QStringLiteral("reboot"), {});
}

bool SystemActions::PowerOff()
{
    return RunToEnd(QStringLiteral("shutdown"), {QStringLiteral("-h"), QStringLiteral("now")});
}

bool SystemActions::CommandOutput(const QString& program, const QStringList& arguments, int timeoutMs,
                                  QByteArray& output)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(program, arguments, QIODevice::ReadOnly);
    const bool started = process.waitForStarted(timeoutMs);
    const int left = int(qMax<qint64>(0, timeoutMs - clock.elapsed()));
    if (!started || !process.waitForFinished(left)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    output = process.readAllStandardOutput();
    return true;
}

QString SystemActions::ThermalFile() const
{
    return QStringLiteral("/sys/class/thermal/thermal_zone0/temp");
}

qint64 SystemActions::RootFreeBytes() const
{
    QStorageInfo root = QStorageInfo::root();
    root.refresh();
    return root.bytesAvailable();
}
