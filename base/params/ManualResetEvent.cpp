#include "ManualResetEvent.h"

#include <QDeadlineTimer>

void ManualResetEvent::Set()
{
    QMutexLocker locker(&m_mutex);
    m_bSet = true;
    m_condition.wakeAll();
}

void ManualResetEvent::Reset()
{
    QMutexLocker locker(&m_mutex);
    m_bSet = false;
}

bool ManualResetEvent::WaitOne(unsigned long ms)
{
    QMutexLocker locker(&m_mutex);
    // Waits again after a spurious wake-up, never beyond the deadline.
    const QDeadlineTimer deadline{qint64(ms)};
    while (!m_bSet && !deadline.hasExpired()) {
        if (!m_condition.wait(&m_mutex, deadline))
            break;
    }
    return m_bSet;
}
