/*
 * Polls the card's inputs on this thread until a stop is requested.
 */
#include "UpdataIOThread.h"

#include "IMarkCardBase.h"

void UpdataIOThread::run()
{
    const int periodMs = 30;
    while (!m_stop.IsRequested()) {
        m_pCard->UpdateInput();
        if (m_stop.WaitFor(periodMs))
            break;
    }
}
