/*
 * Call queues each function with a promise on the hand-over and blocks on its future; the
 * hand-over runs the function and then fulfils the promise.
 */
#include "GuiCall.h"

GuiCalls::GuiCalls(QObject* parent)
    : QObject(parent),
      m_pending(
          this,
          [](Pending& call) {
              call.work();
              call.done.set_value();
          },
          QueuedHandOver<Pending>::Pace::AllAtOnce)
{
}

bool GuiCalls::Call(std::function<void()> work)
{
    Pending call{std::move(work), {}};
    std::future<void> done = call.done.get_future();
    m_pending.Post(std::move(call));
    try {
        done.get();
        return true;
    } catch (const std::future_error&) {
        // A call dropped unrun breaks its promise, so get() throws.
        return false;
    }
}
