#include "PoolStart.h"

#include <QThreadPool>
#include <atomic>
#include <utility>

namespace {

class PoolTask
{
public:
    explicit PoolTask(std::function<void()> work) : m_work(std::move(work)) {}
    // A copy or a move is a task not yet handed over.
    PoolTask(const PoolTask& other) : m_work(other.m_work) {}
    PoolTask(PoolTask&& other) noexcept : m_work(std::move(other.m_work)) {}
    PoolTask& operator=(const PoolTask&) = delete;

    void HandOver() { m_handedOver.store(true, std::memory_order_release); }

    void operator()()
    {
        m_handedOver.load(std::memory_order_acquire);
        m_work();
    }

private:
    std::function<void()> m_work;
    std::atomic<bool> m_handedOver{false};
};

} // namespace

void StartOnPool(std::function<void()> work, QThreadPool* pool)
{
    // Raised where the task stands for good: a function object that is not
    // trivially copied is kept on the heap, and the moves into the pool move
    // only the pointer to it.
    std::function<void()> task = PoolTask(std::move(work));
    task.target<PoolTask>()->HandOver();
    (pool ? pool : QThreadPool::globalInstance())->start(std::move(task));
}
