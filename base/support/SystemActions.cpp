/*
 * Carries out operating-system actions on a Linux host: fixed paths, user lookups through POSIX
 * calls, storage queries, and external programs run through QProcess. Instance returns a
 * test-installed object when one is set, else the one real object, and callers reach everything
 * through it. Programs run either blocking in RunProgram, where one time limit covers start and
 * finish, or asynchronously in StartProgramWithId, where the outcome reaches a callback in the
 * context object's thread. Every run reads its input from the null device.
 */
#include "SystemActions.h"

#include "BoardType.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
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
    // Built on the first call even while a test object is installed, and lives until the program
    // ends; Install does not own what it stores.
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
    // A failing call or an empty name gives false and leaves name as it was; names longer than 99
    // characters make the call fail.
    if (getlogin_r(buffer, sizeof buffer) != 0 || buffer[0] == '\0')
        return false;
    name = QString::fromLocal8Bit(buffer);
    return true;
}

QString SystemActions::EffectiveUserName() const
{
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may return -1 when it has no limit to report, so 16384 bytes are used then.
    QByteArray buffer(hint > 0 ? int(hint) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // A lookup error and a missing entry both give an empty name.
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
    // Any value other than 0 or 1 gives an empty path.
    switch (GetCMType()) {
    case 0:
        return QStringLiteral("/dev/ttyS2");
    case 1:
        return QStringLiteral("/dev/ttyAMA0");
    default:
        return QString();
    }
}

QString SystemActions::InstallFolder() const
{
    switch (GetCMType()) {
    case 0:
        return QStringLiteral("/root/TQ/Orbisk");
    case 1:
        return QStringLiteral("/home/pi/TQ/Orbisk");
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
    // A failed start leaves the process not running, and its error may already have been
    // signalled, so the loop is skipped rather than waiting out the whole limit.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    // Still running here means the limit fired first, so the process is killed and given up to one
    // second to end.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    // Only a normal exit with code 0 counts as success.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool SystemActions::Sync()
{
    ::sync();
    return true;
}

bool SystemActions::Reboot()
{
    // A limit of -1 waits as long as the program runs.
    return RunProgram(QStringLiteral("reboot"), {}, -1, nullptr) == 0;
}

bool SystemActions::PowerOff()
{
    return RunProgram(QStringLiteral("shutdown"), {QStringLiteral("-h"), QStringLiteral("now")}, -1, nullptr) == 0;
}

bool SystemActions::StartTerminal()
{
    return QProcess::startDetached(QStringLiteral("lxterminal"), {});
}

bool SystemActions::CommandOutput(const QString& program, const QStringList& arguments, int timeoutMs,
                                  QByteArray& output)
{
    QByteArray read;
    const int code = RunProgram(program, arguments, timeoutMs, &read);
    // A program that ran to its end gives true with its output, whatever its exit code; only a
    // failed start or a timeout gives false.
    if (code == ProgramNotStarted || code == ProgramTimedOut)
        return false;
    output = read;
    return true;
}

namespace {
int ExitCode(const QProcess& process)
{
    // A crashed program has no meaningful exit code, so ProgramCrashed is returned instead.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode()
                                                        : int(ISystemActions::ProgramCrashed);
}

// Nothing the program reads can come from the operator's terminal or the
// caller's input.
void CloseInput(QProcess& process)
{
    process.setStandardInputFile(QProcess::nullDevice());
}
}

int SystemActions::RunProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                              QByteArray* output)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    CloseInput(process);
    process.start(program, arguments);
    // One limit covers start and finish together. With 5000 ms and a start that took 200 ms, 4800
    // ms remain for the program to end. A negative limit waits without end at both steps.
    if (!process.waitForStarted(timeoutMs < 0 ? -1 : timeoutMs))
        return ProgramNotStarted;
    const int left = timeoutMs < 0 ? -1 : int(qMax<qint64>(0, timeoutMs - clock.elapsed()));
    if (!process.waitForFinished(left)) {
        process.kill();
        process.waitForFinished(1000);
        return ProgramTimedOut;
    }
    // Only standard output is returned, read after the program ended.
    if (output)
        *output = process.readAllStandardOutput();
    return ExitCode(process);
}

void SystemActions::StartProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                                 QObject* context, ProgramDone done)
{
    StartProgramWithId(program, arguments, timeoutMs, context, std::move(done));
}

qint64 SystemActions::StartProgramWithId(const QString& program, const QStringList& arguments,
                                         int timeoutMs, QObject* context, ProgramDone done)
{
    auto* process = new QProcess();
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    // Reported once, in the context's thread; the process object goes after.
    const QPointer<QObject> receiver(context);
    // All three outcomes share this. Stopping the timer and disconnecting the process first means
    // that whichever outcome arrives first is the only one reported.
    auto report = [process, limit, receiver, done](int code) {
        limit->stop();
        process->disconnect();
        const QByteArray output = process->readAllStandardOutput();
        process->deleteLater();
        // done runs queued in the context's thread. It is dropped when the context was null or has
        // been destroyed.
        if (receiver)
            QMetaObject::invokeMethod(receiver.data(), [done, code, output] { done(code, output); },
                                      Qt::QueuedConnection);
    };
    QObject::connect(limit, &QTimer::timeout, process, [process, report] {
        // Disconnected before the kill, so the finished signal that the kill causes does not
        // report a second time.
        process->disconnect();
        process->kill();
        process->waitForFinished(1000);
        report(ProgramTimedOut);
    });
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     [process, report] { report(ExitCode(*process)); });
    QObject::connect(process, &QProcess::errorOccurred, process, [report](QProcess::ProcessError error) {
        // Other errors, such as a crash, still end in finished, which reports them.
        if (error == QProcess::FailedToStart)
            report(ProgramNotStarted);
    });
    CloseInput(*process);
    // A negative limit starts no timer, so only the program's end or a failed start reports.
    if (timeoutMs >= 0)
        limit->start(timeoutMs);
    process->start(program, arguments);
    // A program that failed to start has reported so by now, and its process
    // object is on its way out.
    return process->state() == QProcess::NotRunning ? 0 : process->processId();
}

QString SystemActions::FontFolder() const
{
    return QStringLiteral("/usr/share/fonts/truetype/fontusers");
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

qint64 SystemActions::FreeBytes(const QString& path) const
{
    QFileInfo existing(path);
    // Climbs to the nearest existing ancestor, so a folder not yet made reports the free space
    // where it would be created. For example, a missing /media/usb/a/b gives the space of
    // /media/usb if that exists; -1 when no valid storage is found.
    while (!existing.exists() && !existing.isRoot())
        existing.setFile(existing.absolutePath());
    const QStorageInfo storage(existing.absoluteFilePath());
    return storage.isValid() ? storage.bytesAvailable() : -1;
}
