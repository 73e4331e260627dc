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
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>
#include <mutex>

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

// Reads the card's record buffer while recording in the thread is on; it
// does nothing while the link is down and never lets a failure out.
class CRecordThread : public QThread
{
protected:
    void run() override
    {
        {
            std::lock_guard<std::mutex> lock(g_recordLock);
            g_tmBufPre = 0;
        }
        while (!toOverRecordThread) {
            RunRound();
            const int pause = g_Sys.nRecordSleep;
            QThread::msleep(static_cast<unsigned long>(pause < 1 ? 1 : pause));
        }
        try {
            SavePendingRecords();
        } catch (...) {
        }
        bRecordThreadRunning = 0;
    }

private:
    static void RunRound()
    {
        if (g_Sys.bRecordInThread != 1 || !g_Driver_Conn)
            return;
        try {
            GetBufMsg();
        } catch (...) {
            // A lost link is the driver link's to report; the thread goes on.
        }
    }
};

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

namespace {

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
