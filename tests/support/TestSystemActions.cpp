/*
 * Stands in for the operating system for tests: it records every machine action and command the
 * code under test asks for, and answers from the test's own maps without running anything.
 * RecordCommand stores each command's line, its argument list and its time-out under one mutex in
 * a single step. The nth entries of Commands, CommandArguments and CommandTimeouts therefore
 * describe the same call. RunProgram and StartProgram share AnswerFor to pick a reply, while
 * CommandOutput looks only in commandOutputs.
 */
#include "TestSystemActions.h"

#include "SystemActions.h"

#include <QObject>
#include <QTimer>

TestSystemActions::TestSystemActions()
{
    SystemActions::Install(this);
}

TestSystemActions::~TestSystemActions()
{
    SystemActions::Install(nullptr);
}

// An empty loginName stands for a failed query, so name is left as it was and false is returned.
bool TestSystemActions::LoginName(QString& name) const
{
    if (loginName.isEmpty())
        return false;
    name = loginName;
    return true;
}

bool TestSystemActions::RestartNetwork(int timeoutMs)
{
    Q_UNUSED(timeoutMs)
    ++networkRestarts;
    return networkRestartResult;
}

QString TestSystemActions::RecordCommand(const QString& program, const QStringList& arguments, int timeoutMs)
{
    // The space-joined line is the key looked up in programAnswers and commandOutputs. The
    // argument list is kept separately because joining loses where an argument holding spaces
    // begins and ends.
    const QString line = (QStringList(program) + arguments).join(QLatin1Char(' '));
    std::lock_guard<std::mutex> locker(m_mutex);
    m_commands << line;
    m_commandArguments << QStringList(program) + arguments;
    m_timeouts << timeoutMs;
    return line;
}

TestSystemActions::ProgramAnswer TestSystemActions::AnswerFor(const QString& program, const QString& line) const
{
    // The whole line wins over the program name: with answers for "tar" and "tar -x a", a call of
    // tar -x a gets the second answer and tar -x b gets the first.
    auto found = programAnswers.constFind(line);
    if (found == programAnswers.constEnd())
        found = programAnswers.constFind(program);
    if (found != programAnswers.constEnd())
        return found.value();
    ProgramAnswer none;
    none.code = ProgramNotStarted;
    return none;
}

int TestSystemActions::RunProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                                  QByteArray* output)
{
    const ProgramAnswer answer = AnswerFor(program, RecordCommand(program, arguments, timeoutMs));
    if (answer.action)
        answer.action(arguments);
    if (output)
        *output = answer.output;
    return answer.code;
}

void TestSystemActions::StartProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                                     QObject* context, ProgramDone done)
{
    // The call is recorded at once, but done never runs inside this call. It is delivered through
    // context's event loop, either queued or after runMs, so the caller's code after the start
    // runs first.
    const ProgramAnswer answer = AnswerFor(program, RecordCommand(program, arguments, timeoutMs));
    auto end = [answer, arguments, done] {
        if (answer.action)
            answer.action(arguments);
        done(answer.code, answer.output);
    };
    if (answer.runMs > 0)
        QTimer::singleShot(answer.runMs, context, end);
    else
        QMetaObject::invokeMethod(context, end, Qt::QueuedConnection);
}

bool TestSystemActions::CommandOutput(const QString& program, const QStringList& arguments,
                                      int timeoutMs, QByteArray& output)
{
    const QString line = RecordCommand(program, arguments, timeoutMs);
    const auto found = commandOutputs.constFind(line);
    if (found == commandOutputs.constEnd())
        return false;
    output = found.value();
    return true;
}

bool TestSystemActions::Record(const QString& action)
{
    // onAction runs before the lock is taken, so a callback may call Actions() without blocking on
    // the mutex. The action it is given is not in that list yet.
    if (onAction)
        onAction(action);
    std::lock_guard<std::mutex> locker(m_mutex);
    m_actions << action;
    // The action stays recorded even when failActions makes it report failure.
    return !failActions;
}

QStringList TestSystemActions::Actions() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_actions;
}

QStringList TestSystemActions::Commands() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_commands;
}

QList<QStringList> TestSystemActions::CommandArguments() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_commandArguments;
}

QList<int> TestSystemActions::CommandTimeouts() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_timeouts;
}

void TestSystemActions::ClearRecords()
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_actions.clear();
    m_commands.clear();
    m_commandArguments.clear();
    m_timeouts.clear();
}
