#pragma once

#include "ISystemActions.h"

// Operating-system actions for tests: every root folder points where the test
// says (a temporary folder), and the session's user names are chosen by the
// test. Installed for its lifetime.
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

    QString MediaRoot() const override { return mediaRoot; }
    bool LoginName(QString& name) const override;
    QString EffectiveUserName() const override { return effectiveUserName; }

    // Where a static address is written (a file in the test's folder).
    QString networkInterfacesFile;
    // Network restarts asked for, and what each one answers.
    int networkRestarts = 0;
    bool networkRestartResult = true;

    QString NetworkInterfacesFile() const override { return networkInterfacesFile; }
    bool RestartNetwork(int timeoutMs) override;
};
