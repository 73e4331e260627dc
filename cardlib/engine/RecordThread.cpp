#include "RecordThread.h"

#include "engine/YLog.h"
#include "include/TQMarkCardLib.h"
#include "services/AfxMessage.h"
#include "services/CMonitorThread.h"
#include "services/CPortalis.h"
#include "services/CardHelpers.h"
#include "services/LibPaths.h"
#include "services/SystemPara.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

std::atomic<int> bRecordThreadRunning{0};
std::atomic<int> bMonitorThreadRunning{0};
std::atomic<int> toOverRecordThread{0};

namespace {

// Records read from the card and not yet written; the thread's own, locked
// so that the final save at the thread's end and tests can reach it.
std::mutex g_recordLock;
std::vector<uint32_t> vecRecord;
uint32_t g_tmBufPre = 0;
// While this many words wait for a file that cannot be written, the card
// keeps its records: nothing is dropped and nothing grows without bound.
constexpr size_t kMaxPendingWords = 3 * 100000;
// How long a start, or the unload, waits for threads that a close found late.
constexpr int kLateThreadWaitMs = 3000;

std::string MinuteStamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    return std_string_format("%02d月%02d日%02d时%02d分", now.date().month(), now.date().day(), now.time().hour(),
                             now.time().minute());
}

void SaveRecordsLocked()
{
    RecordSave("io__", vecRecord, MinuteStamp());
    OutputDebugString("save io");
}

// Writes what is still buffered, whatever its age (the thread is ending).
void SavePendingRecords()
{
    std::lock_guard<std::mutex> lock(g_recordLock);
    if (!vecRecord.empty())
        SaveRecordsLocked();
}

void RecordRound()
{
    if (g_Sys.bRecordInThread != 1 || !g_Driver_Conn)
        return;
    try {
        GetBufMsg();
    } catch (...) {
        // A lost link is the driver link's to report; the thread goes on.
    }
}

// The record thread's pause comes from the settings file and may be long: a
// stop request cuts it short, so a close never waits for a whole pause.
std::mutex g_wakeLock;
std::condition_variable g_wake;

void PauseUnlessStopped(int ms)
{
    std::unique_lock<std::mutex> lock(g_wakeLock);
    g_wake.wait_for(lock, std::chrono::milliseconds(ms), [] { return toOverRecordThread != 0; });
}

void RequestThreadsEnd()
{
    {
        std::lock_guard<std::mutex> lock(g_wakeLock);
        toOverRecordThread = 1;
    }
    g_wake.notify_all();
}

// The record thread: reads the card's record buffer while recording in the
// thread is on; does nothing while the link is down; ends on the stop
// request after writing what it still holds.
void RecordThread()
{
    {
        std::lock_guard<std::mutex> lock(g_recordLock);
        g_tmBufPre = 0;
    }
    while (!toOverRecordThread) {
        RecordRound();
        const int pause = g_Sys.nRecordSleep;
        PauseUnlessStopped(pause < 1 ? 1 : pause);
    }
    try {
        SavePendingRecords();
    } catch (...) {
    }
    bRecordThreadRunning = 0;
}

void MonitorThread()
{
    CMonitorThread monitor;
    monitor.Run();
}

// Owns the two threads. Their own waits are bounded (a driver command, a
// pause cut short by the stop request), so a stop ends them soon. A close
// waits a bounded time and joins what ended; a thread that is late stays
// owned and is joined by the next start or when the library unloads, which
// also waits only a bounded time.
struct LibraryThreads {
    std::mutex lock;
    std::thread record;
    std::thread monitor;

    // Joins the thread once it has said it ended; true when it is gone.
    static bool JoinIfEnded(std::thread& thread, const std::atomic<int>& running)
    {
        if (thread.joinable() && !running)
            thread.join();
        return !thread.joinable();
    }

    // Asks both threads to end, waits at most timeoutMs for them and joins
    // those that ended; true when none is left.
    bool StopAndJoin(int timeoutMs)
    {
        RequestThreadsEnd();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const bool recordGone = JoinIfEnded(record, bRecordThreadRunning);
            const bool monitorGone = JoinIfEnded(monitor, bMonitorThreadRunning);
            if (recordGone && monitorGone)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            Sleep(5);
        }
    }

    ~LibraryThreads()
    {
        if (StopAndJoin(kLateThreadWaitMs))
            return;
        // The process is ending: a thread still held up (in a driver call, or
        // in a message box nobody can answer any more) is let go rather than
        // hang the exit.
        LogBoth("~LibraryThreads", "a library thread did not end: left to the end of the process");
        for (std::thread* thread : {&record, &monitor}) {
            if (thread->joinable())
                thread->detach();
        }
    }
};

LibraryThreads& Threads()
{
    static LibraryThreads threads;
    return threads;
}

} // namespace

void GetBufMsg()
{
    std::lock_guard<std::mutex> lock(g_recordLock);
    for (int i = 0; i < kRecordsPerRound && vecRecord.size() < kMaxPendingWords; ++i) {
        unsigned short kind = 0;
        unsigned int value = 0;
        unsigned int extra = 0;
        if (get_debug(&kind, &value, &extra) != 0 || kind == 0)
            break;
        vecRecord.push_back(kind);
        vecRecord.push_back(value);
        vecRecord.push_back(extra);
    }
    if (NewDataLongTimeNotSave(!vecRecord.empty(), kRecordSaveIntervalMs, g_tmBufPre))
        SaveRecordsLocked();
}

bool NewDataLongTimeNotSave(bool haveData, uint32_t limitMs, uint32_t& stamp)
{
    return NewDataLongTimeNotSave(haveData, limitMs, stamp, static_cast<uint32_t>(GetTickCount()));
}

bool NewDataLongTimeNotSave(bool haveData, uint32_t limitMs, uint32_t& stamp, uint32_t now)
{
    if (!haveData) {
        stamp = now;
        return false;
    }
    // Unsigned difference: correct across a wrap of the tick count.
    if (now - stamp <= limitMs)
        return false;
    stamp = now;
    return true;
}

void RecordSave(const std::string& prefix, std::vector<uint32_t>& words, const std::string& stamp)
{
    const QString path =
        QString::fromStdString(GetLogFileFullName(std_string_format("%s_%s.log", prefix.c_str(), stamp.c_str())));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // The words stay buffered for the next save.
        LogBoth("RecordSave", "cannot open " + path.toStdString());
        return;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(words.size() * 4);
    for (uint32_t word : words) {
        const uint32_t masked = word ^ kRecordFileMask;
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<uint8_t>(masked >> (8 * k)));
    }
    const qint64 written = file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();
    if (written != static_cast<qint64>(bytes.size()))
        LogBoth("RecordSave", "short write to " + path.toStdString());
    words.clear();
}

size_t PendingRecordWords()
{
    std::lock_guard<std::mutex> lock(g_recordLock);
    return vecRecord.size();
}

void ConfigRecordThread()
{
    LibraryThreads& threads = Threads();
    std::lock_guard<std::mutex> lock(threads.lock);
    if (bRecordThreadRunning && !toOverRecordThread)
        return;
    // A pair still on its way out is finished first: never two monitors.
    if (!threads.StopAndJoin(kLateThreadWaitMs)) {
        LogBoth("ConfigRecordThread", "the previous record and monitor threads have not ended: not started again");
        return;
    }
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
    return threads.StopAndJoin(timeoutMs);
}
