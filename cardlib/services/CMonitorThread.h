#pragma once

#include <QThread>

#include <cstdint>
#include <string>

// Watches the command channel for a command that never completes. Fed with
// the time and the channel's sent and completed counts; reports once per
// stuck episode, on the ninth check that finds the same command in flight
// for more than 1500 ms.
class CUsbStuckWatch
{
public:
    // True when this check makes the report; text then holds it.
    bool Check(uint64_t nowMs, uint32_t sent, uint32_t completed, std::string& text);

private:
    uint32_t m_nLastSent = 0;
    uint64_t m_nLastProgress = 0;
    uint32_t m_nStuck = 0;
};

// The card monitor: every 50 ms the stuck-channel check and a keep-alive
// command; skipped while the link is down; never lets a failure out.
class CMonitorThread : public QThread
{
protected:
    void run() override;

private:
    void UsbCheckStock();

    CUsbStuckWatch m_watch;
};
