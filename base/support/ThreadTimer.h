#pragma once

#include <QThread>
#include <atomic>

// A timer that ticks in a thread of its own, for work that must not wait for
// the GUI thread's event loop.
class ThreadTimer : public QThread
{
    Q_OBJECT
public:
    explicit ThreadTimer(QObject* parent = nullptr);
    // Ends the thread and waits for it.
    ~ThreadTimer() override;

    // Sets the interval and starts ticking (the thread must run, see start()).
    void startTimer(int ms);
    // Pauses the ticks; the thread goes on.
    void stopTimer();
    // Asks the thread to end after its current pause.
    void endTimer();

    bool IsEnded() const { return m_bEnded.load(); }

signals:
    void timeout();

protected:
    void run() override;

private:
    std::atomic<int> m_nInterval{100};
    std::atomic<bool> m_bEnd{false};
    std::atomic<bool> m_bEnded{false};
    std::atomic<bool> m_bRunning{false};
};
