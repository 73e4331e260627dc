#include "UpdataIOThread.h"

#include "IMarkCardBase.h"

void UpdataIOThread::run()
{
    const unsigned long periodMs = 30;
    while (!m_bStop.load()) {
        m_pCard->UpdateInput();
        msleep(periodMs);
    }
}
