#pragma once

#include <atomic>

// Told after the automatic log-out logged the operator out. Called in the
// watch thread: an implementation only hands the news to the GUI thread.
class IAutoLoginOutMsg
{
public:
    // A listener that is still registered unregisters itself.
    virtual ~IAutoLoginOutMsg();

    virtual void AutoLoginOut() = 0;

    static void SetInstance(IAutoLoginOutMsg* listener);
    static IAutoLoginOutMsg* Instance();

    // Written by the GUI thread, read by the watch thread.
    static std::atomic<IAutoLoginOutMsg*> m_pInstance;
};
