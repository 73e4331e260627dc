#pragma once

#include <QThread>
#include <condition_variable>
#include <mutex>

class MainWindow;

// The disk keeper: once a minute it purges the logs when the day has changed
// since the last purge and cleans up when the disk runs short. A stop request
// ends its wait at once.
class KeepDiskAliveThread : public QThread
{
    Q_OBJECT
public:
    static const int kPeriodMs = 60000;

    explicit KeepDiskAliveThread(MainWindow* window);

    void EndThread();

protected:
    void run() override;

private:
    // Waits one period; false when a stop was asked meanwhile.
    bool WaitPeriod();

    MainWindow* m_pWindow;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStop = false;
};
