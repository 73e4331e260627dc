#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <future>
#include <mutex>

// Runs functions from worker threads in the thread this object lives in (the
// GUI thread) and lets the worker wait for each. The function and its promise
// wait in a list under a standard lock and the queued call carries no data,
// so the thread checker sees the whole hand-over: the toolkit's event queue
// and blocking calls use locks it cannot see, so every value handed through
// them looked like a race.
class GuiCalls : public QObject
{
    Q_OBJECT
public:
    explicit GuiCalls(QObject* parent) : QObject(parent) {}
    // Calls still waiting are dropped; their callers get false.
    ~GuiCalls() override;

    // Worker thread. False when the call was dropped because this object
    // went first.
    bool Call(std::function<void()> work);

private:
    struct Pending {
        std::function<void()> work;
        std::promise<void> done;
    };
    Q_INVOKABLE void RunPending();

    std::mutex m_mutex;
    std::deque<Pending> m_pending;
};
