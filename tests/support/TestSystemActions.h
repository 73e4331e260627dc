#pragma once

#include "ISystemActions.h"

#include <QMap>
#include <mutex>
#include <QStringList>
#include <functional>

// Operating-system actions for tests: every root folder points where the test
// says (a temporary folder), and the session's user names are chosen by the
// test. Installed for its lifetime. Machine actions (sync, reboot, power-off)
// are only recorded; system readings answer with canned values.
class TestSystemActions : public ISystemActions
{
public:
    TestSystemActions();
    ~TestSystemActions() override;

    TestSystemActions(const TestSystemActions&) = delete;
    TestSystemActions& operator=(const TestSystemActions&) = delete;

    QString mediaRoot;
    // Empty: the login-name query fails, as without a controlling terminal.
    QString loginName;
    QString effectiveUserName;

    // Set these before the code under test runs (other threads read them;
    // the records are guarded by a plain mutex, which thread checkers see).
    // Output of a command line ("program arg ..."); a command without an
    // entry fails as one that did not start or did not end in time.
    QMap<QString, QByteArray> commandOutputs;
    // What a program run (RunProgram, StartProgram) answers: its exit code and
    // standard output. The action, when set, runs first with the arguments, in
    // the thread that asked (RunProgram) or in the context's thread
    // (StartProgram), as the program would have acted (unpacking a package
    // into a folder, say, or holding the caller up).
    struct ProgramAnswer {
        int code = 0;
        QByteArray output;
        std::function<void(const QStringList& arguments)> action;
        // StartProgram: the program ends this long after its start.
        int runMs = 0;
    };
    // By command line ("program arg ..."), else by the program's name alone
    // (for arguments the test cannot know, such as a temporary folder); a
    // line without an answer gives ProgramNotStarted. Nothing of the machine
    // is ever run.
    QMap<QString, ProgramAnswer> programAnswers;
    QString thermalFile;
    // Free bytes of the root file system, asked at every reading.
    std::function<qint64()> rootFreeBytes = [] { return qint64(100) * 1024 * 1024 * 1024; };
    // Free bytes of the file system that holds a path, asked at every reading.
    std::function<qint64(const QString& path)> freeBytes = [](const QString&) {
        return qint64(100) * 1024 * 1024 * 1024;
    };
    // Sync, reboot and power-off report a failure (they are still recorded).
    bool failActions = false;
    // Called with each machine action as it is asked, before it is recorded.
    std::function<void(const QString& action)> onAction;

    // The machine actions in the order they were asked: "Sync", "Reboot", "PowerOff",
    // "StartTerminal".
    QStringList Actions() const;
    // The command lines run, with the time-out each was given.
    QStringList Commands() const;
    // The same commands as given, the program first and then each argument
    // whole (a path may hold spaces).
    QList<QStringList> CommandArguments() const;
    QList<int> CommandTimeouts() const;
    void ClearRecords();

    QString MediaRoot() const override { return mediaRoot; }
    bool LoginName(QString& name) const override;
    QString EffectiveUserName() const override { return effectiveUserName; }

    // Where a static address is written (a file in the test's folder).
    QString networkInterfacesFile;
    // Network restarts asked for, and what each one answers.
    int networkRestarts = 0;
    bool networkRestartResult = true;

    // Where imported fonts are installed (a folder of the test's).
    QString fontFolder;
    QString FontFolder() const override { return fontFolder; }

    // The Modbus lasers' serial device (a pty's name); empty: the board has none.
    QString laserSerialDevice;

    // Where an update unpacks (a folder of the test); empty: the board has none.
    QString installFolder;

    QString NetworkInterfacesFile() const override { return networkInterfacesFile; }
    QString InstallFolder() const override { return installFolder; }
    QString LaserSerialDevice() const override { return laserSerialDevice; }
    bool RestartNetwork(int timeoutMs) override;
    bool Sync() override { return Record(QStringLiteral("Sync")); }
    bool Reboot() override { return Record(QStringLiteral("Reboot")); }
    bool PowerOff() override { return Record(QStringLiteral("PowerOff")); }
    bool StartTerminal() override { return Record(QStringLiteral("StartTerminal")); }
    bool CommandOutput(const QString& program, const QStringList& arguments, int timeoutMs,
                       QByteArray& output) override;
    int RunProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                   QByteArray* output) override;
    void StartProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                      QObject* context, ProgramDone done) override;
    QString ThermalFile() const override { return thermalFile; }
    qint64 RootFreeBytes() const override { return rootFreeBytes(); }
    qint64 FreeBytes(const QString& path) const override { return freeBytes(path); }

private:
    bool Record(const QString& action);
    // Records the command line with its time-out and returns it.
    QString RecordCommand(const QString& program, const QStringList& arguments, int timeoutMs);
    ProgramAnswer AnswerFor(const QString& program, const QString& line) const;

    mutable std::mutex m_mutex;
    QStringList m_actions;
    QStringList m_commands;
    QList<QStringList> m_commandArguments;
    QList<int> m_timeouts;
};
