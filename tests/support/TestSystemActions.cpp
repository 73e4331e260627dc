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
