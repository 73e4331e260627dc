/*
 * Atomic flags let other threads steer run's loop, which emits timeout after each interval while
 * ticking and leaves once the end flag is seen.
 */
#include "ThreadTimer.h"

ThreadTimer::ThreadTimer(QObject* parent) : QThread(parent)
{
}

ThreadTimer::~ThreadTimer()
{
    endTimer();
    // May wait up to one more interval, because the loop checks the end flag only after its
    // current sleep.
    wait();
}

void ThreadTimer::startTimer(int ms)
{
    m_nInterval = ms;
    m_bRunning = true;
}

void ThreadTimer::stopTimer()
{
    m_bRunning = false;
}

void ThreadTimer::endTimer()
{
    m_bEnd = true;
}

void ThreadTimer::run()
{
    while (!m_bEnd.load()) {
        if (m_bRunning.load())
            emit timeout();
        msleep(static_cast<unsigned long>(qMax(0, m_nInterval.load())));
    }
    m_bEnded = true;
}
