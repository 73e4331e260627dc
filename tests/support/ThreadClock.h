#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// A clock of the thread that makes it, leaving out the time the thread was
// ready to run but waited for a processor: what the code it ran spent,
// working or blocked, whatever else the machine runs meanwhile. A bound on a
// pause of the GUI thread, taken so, holds on a loaded machine and still
// catches a thread that works or waits too long. Where the system keeps no
// such account, it is the wall clock.
class ThreadClock
{
public:
    // The account stays open while the clock lives: opening it at every
    // reading would take a descriptor number a test may expect another
    // thread to get.
    ThreadClock() : m_account(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) { start(); }
    ~ThreadClock()
    {
        if (m_account >= 0)
            ::close(m_account);
    }
    ThreadClock(const ThreadClock&) = delete;
    ThreadClock& operator=(const ThreadClock&) = delete;

    void start()
    {
        m_wall.start();
        m_waitedNs = WaitedForProcessorNs();
    }
    qint64 elapsed() const { return m_wall.elapsed() - (WaitedForProcessorNs() - m_waitedNs) / 1000000; }
    qint64 restart()
    {
        const qint64 passed = elapsed();
        start();
        return passed;
    }

private:
    // Nanoseconds the clock's thread has spent ready to run but not running.
    qint64 WaitedForProcessorNs() const
    {
        if (m_account < 0)
            return 0;
        char text[128];
        const ssize_t length = ::pread(m_account, text, sizeof text - 1, 0);
        if (length <= 0)
            return 0;
        text[length] = '\0';
        unsigned long long running = 0, waiting = 0;
        return std::sscanf(text, "%llu %llu", &running, &waiting) == 2 ? qint64(waiting) : 0;
    }

    const int m_account;
    QElapsedTimer m_wall;
    qint64 m_waitedNs = 0;
};
