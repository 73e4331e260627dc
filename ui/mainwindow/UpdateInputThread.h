#pragma once

#include "StopRequest.h"

#include <QThread>

class MainWindow;

// The IO polling thread: every 30 ms it asks the window for one supervision
// cycle, which runs in the GUI thread (the request is a queued signal).
class UpdateInputThread : public QThread
{
    Q_OBJECT
public:
    static const int kPeriodMs = 30;

    explicit UpdateInputThread(MainWindow* window) : m_pWindow(window) {}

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
