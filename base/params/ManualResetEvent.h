#pragma once

#include <condition_variable>
#include <mutex>

// An event that stays set until it is reset. Every operation takes the
// event's mutex, so a Reset never races a Set or a waiter's test.
class ManualResetEvent
{
public:
    explicit ManualResetEvent(bool initial = false) : m_bSet(initial) {}

    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void Set();
    void Reset();
    // Waits at most ms milliseconds for the event; 0 tests without waiting.
    // True when the event is set.
    bool WaitOne(unsigned long ms);

private:
    bool m_bSet;
    std::mutex m_mutex;
    std::condition_variable m_condition;
};
