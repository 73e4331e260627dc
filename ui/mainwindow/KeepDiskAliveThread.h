#pragma once

#include "StopRequest.h"

#include <QThread>

class MainWindow;

// The disk keeper: once a minute it purges the logs when the day has changed
// since the last purge and cleans up when the disk runs short. A stop request
// ends its wait at once.
class KeepDiskAliveThread : public QThread
{
    Q_OBJECT
public:
    static const int kPeriodMs = 60000;

    explicit KeepDiskAliveThread(MainWindow* window) : m_pWindow(window) {}

    void EndThread() { m_stop.Request(); }
    // Waits for the end after EndThread(); the thread object may go afterwards.
    void Join()
    {
        wait();
        m_stop.Joined();
    }

protected:
    void run() override;

private:
    MainWindow* m_pWindow;
    StopRequest m_stop;
};
