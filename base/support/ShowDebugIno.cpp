#include "ShowDebugIno.h"

std::atomic<ShowDebugIno*> ShowDebugIno::m_pInstance{nullptr};

void ShowDebugIno::SetInstance(ShowDebugIno* sink)
{
    m_pInstance.store(sink);
}

ShowDebugIno* ShowDebugIno::Instance()
{
    return m_pInstance.load();
}

void ShowDebugIno::ClearText()
{
    if (ShowDebugIno* sink = Instance())
        sink->ClearTextSub();
}

void ShowDebugIno::ShowText(QString text, DebugInfoType type)
{
    if (ShowDebugIno* sink = Instance())
        sink->ShowTextsSub(text, type);
}

void ShowDebugIno::ShowText(QVector<QString> texts, QVector<DebugInfoType> types)
{
    if (ShowDebugIno* sink = Instance())
        sink->SetTextsSub(texts, types);
}
