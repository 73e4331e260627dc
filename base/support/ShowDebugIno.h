#pragma once

#include "DebugInfoType.h"

#include <QString>
#include <QVector>
#include <atomic>

// The status sink: the main window implements it and registers itself; the
// static forwarders call it in the caller's thread, so an implementation hands
// lines to its widgets in the GUI thread itself; it must not change the sink
// from inside such a call. Without a sink lines are dropped.
class ShowDebugIno
{
public:
    ShowDebugIno() = default;

    // Returns once no call into the previous sink is still running.
    static void SetInstance(ShowDebugIno* sink);
    static ShowDebugIno* Instance();

    static void ClearText();
    static void ShowText(QString text, DebugInfoType type);
    static void ShowText(QVector<QString> texts, QVector<DebugInfoType> types);

protected:
    // Never deleted through this interface.
    ~ShowDebugIno() = default;

    virtual void ClearTextSub() = 0;
    virtual void ShowTextsSub(QString text, DebugInfoType type) = 0;
    virtual void SetTextsSub(QVector<QString> texts, QVector<DebugInfoType> types) = 0;

private:
    static std::atomic<ShowDebugIno*> m_pInstance;
};
