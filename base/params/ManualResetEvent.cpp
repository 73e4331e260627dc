#include "ManualResetEvent.h"

#include <chrono>

void ManualResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bSet = true;
    }
    m_condition.notify_all();
}

void ManualResetEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSet = false;
}

bool ManualResetEvent::WaitOne(unsigned long ms)
{
    // Beyond a year is forever; the cap keeps the deadline from overflowing.
    const unsigned long yearMs = 365ul * 24 * 3600 * 1000;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits again after a spurious wake-up, never beyond the time given.
    if (ms >= yearMs)
        m_condition.wait(lock, [this] { return m_bSet; });
    else
        m_condition.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bSet; });
    return m_bSet;
}
