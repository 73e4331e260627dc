#pragma once

#include <QThread>
#include <atomic>

// A thread of the links. Its loop is Loop(); Join() waits for the thread and
// then acquires what the loop released on its way out, so the owner may
// delete what the loop used. Thread checkers see that order (they cannot see
// it through QThread::wait, which rests on Qt's own futex lock).
class LinkThread : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;

    void Join();
    bool IsFinished() const { return m_bFinished.load(std::memory_order_acquire); }

protected:
    virtual void Loop() = 0;

private:
    void run() final;

    std::atomic<bool> m_bFinished{false};
};
