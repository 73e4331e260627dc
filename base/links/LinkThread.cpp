#include "LinkThread.h"

void LinkThread::Join()
{
    wait();
    // Pairs with the release at the end of run().
    IsFinished();
}

void LinkThread::run()
{
    Loop();
    m_bFinished.store(true, std::memory_order_release);
}
