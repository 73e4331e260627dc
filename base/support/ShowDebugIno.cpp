#include "ShowDebugIno.h"

#include <mutex>
#include <shared_mutex>

std::atomic<ShowDebugIno*> ShowDebugIno::m_pInstance{nullptr};

namespace {
// Held shared for every call into the sink and exclusively to change it, so
// once SetInstance returns no thread is still inside the sink it replaced
// and the old sink may go.
std::shared_mutex g_sinkLock;
}

void ShowDebugIno::SetInstance(ShowDebugIno* sink)
{
    std::unique_lock<std::shared_mutex> lock(g_sinkLock);
    m_pInstance.store(sink);
}

ShowDebugIno* ShowDebugIno::Instance()
{
    return m_pInstance.load();
}

void ShowDebugIno::ClearText()
{
    std::shared_lock<std::shared_mutex> lock(g_sinkLock);
    if (ShowDebugIno* sink = Instance())
        sink->ClearTextSub();
}

void ShowDebugIno::ShowText(QString text, DebugInfoType type)
{
    std::shared_lock<std::shared_mutex> lock(g_sinkLock);
    if (ShowDebugIno* sink = Instance())
        sink->ShowTextsSub(text, type);
}

void ShowDebugIno::ShowText(QVector<QString> texts, QVector<DebugInfoType> types)
{
    std::shared_lock<std::shared_mutex> lock(g_sinkLock);
    if (ShowDebugIno* sink = Instance())
        sink->SetTextsSub(texts, types);
}
