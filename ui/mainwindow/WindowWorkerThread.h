#pragma once

#include "StopRequest.h"

#include <QThread>

class MainWindow;

// A worker of the main window that repeats its step until the window asks
// it to end: the window calls EndThread(), then Join() before it goes. A
// request cuts the wait between two steps short.
class WindowWorkerThread : public QThread
{
public:
    explicit WindowWorkerThread(MainWindow* window) : m_pWindow(window) {}

    void EndThread() { m_stop.Request(); }
    // Waits for the end after EndThread(); the thread object may go afterwards.
    void Join()
    {
        wait();
        m_stop.Joined();
    }

protected:
    MainWindow* m_pWindow;
    StopRequest m_stop;
};
