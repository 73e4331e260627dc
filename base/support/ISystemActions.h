#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

// Everything the program asks of or does to the operating system outside its
// own program directory goes through this seam, so tests can point it into a
// temporary folder and no test touches the machine.
class ISystemActions
{
public:
    virtual ~ISystemActions() = default;

    // Folder under which removable drives are mounted ("/media" on the board).
    virtual QString MediaRoot() const = 0;
    // Login name of the session; false when there is none (no controlling
    // terminal, as under a desktop autostart).
    virtual bool LoginName(QString& name) const = 0;
    // Name of the effective user of the process; empty when unknown.
    virtual QString EffectiveUserName() const = 0;

    // Flushes the file systems to storage; false when that failed.
    virtual bool Sync() = 0;
    // Restart and power-off of the machine; false when the command could not
    // be run or reported a failure.
    virtual bool Reboot() = 0;
    virtual bool PowerOff() = 0;
    // Opens the desktop's terminal as a process of its own ("lxterminal",
    // detached); false when it could not be started.
    virtual bool StartTerminal() = 0;
    // Runs a program and hands back its standard output; false when it did
    // not start or did not end within timeoutMs (it is then killed).
    virtual bool CommandOutput(const QString& program, const QStringList& arguments, int timeoutMs,
                               QByteArray& output) = 0;

    // What a program run gives back when the program gave no exit code of its own.
    enum ProgramFailure : int { ProgramNotStarted = -1, ProgramCrashed = -2, ProgramTimedOut = -3 };
    // Runs a program with its own argument list (never through a shell), its
    // standard input closed, and waits at most timeoutMs; a program still
    // running then is killed. The exit code, or a negative ProgramFailure;
    // the standard output goes to *output when it is given.
    virtual int RunProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                           QByteArray* output) = 0;
    // The same without waiting: done runs in context's thread with the code
    // and the standard output once the program has ended or been killed at
    // its time-out; never when context is gone by then. The calling thread
    // needs an event loop.
    using ProgramDone = std::function<void(int code, const QByteArray& output)>;
    virtual void StartProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                              QObject* context, ProgramDone done) = 0;
    // The same, handing back the started program's process id (0 when it is
    // not known), by which the program's window can be found.
    virtual qint64 StartProgramWithId(const QString& program, const QStringList& arguments, int timeoutMs,
                                      QObject* context, ProgramDone done)
    {
        StartProgram(program, arguments, timeoutMs, context, std::move(done));
        return 0;
    }
    // The system folder imported TrueType fonts are installed into.
    virtual QString FontFolder() const = 0;
    // The file holding the processor temperature in millidegrees.
    virtual QString ThermalFile() const = 0;
    // Bytes the program may still write on the root file system.
    virtual qint64 RootFreeBytes() const = 0;
    // Bytes the program may still write on the file system that holds path
    // (or would hold it: a path not made yet counts by its nearest existing
    // folder); negative when that is not known.
    virtual qint64 FreeBytes(const QString& path) const = 0;
    // The network configuration file a static address is written to
    // ("/etc/network/interfaces" on the board).
    virtual QString NetworkInterfacesFile() const = 0;
    // Restarts the network service and waits for it at most timeoutMs while
    // the caller's events are processed; false when it failed or did not finish.
    virtual bool RestartNetwork(int timeoutMs) = 0;
    // The serial device of the Modbus lasers, chosen by the board type; empty
    // when the board has none.
    virtual QString LaserSerialDevice() const = 0;
    // The folder the program is installed in, where an update unpacks,
    // chosen by the board type; empty when the board has none.
    virtual QString InstallFolder() const = 0;
};
