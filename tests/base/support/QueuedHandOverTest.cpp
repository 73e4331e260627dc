// The hand-over of items from worker threads to the thread of a receiving
// object: all arrive there, in the order each thread handed them, at both
// paces; the receiving thread's own items never overtake waiting ones; and a
// receiver may delete the hand-over while it takes an item.
#include "QueuedHandOver.h"
#include "WorkerThreads.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <thread>

namespace {

using HandOver = QueuedHandOver<std::pair<int, int>>;
using Pace = HandOver::Pace;

TEST(QueuedHandOverTest, ItemsFromWorkersAllArriveInTheReceivingThreadInTheirThreadsOrder)
{
    const int workers = 4;
    const int perWorker = 2000;
    for (Pace pace : {Pace::AllAtOnce, Pace::OnePerWake}) {
        SCOPED_TRACE(pace == Pace::AllAtOnce ? "all at once" : "one per wake-up");
        QObject receiver;
        std::map<int, std::vector<int>> received;
        bool elsewhere = false;
        HandOver handOver(&receiver, [&](std::pair<int, int>& item) {
            elsewhere = elsewhere || QThread::currentThread() != receiver.thread();
            received[item.first].push_back(item.second);
        }, pace);
        std::vector<std::function<void()>> work;
        for (int w = 0; w < workers; ++w)
            work.push_back([&handOver, w] {
                for (int i = 0; i < perWorker; ++i)
                    handOver.Post({w, i});
            });
        RunInWorkers(work);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            size_t total = 0;
            for (const auto& entry : received)
                total += entry.second.size();
            return total == size_t(workers * perWorker);
        }, 10000));
        EXPECT_FALSE(elsewhere);
        for (int w = 0; w < workers; ++w) {
            std::vector<int> expected(perWorker);
            for (int i = 0; i < perWorker; ++i)
                expected[i] = i;
            EXPECT_EQ(received[w], expected) << "worker " << w;
        }
    }
}

TEST(QueuedHandOverTest, APostOnTheReceivingThreadTakesTheWaitingItemsFirstAndAtOnce)
{
    for (Pace pace : {Pace::AllAtOnce, Pace::OnePerWake}) {
        QObject receiver;
        std::vector<int> received;
        HandOver handOver(&receiver, [&](std::pair<int, int>& item) { received.push_back(item.second); }, pace);
        RunInWorker([&] {
            handOver.Post({0, 1});
            handOver.Post({0, 2});
        });
        handOver.Post({0, 3});
        EXPECT_EQ(received, (std::vector<int>{1, 2, 3}));
        // The wake-ups the worker queued find nothing left.
        QCoreApplication::processEvents();
        EXPECT_EQ(received, (std::vector<int>{1, 2, 3}));
    }
}

TEST(QueuedHandOverTest, AReceiverMayDeleteTheHandOverWhileTakingAnItem)
{
    for (Pace pace : {Pace::AllAtOnce, Pace::OnePerWake}) {
        QObject receiver;
        std::vector<int> received;
        HandOver* handOver = nullptr;
        handOver = new HandOver(&receiver, [&](std::pair<int, int>& item) {
            received.push_back(item.second);
            delete handOver;
        }, pace);
        // Both handed before this thread takes any: a post after the
        // receiver deleted the hand-over would be the worker's fault.
        std::thread worker([&] {
            handOver->Post({0, 1});
            handOver->Post({0, 2});
        });
        worker.join();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(received, (std::vector<int>{1})) << "the rest went with it";
    }
}

} // namespace
