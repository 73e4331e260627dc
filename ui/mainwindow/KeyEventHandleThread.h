#pragma once

#include "StopRequest.h"

#include <QThread>
#include <atomic>

// The arrow-key thread: every 10 ms it ticks, and the window applies the
// current document's queued arrow key in the GUI thread on each tick. The
// documents belong to the GUI thread, which may close one at any time, so
// this thread never touches them itself.
class KeyEventHandleThread : public QThread
{
    Q_OBJECT
public:
    static const int kPeriodMs = 10;

    KeyEventHandleThread() = default;

    // Starts the thread unless it runs; once per window.
    void Start();
    void Stop();
    // Waits for the end after Stop(); the thread object may go afterwards.
    void Join()
    {
        wait();
        m_stop.Joined();
    }
    bool IsRunning() const { return m_bRunning.load(); }

signals:
    void Tick();

protected:
    void run() override;

private:
    std::atomic<bool> m_bRunning{false};
    StopRequest m_stop;
};
