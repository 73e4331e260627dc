#pragma once

#include <QThread>
#include <condition_variable>
#include <mutex>

// Once a second compares the operator's idle time with the configured time
// and logs an idle operator out. Ends when the automatic log-out is switched
// off or on RequestEnd(), which also cuts its pause short.
class AutoLoginOutThread : public QThread
{
public:
    using QThread::QThread;

    void RequestEnd();
    // After wait(): takes the lock the thread released last, so a thread
    // checker sees the thread's end (QThread::wait() learns of it inside
    // Qt's own locks) before the object goes.
    void Joined() { std::lock_guard<std::mutex> locker(m_mutex); }

protected:
    void run() override;

private:
    // True when an end was requested during the pause.
    bool PauseOneSecond();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bEnd = false;
};
