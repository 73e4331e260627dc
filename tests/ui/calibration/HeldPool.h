#pragma once

// Every thread of the global thread pool held busy while it lives (or until
// Release): a task handed to the pool meanwhile waits for its worker, so a
// test can act between a task's hand-over and its start.

#include "PoolStart.h"

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

class HeldPool
{
public:
    explicit HeldPool(int timeoutMs = 5000) : m_state(std::make_shared<State>())
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        m_threads = pool->maxThreadCount();
        // The holders keep the semaphores they wait on.
        for (int i = 0; i < m_threads; ++i) {
            StartOnPool([state = m_state] {
                state->started.release();
                state->release.acquire();
            });
        }
        m_held = m_state->started.tryAcquire(m_threads, timeoutMs);
    }
    ~HeldPool() { Release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    // Every thread of the pool was taken.
    bool Held() const { return m_held; }
    void Release()
    {
        if (m_released)
            return;
        m_released = true;
        m_state->release.release(m_threads);
    }

private:
    struct State {
        QSemaphore started;
        QSemaphore release;
    };
    std::shared_ptr<State> m_state;
    int m_threads = 0;
    bool m_held = false;
    bool m_released = false;
};
