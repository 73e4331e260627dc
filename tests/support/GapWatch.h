#pragma once

#include "ThreadClock.h"

#include <QObject>
#include <QTimer>
#include <QtGlobal>

// The longest pause the GUI thread may see: 500 ms. Under the sanitizers
// (their runs look for races and memory faults, not for speed) every
// allocation costs a stack walk, and a queue of a thousand commands alone
// takes seconds, so the bound is only there to catch a hang.
constexpr int kGuiGapLimitMs =
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    10000;
#else
    500;
#endif

// The longest pause between the ticks of a 10 ms timer on the GUI thread,
// not counting the time the thread waited for a processor (ThreadClock).
class GapWatch : public QObject
{
public:
    GapWatch()
    {
        m_clock.start();
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start();
    }
    qint64 LongestGapMs() const { return m_longest; }

private:
    QTimer m_timer;
    ThreadClock m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
