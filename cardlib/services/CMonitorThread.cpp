/*
 * Runs the card monitor loop and the stuck-command check it uses. Each round, while the link is
 * up, it reads the driver's sent and completed counts and feeds them with the tick count to
 * CUsbStuckWatch, then sends command 81. A report is logged and, when g_Sys.bMessageBoxUsbLongTime
 * is set, also shown. The loop ends once toOverRecordThread is set and clears
 * bMonitorThreadRunning on the way out.
 */
#include "CMonitorThread.h"

#include "engine/RecordThread.h"
#include "services/AfxMessage.h"
#include "services/CPortalis.h"
#include "services/CardHelpers.h"
#include "services/SystemPara.h"

bool CUsbStuckWatch::Check(uint64_t nowMs, uint32_t sent, uint32_t completed, std::string& text)
{
    // A new sent count counts as progress, so the timer and the counter restart.
    if (sent != m_nLastSent) {
        m_nLastSent = sent;
        m_nLastProgress = nowMs;
        m_nStuck = 0;
        return false;
    }
    // When every sent command has completed, nothing is stuck.
    if (sent == completed) {
        m_nLastProgress = nowMs;
        m_nStuck = 0;
        return false;
    }
    const uint64_t elapsed = nowMs - m_nLastProgress;
    if (elapsed <= 1500)
        return false;
    // Only the check that finds the counter at exactly 8 reports; the counter keeps rising past 8,
    // so later checks stay silent.
    const bool report = m_nStuck == 8;
    if (report)
        text = std_string_format("%s %d %d", "立即指令卡死", static_cast<int>(elapsed), 8);
    ++m_nStuck;
    return report;
}

void CMonitorThread::UsbCheckStock()
{
    uint32_t counts[4];
    g_Driver.GetCounts(counts);
    std::string text;
    if (!m_watch.Check(GetTickCount(), counts[0], counts[1], text))
        return;
    LogBoth("UsbCheckStock", text);
    if (g_Sys.bMessageBoxUsbLongTime)
        AfxMessageBox(text);
}

void CMonitorThread::run()
{
    while (!toOverRecordThread) {
        try {
            if (g_Driver_Conn) {
                UsbCheckStock();
                g_Driver.SendFastCmd(81, 0, 0);
            }
        } catch (...) {
            // A lost link is the driver link's to report; the monitor goes on.
        }
        // Sleeping in 10 ms steps lets a stop request end the wait within about 10 ms instead of
        // after the full 50.
        for (int i = 0; i < 5 && !toOverRecordThread; ++i)
            QThread::msleep(10);
    }
    bMonitorThreadRunning = 0;
}
