/*
 * Keeps one mutex-guarded queue of commands and a stop flag, with one condition variable that both
 * Post and Stop signal. The poll thread drains the queue inside Pause, running each command with
 * the mutex released so Post never blocks behind a serial transaction. Stop clears the queue and
 * wakes every waiter, and Restart must be called before Wait or Pause can sleep again.
 */
#include "LinkControl.h"

#include <chrono>

void LinkControl::Post(Command command)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    m_wake.notify_all();
}

void LinkControl::DropCommands()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.clear();
}

bool LinkControl::Wait(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bStop; });
    return !m_bStop;
}

bool LinkControl::Pause(int ms, RtuLink& link)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        while (!m_bStop && !m_commands.empty()) {
            Command command = std::move(m_commands.front());
            m_commands.pop_front();
            lock.unlock();
            bool linkStays;
            bool timedOut;
            {
                RtuLink::Holding holding(link);
                linkStays = command(holding);
                timedOut = holding.TimedOut();
            }
            lock.lock();
            if (!linkStays)
                return false;
            // A laser that stopped answering is found by the poll, not by
            // one time-out after another of queued commands.
            if (timedOut || std::chrono::steady_clock::now() >= deadline)
                return !m_bStop;
        }
        if (m_bStop)
            return false;
        // A false result means the deadline passed with no stop and no command, so the pause ended
        // normally; with 200 ms and nothing posted it returns true after 200 ms.
        if (!m_wake.wait_until(lock, deadline, [this] { return m_bStop || !m_commands.empty(); }))
            return true;
    }
}

void LinkControl::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
        m_commands.clear();
    }
    m_wake.notify_all();
}

void LinkControl::Restart()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStop = false;
}

bool LinkControl::Stopping() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bStop;
}
