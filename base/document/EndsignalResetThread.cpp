/*
 * Delays the finish-output reset on a worker thread; one static instance, guarded by a mutex, is
 * replaced by StartReset only after the previous one finishes.
 */
#include "EndsignalResetThread.h"

#include "MarkShapeContainer.h"

std::mutex EndsignalResetThread::g_slotMutex;
EndsignalResetThread* EndsignalResetThread::m_pThreadRsetFinish = nullptr;

EndsignalResetThread::EndsignalResetThread(int resetMs)
    : m_nResetMs(resetMs)
{
}

void EndsignalResetThread::StartReset(int resetMs)
{
    std::lock_guard<std::mutex> lock(g_slotMutex);
    if (m_pThreadRsetFinish) {
        // A QThread must not be destroyed while it runs, so the old reset finishes first.
        m_pThreadRsetFinish->wait();
        delete m_pThreadRsetFinish;
    }
    m_pThreadRsetFinish = new EndsignalResetThread(resetMs);
    m_pThreadRsetFinish->start(QThread::InheritPriority);
}

bool EndsignalResetThread::WaitLast(unsigned long timeoutMs)
{
    std::lock_guard<std::mutex> lock(g_slotMutex);
    return !m_pThreadRsetFinish || m_pThreadRsetFinish->wait(timeoutMs);
}

void EndsignalResetThread::run()
{
    // A zero or negative delay resets at once; 500 ms sleeps 500000 µs.
    if (m_nResetMs > 0)
        QThread::usleep(static_cast<unsigned long>(m_nResetMs) * 1000);
    MarkShapeContainer::ResetFinishIO();
}
