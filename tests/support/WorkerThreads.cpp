/*
 * Starts one std::thread per function and counts them down in an atomic as each one finishes.
 * Meanwhile the calling thread keeps handling events inside QTest::qWaitFor until the count
 * reaches zero, and then joins every thread.
 */
#include "WorkerThreads.h"

#include <QTest>
#include <atomic>
#include <thread>

void RunInWorkers(const std::vector<std::function<void()>>& work, int timeoutMs)
{
    std::atomic<int> running{int(work.size())};
    std::vector<std::thread> threads;
    for (const auto& function : work) {
        threads.emplace_back([&running, &function] {
            function();
            --running;
        });
    }
    // Past the time-out, qFatal ends the whole program, so the threads are joined only once every
    // worker has finished.
    if (!QTest::qWaitFor([&] { return running.load() == 0; }, timeoutMs))
        qFatal("a worker thread did not finish within %d ms", timeoutMs);
    for (std::thread& thread : threads)
        thread.join();
}

void RunInWorker(const std::function<void()>& work, int timeoutMs)
{
    RunInWorkers({work}, timeoutMs);
}
