#include "UpdateInputThread.h"

#include "MainWindow.h"

void UpdateInputThread::run()
{
    // The stop flag is not cleared here: a stop asked before the thread ran
    // would otherwise be lost.
    while (!m_stop.IsRequested()) {
        m_pWindow->timerUpDate();
        if (m_stop.WaitFor(kPeriodMs))
            break;
    }
}
