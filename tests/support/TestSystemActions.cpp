#include "TestSystemActions.h"

#include "SystemActions.h"

TestSystemActions::TestSystemActions()
{
    SystemActions::Install(this);
}

TestSystemActions::~TestSystemActions()
{
    SystemActions::Install(nullptr);
}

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

bool TestSystemActions::CommandOutput(const QString& program, const QStringList& arguments,
                                      int timeoutMs, QByteArray& output)
{
    const QString line = (QStringList(program) + arguments).join(QLatin1Char(' '));
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_commands << line;
        m_timeouts << timeoutMs;
    }
    const auto found = commandOutputs.constFind(line);
    if (found == commandOutputs.constEnd())
        return false;
    output = found.value();
    return true;
}

bool TestSystemActions::Record(const QString& action)
{
    if (onAction)
        onAction(action);
    std::lock_guard<std::mutex> locker(m_mutex);
    m_actions << action;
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
    m_timeouts.clear();
}
