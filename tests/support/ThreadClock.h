#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <cstdio>

// A clock of the calling thread that leaves out the time the thread was
// ready to run but waited for a processor: what the code it ran spent,
// working or blocked, whatever else the machine runs meanwhile. A bound on a
// pause of the GUI thread, taken so, holds on a loaded machine and still
// catches a thread that works or waits too long. Where the system keeps no
// such account, it is the wall clock.
class ThreadClock
{
public:
    ThreadClock() { start(); }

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

    // Nanoseconds the calling thread has spent ready to run but not running.
    static qint64 WaitedForProcessorNs()
    {
        FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
        if (!file)
            return 0;
        unsigned long long running = 0, waiting = 0;
        const int read = std::fscanf(file, "%llu %llu", &running, &waiting);
        std::fclose(file);
        return read == 2 ? qint64(waiting) : 0;
    }

private:
    QElapsedTimer m_wall;
    qint64 m_waitedNs = 0;
};
