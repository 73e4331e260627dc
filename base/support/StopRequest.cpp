/*
 * A mutex-guarded flag: Request sets it and wakes every waiter, and WaitFor returns early once it
 * is set.
 */
#include "StopRequest.h"

#include <chrono>

void StopRequest::Request()
{
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_bRequested = true;
    }
    m_wake.notify_all();
}

bool StopRequest::IsRequested() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_bRequested;
}

bool StopRequest::WaitFor(int ms)
{
    std::unique_lock<std::mutex> locker(m_mutex);
    return m_wake.wait_for(locker, std::chrono::milliseconds(ms), [this] { return m_bRequested; });
}

void StopRequest::Joined() const
{
    // Only takes and drops the lock, which orders the owner after the worker's last release of it.
    std::lock_guard<std::mutex> locker(m_mutex);
}
