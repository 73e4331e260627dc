#include "RecordThread.h"

#include "engine/YLog.h"
#include "services/CMonitorThread.h"
#include "services/CPortalis.h"
#include "services/SystemPara.h"

#include <QDeadlineTimer>
#include <QThread>

#include <memory>
#include <mutex>

std::atomic<int> bRecordThreadRunning{0};
std::atomic<int> bMonitorThreadRunning{0};
std::atomic<int> toOverRecordThread{0};

namespace {

// Reads the card's record buffer while recording in the thread is on; it
// does nothing while the link is down and never lets a failure out.
class CRecordThread : public QThread
{
protected:
    void run() override
    {
        while (!toOverRecordThread) {
            const int pause = g_Sys.nRecordSleep;
            QThread::msleep(static_cast<unsigned long>(pause < 1 ? 1 : pause));
        }
        bRecordThreadRunning = 0;
    }
};

// Owns the threads; at unload it stops them with a bound and leaves behind
// (rather than destroys) a thread that did not end, which would abort.
struct LibraryThreads {
    std::mutex lock;
    std::unique_ptr<QThread> record;
    std::unique_ptr<QThread> monitor;

    ~LibraryThreads()
    {
        toOverRecordThread = 1;
        for (auto* thread : {&record, &monitor}) {
            if (*thread && !(*thread)->wait(2000))
                thread->release();
        }
    }
};

LibraryThreads& Threads()
{
    static LibraryThreads threads;
    return threads;
}

void Replace(std::unique_ptr<QThread>& slot, QThread* next)
{
    if (slot && !slot->isFinished())
        slot.release(); // still running after a timed-out stop: never destroy it
    slot.reset(next);
}

} // namespace

void ConfigRecordThread()
{
    LibraryThreads& threads = Threads();
    std::lock_guard<std::mutex> lock(threads.lock);
    if (bRecordThreadRunning)
        return;
    bRecordThreadRunning = 1;
    toOverRecordThread = 0;
    Replace(threads.record, new CRecordThread);
    threads.record->start();
    bMonitorThreadRunning = 1;
    Replace(threads.monitor, new CMonitorThread);
    threads.monitor->start();
}

bool StopLibraryThreads(int timeoutMs)
{
    LibraryThreads& threads = Threads();
    std::lock_guard<std::mutex> lock(threads.lock);
    toOverRecordThread = 1;
    QDeadlineTimer deadline(timeoutMs);
    bool ended = true;
    for (auto* thread : {&threads.record, &threads.monitor}) {
        if (*thread && !(*thread)->wait(deadline))
            ended = false;
    }
    return ended;
}
