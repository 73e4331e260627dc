#pragma once

#include <condition_variable>
#include <mutex>

// The stop request of a worker thread: the owner asks, the worker checks it
// or waits on it between its steps, and a request cuts a wait short.
//
// It also lets a thread checker see the worker's end. QThread::wait() learns
// that the thread ended inside Qt's own locks, which the checker cannot see,
// so deleting the thread object afterwards looks like a race with the
// worker's last steps. The worker's last use of this object releases its
// lock; Joined(), called by the owner after wait(), takes that lock.
class StopRequest
{
public:
    void Request();
    bool IsRequested() const;
    // Waits up to `ms` milliseconds; true as soon as a stop is requested.
    bool WaitFor(int ms);
    // The owner's step after QThread::wait() returned.
    void Joined() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bRequested = false;
};
