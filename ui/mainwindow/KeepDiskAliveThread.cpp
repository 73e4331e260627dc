#include "KeepDiskAliveThread.h"

#include "MainWindow.h"

#include <QDateTime>
#include <chrono>

KeepDiskAliveThread::KeepDiskAliveThread(MainWindow* window) : m_pWindow(window) {}

void KeepDiskAliveThread::EndThread()
{
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
}

bool KeepDiskAliveThread::WaitPeriod()
{
    std::unique_lock<std::mutex> locker(m_mutex);
    return !m_wake.wait_for(locker, std::chrono::milliseconds(kPeriodMs), [this] { return m_bStop; });
}

void KeepDiskAliveThread::run()
{
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        if (m_bStop)
            return;
    }
    do {
        if (m_pWindow->LogDayChanged())
            m_pWindow->DeleteLog();
        m_pWindow->KeepDiskAvaliable();
    } while (WaitPeriod());
}
