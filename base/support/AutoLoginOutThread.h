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

protected:
    void run() override;

private:
    // True when an end was requested during the pause.
    bool PauseOneSecond();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bEnd = false;
};
