/*
 * Emits Tick on its own thread every period until Stop's request ends the wait.
 */
#include "KeyEventHandleThread.h"

void KeyEventHandleThread::Start()
{
    // exchange hands back the old flag, so a second Start returns here.
    if (m_bRunning.exchange(true))
        return;
    start(QThread::InheritPriority);
}

void KeyEventHandleThread::Stop()
{
    m_bRunning.store(false);
    m_stop.Request();
}

void KeyEventHandleThread::run()
{
    while (!m_stop.IsRequested()) {
        emit Tick();
        if (m_stop.WaitFor(kPeriodMs))
            break;
    }
}
