/*
 * Calls CheckLink each wait slice until StopThread releases the semaphore.
 */
#include "SocketStatusThread.h"

#include "CCDServer.h"
#include "HSXLimits.h"

void SocketStatusThread::Loop()
{
    while (!m_stop.tryAcquire(1, HSXLimits::kWaitSliceMs))
        m_pServer->CheckLink();
}
