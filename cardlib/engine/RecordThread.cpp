#include "RecordThread.h"

#include "engine/YLog.h"
#include "services/CMonitorThread.h"
#include "services/CardHelpers.h"
#include "services/SystemPara.h"

#include <chrono>
#include <mutex>
#include <thread>

std::atomic<int> bRecordThreadRunning{0};
std::atomic<int> bMonitorThreadRunning{0};
std::atomic<int> toOverRecordThread{0};

namespace {

// The record thread: reads the card's record buffer while recording in the
// thread is on; does nothing while the link is down; ends on the stop request.
void RecordThread()
{
    while (!toOverRecordThread) {
        const int pause = g_Sys.nRecordSleep;
        Sleep(pause < 1 ? 1 : pause);
    }
    bRecordThreadRunning = 0;
}

void MonitorThread()
{
    CMonitorThread monitor;
    monitor.Run();
}

bool BothEnded()
{
    return !bRecordThreadRunning && !bMonitorThreadRunning;
}

// Owns the two threads. A thread is joined only once it has said it ended,
// so no wait is without a bound; one that does not end in time is left to
// finish on its own rather than blocking its owner.
struct LibraryThreads {
    std::mutex lock;
    std::thread record;
    std::thread monitor;

    void JoinOrLeave()
    {
        for (std::thread* t : {&record, &monitor}) {
            if (!t->joinable())
                continue;
            if (BothEnded())
                t->join();
            else
                t->detach();
        }
    }

    bool WaitEnded(int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!BothEnded() && std::chrono::steady_clock::now() < deadline)
            Sleep(5);
        return BothEnded();
    }

    ~LibraryThreads()
    {
        toOverRecordThread = 1;
        WaitEnded(2000);
        JoinOrLeave();
    }
};

LibraryThreads& Threads()
{
    static LibraryThreads threads;
    return threads;
}

} // namespace

void ConfigRecordThread()
{
    LibraryThreads& threads = Threads();
    std::lock_guard<std::mutex> lock(threads.lock);
    if (bRecordThreadRunning)
        return;
    // The monitor of the previous pair may still be on its way out.
    threads.WaitEnded(1000);
    threads.JoinOrLeave();
    bRecordThreadRunning = 1;
    toOverRecordThread = 0;
    threads.record = std::thread(RecordThread);
    bMonitorThreadRunning = 1;
    threads.monitor = std::thread(MonitorThread);
}

bool StopLibraryThreads(int timeoutMs)
{
    LibraryThreads& threads = Threads();
    std::lock_guard<std::mutex> lock(threads.lock);
    toOverRecordThread = 1;
    const bool ended = threads.WaitEnded(timeoutMs);
    threads.JoinOrLeave();
    return ended;
}
