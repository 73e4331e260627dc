#pragma once

#include <QObject>
#include <functional>
#include <future>
#include <memory>

// Runs `work` in the thread of `context` and waits for it; called from a
// worker thread. The wait is on a promise, whose lock the thread checker sees
// (the toolkit's blocking call waits on a semaphore it cannot see, so every
// value handed over looked like a race). False when the call was dropped
// because `context` went first.
inline bool CallInGuiThread(QObject* context, std::function<void()> work)
{
    // Only the call holds the promise: a dropped call breaks it.
    auto promise = std::make_shared<std::promise<void>>();
    std::future<void> done = promise->get_future();
    QMetaObject::invokeMethod(
        context,
        [promise = std::move(promise), work = std::move(work)]() mutable {
            work();
            promise->set_value();
        },
        Qt::QueuedConnection);
    try {
        done.get();
        return true;
    } catch (const std::future_error&) {
        return false;
    }
}
