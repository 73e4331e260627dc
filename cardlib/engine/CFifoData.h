#pragma once

#include "engine/SFifoData.h"
#include "services/TimeRecord.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// Send timing of a task's packs, with the busy periods of the transfer.
struct STransferTime {
    SMarkTimeRecord rec;
    uint32_t nTaskStart = 0;
    uint32_t nBusyTotal = 0;
    uint32_t nBusyCount = 0;

    void Restart(uint32_t now);
    // Ends a busy period at now.
    void CloseBusy(uint32_t now);
};

// The library's own send-time record.
extern STransferTime g_MarkTimeRecord;

// The transfer of a task's packs: from the ring to the card while it has
// room (or into the off-line file for an off-line task), the end of the
// transfer and the card's end report. It runs in the marking call's thread;
// only the stop request comes from other threads.
class CFifoData
{
public:
    static constexpr int kKeptPacks = 10000;
    static constexpr int kPackBytes = 2048;
    // Longest wait for the card to confirm every page of a task.
    static constexpr int kRecvConfirmMs = 3000;
    // After a stop was asked, how long the end waits for the card to go idle.
    static constexpr int kStopGraceMs = 3000;

    CFifoData();
    ~CFifoData();
    CFifoData(const CFifoData&) = delete;
    CFifoData& operator=(const CFifoData&) = delete;

    // The per-task reset of the counters and flags (the stop flag excepted).
    void ResetForTask();
    // Starts the transfer of a task; with bRelease its end releases the busy state.
    void StartThread(int bRelease);
    void BufferStart();
    // Puts a pack into the ring. A full ring here means nothing can drain
    // it (the link is gone or the transfer stopped): it is emptied and
    // reported, never waited on.
    int WriteFifo(const uint8_t* pack);
    // Sends from the ring while the card has room; while it has none the
    // call waits (1 ms polls) until it has, the transfer stops, the link is
    // lost or the card reports an error (a marking error).
    void SendRing();
    bool FifoHaveData();
    // True when a pack went out.
    bool DownLoadOnePackIfCardNotFull();
    void CheckBufDataSame(uint32_t index);
    void MarkSureRecvPackEqueSent();
    void BufferEnd();
    // Ends the transfer: stop flag, end of data and the card's end report,
    // red pointer back, busy state released. Never throws.
    void StopThreadWait();
    uint32_t TellCardNoDataIn_Wait();
    // Ends a task whose link is gone without talking to the card.
    void Abandon();

    // Asks a running transfer to stop (any thread).
    void RequestStop();
    bool Stopped() const { return m_nStop.load(std::memory_order_relaxed) != 0; }
    bool Running() const { return m_bRunning; }
    // 8 when the off-line file could not be created for the current task.
    int FileError() const { return m_nFileError; }
    const SFifoData& Ring() const { return m_ring; }

    uint32_t m_nPagesSent = 0;
    uint32_t m_nPagesAtLog = 0;
    bool m_bSame = true;
    uint32_t m_nStartRequest = 0;
    uint32_t m_nStartSent = 0;
    uint32_t m_nRingEmpty = 1;
    STransferTime m_time;
    uint32_t m_nEndResult = 0;

private:
    void CloseFile();
    void CheckCardWhileFull();

    SFifoData m_ring;
    std::FILE* m_pFile = nullptr;
    int m_nFileError = 0;
    bool m_bWriteErrorLogged = false;
    bool m_bRingFullLogged = false;
    std::vector<std::unique_ptr<uint8_t[]>> m_kept;
    uint8_t m_pack[kPackBytes] = {};
    std::atomic<uint32_t> m_nStop{0};
    std::atomic<bool> m_bStopAsked{false};
    std::atomic<bool> m_bRunning{false};
    int m_bRelease = 0;
    bool m_bOffLine = false;
};

extern CFifoData g_fifo;
