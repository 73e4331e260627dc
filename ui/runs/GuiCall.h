#pragma once

#include "QueuedHandOver.h"

#include <QObject>
#include <functional>
#include <future>

// Runs functions from worker threads in the thread this object lives in (the
// GUI thread) and lets the worker wait for each. The calls pass through a
// hand-over the thread checker can follow (QueuedHandOver).
class GuiCalls : public QObject
{
public:
    explicit GuiCalls(QObject* parent);

    // Any thread; in the GUI thread itself the function runs at once. False
    // when the call was dropped because this object went first.
    bool Call(std::function<void()> work);

private:
    struct Pending {
        std::function<void()> work;
        std::promise<void> done;
    };
    // Calls still waiting when this goes are dropped: their promises break.
    QueuedHandOver<Pending> m_pending;
};
