/*
 * Loops until a stop is requested: it purges logs on a new day, keeps disk space free, then waits.
 */
#include "KeepDiskAliveThread.h"

#include "MainWindow.h"

void KeepDiskAliveThread::run()
{
    while (!m_stop.IsRequested()) {
        if (m_pWindow->LogDayChanged())
            m_pWindow->DeleteLog();
        m_pWindow->KeepDiskAvaliable();
        if (m_stop.WaitFor(kPeriodMs))
            break;
    }
}
