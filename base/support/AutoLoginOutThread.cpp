/*
 * Each second the watch asks the application object for the operator's idle seconds, logs out once
 * they reach the configured time and tells any listener; RequestEnd cuts the pause short through
 * the shared lock.
 */
#include "AutoLoginOutThread.h"

#include "AuthorityManager.h"
#include "IAutoLoginOut.h"
#include "IAutoLoginOutMsg.h"

#include <chrono>

void AutoLoginOutThread::RequestEnd()
{
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_bEnd = true;
    }
    m_wake.notify_all();
}

bool AutoLoginOutThread::PauseOneSecond()
{
    std::unique_lock<std::mutex> locker(m_mutex);
    // The predicate checks m_bEnd under the lock before waiting, so an end requested before the
    // pause began still ends it at once.
    return m_wake.wait_for(locker, std::chrono::seconds(1), [this] { return m_bEnd; });
}

void AutoLoginOutThread::run()
{
    IAutoLoginOut* application = IAutoLoginOut::Instance();
    if (!application || !g_bAutoLoginOut.load())
        return;
    for (;;) {
        int idle = 0;
        if (!IAutoLoginOut::AskUnOperatorSecond(application, idle))
            return;
        if (g_LoginOutSecond.load() <= idle && AuthorityManager::LoginoutIfLoggedIn()) {
            if (IAutoLoginOutMsg* listener = IAutoLoginOutMsg::Instance())
                listener->AutoLoginOut();
        }
        if (PauseOneSecond() || !g_bAutoLoginOut.load())
            return;
    }
}
