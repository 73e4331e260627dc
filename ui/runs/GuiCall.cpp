#include "GuiCall.h"

GuiCalls::~GuiCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.clear();
}

bool GuiCalls::Call(std::function<void()> work)
{
    std::future<void> done;
    bool wakeGui = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wakeGui = m_pending.empty();
        m_pending.push_back({std::move(work), {}});
        done = m_pending.back().done.get_future();
    }
    if (wakeGui)
        QMetaObject::invokeMethod(this, "RunPending", Qt::QueuedConnection);
    try {
        done.get();
        return true;
    } catch (const std::future_error&) {
        return false;
    }
}

void GuiCalls::RunPending()
{
    std::deque<Pending> calls;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        calls.swap(m_pending);
    }
    for (Pending& call : calls) {
        call.work();
        call.done.set_value();
    }
}
