/*
 * Moves a task's 2048-byte packs from a ring to the card, or into OffLineFile.tmp for an off-line
 * task, and ends the transfer with the card's end report. A task runs ResetForTask and
 * StartThread, then WriteFifo and SendRing as packs are made, then StopThreadWait, or Abandon when
 * the link is gone. Each pack counts as four pages in m_nPagesSent and in g_cardSpace.nDataLevel.
 * The card must confirm that page count before the end-of-data command goes out. m_time sums the
 * busy periods between the ring filling and draining.
 */
#include "CFifoData.h"

#include "engine/CardSpace.h"
#include "engine/LaserGroup.h"
#include "engine/MarkTask.h"
#include "engine/YLog.h"
#include "services/AfxMessage.h"
#include "services/BusyState.h"
#include "services/CPortalis.h"
#include "services/CardHelpers.h"
#include "services/CardInfo.h"
#include "services/CardStatus.h"
#include "services/LibPaths.h"
#include "services/MessageTable.h"
#include "services/MyException.h"
#include "services/SystemPara.h"

#include <algorithm>
#include <chrono>
#include <cstring>

STransferTime g_MarkTimeRecord;
CFifoData g_fifo;

namespace {

constexpr uint32_t kCtrlStop = 4;
constexpr uint32_t kCtrlEndOfData = 8;
constexpr uint32_t kCtrlStartExecution = 0x40000;
constexpr uint32_t kEndResultUnknown = 512;
constexpr uint32_t kEndResultOffLine = 256;
// While the card has no room the sender polls every millisecond and asks
// for the card's status every this many polls.
constexpr int kStatusEveryPolls = 20;

uint32_t Tick()
{
    // Durations from these ticks are taken by unsigned subtraction, which stays right across one
    // wrap of the 32-bit value.
    return static_cast<uint32_t>(GetTickCount());
}

std::string OffLineFilePath()
{
    return GetExePath() + "OffLineFile.tmp";
}

} // namespace

void STransferTime::Restart(uint32_t now)
{
    rec = SMarkTimeRecord{};
    rec.nLastSend = now;
    nTaskStart = now;
    nBusyTotal = 0;
    nBusyCount = 0;
}

void STransferTime::CloseBusy(uint32_t now)
{
    // Example: nLastSend 4294967290 and now 6 give a busy span of 12.
    nBusyTotal += now - rec.nLastSend;
    ++nBusyCount;
    rec.nLastSend = now;
}

CFifoData::CFifoData() = default;

CFifoData::~CFifoData()
{
    CloseFile();
}

void CFifoData::ResetForTask()
{
    // A card space without a positive ring size gets the fallback size 2045.
    m_ring.SetSize(g_cardSpace.nRingSize > 0 ? g_cardSpace.nRingSize : 2045);
    m_nPagesSent = 0;
    m_nPagesAtLog = 0;
    m_nStartRequest = 0;
    m_nStartSent = 0;
    m_bSame = true;
    // The ring starts marked empty, so the first FifoHaveData that finds a pack opens a busy
    // period.
    m_nRingEmpty = 1;
    m_bRingFullLogged = false;
    m_bWriteErrorLogged = false;
    const uint32_t now = Tick();
    m_time.Restart(now);
    g_MarkTimeRecord.Restart(now);
    g_cardSpace.ResetForTask(now);
}

void CFifoData::StartThread(int bRelease)
{
    m_nStop = 0;
    m_bStopAsked = false;
    m_nEndResult = 0;
    m_bRelease = bRelease;
    m_bRunning = true;
    // Whether the task is off-line is fixed here for the whole task.
    m_bOffLine = g_nTypeLast == MARK_OFFLINE;
    m_nFileError = 0;
    // StopThreadWait switches it back with RedSwitch(0).
    RedSwitch(1);
    BufferStart();
}

void CFifoData::BufferStart()
{
    if (!m_bOffLine) {
        g_Driver.SendFastCmd(83, 1, 0);
        return;
    }
    CloseFile();
    // "wb" truncates any file left from an earlier task.
    m_pFile = std::fopen(OffLineFilePath().c_str(), "wb");
    if (m_pFile)
        return;
    logErr.text("BufferStart", YLog::Error, "Can't create download file!");
    // An old file would be downloaded as if it held this task: it goes.
    std::remove(OffLineFilePath().c_str());
    m_nFileError = TQ_ERR_OFFLINE_FILE;
    ReportCode("BufferStart", TQ_ERR_OFFLINE_FILE);
}

void CFifoData::CloseFile()
{
    if (!m_pFile)
        return;
    // The last packs are still in the stream's buffer: a disk that refuses
    // them leaves a short file, which must not be downloaded as the task.
    const bool written = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    if (!written && m_nFileError == 0) {
        m_nFileError = TQ_ERR_OFFLINE_FILE;
        LogBoth("CloseFile", "OffLineFile.tmp write failed");
    }
}

int CFifoData::WriteFifo(const uint8_t* pack)
{
    int result = 0;
    // A full ring is discarded whole and 5 is returned. This is logged once per task, since
    // ResetForTask clears the flag.
    if (m_ring.IsFull()) {
        if (!m_bRingFullLogged) {
            m_bRingFullLogged = true;
            LogBoth("WriteFifo", std_string_format("transfer ring full, %d packs discarded", m_ring.Count()));
        }
        m_ring.Clear();
        result = 5;
    }
    m_ring.Write(pack);
    return result;
}

bool CFifoData::FifoHaveData()
{
    const uint32_t now = Tick();
    // A busy period closes only on the change from data to empty, and a new one starts only on the
    // change from empty to data.
    if (m_ring.IsEmpty()) {
        if (!m_nRingEmpty) {
            m_nRingEmpty = 1;
            m_time.CloseBusy(now);
        }
        return false;
    }
    if (m_nRingEmpty) {
        m_nRingEmpty = 0;
        m_time.rec.UpdateSendTimeStart(now);
    }
    return true;
}

void CFifoData::SendRing()
{
    int polls = 0;
    while (FifoHaveData()) {
        // On a stop or a lost link the packs left stay in the ring.
        if (Stopped() || !g_Driver_Conn)
            return;
        if (DownLoadOnePackIfCardNotFull()) {
            // The poll count restarts after each pack, so the card's status is read only after 20
            // polls in a row without room.
            polls = 0;
            continue;
        }
        // The card makes room as it marks: as long as the job, so no time limit.
        Sleep(1);
        if (g_Sys.bPrintTime == 1)
            g_dbSleepLen += 1;
        if (++polls % kStatusEveryPolls == 0)
            CheckCardWhileFull();
    }
}

void CFifoData::CheckCardWhileFull()
{
    const SCardInfo info = GetCardBusyInfo();
    // Only a valid answer that shows an error ends the wait. It ends as marking error 2, with the
    // card's text or a fallback text.
    if (!info.valid || !info.InError())
        return;
    std::string text;
    GetErrorString(info, text);
    SetMarkErrorAndThrow(2, text.empty() ? std::string("card error while waiting for room") : text);
}

bool CFifoData::DownLoadOnePackIfCardNotFull()
{
    if (!m_bOffLine) {
        // On-line, a full card leaves the pack in the ring.
        if (g_cardSpace.Full())
            return false;
        m_ring.Read(m_pack);
        g_Driver.SendBuffData(m_pack, kPackBytes);
    } else {
        // Without a file the packs still drain, so the task ends normally.
        m_ring.Read(m_pack);
        if (m_pFile && std::fwrite(m_pack, 1, kPackBytes, m_pFile) != kPackBytes && !m_bWriteErrorLogged) {
            m_bWriteErrorLogged = true;
            m_nFileError = TQ_ERR_OFFLINE_FILE;
            LogBoth("DownLoadOnePackIfCardNotFull", "OffLineFile.tmp write failed");
        }
    }
    // The pack index is pages / 4: the third pack is compared at index 2, then the page count goes
    // from 8 to 12.
    CheckBufDataSame(m_nPagesSent / 4);
    m_nPagesSent += 4;
    g_cardSpace.nDataLevel += 4;
    // Once a start is requested, command 82 with the start flag goes out after the next pack sent,
    // and only once per task.
    if (m_nStartRequest == 1 && m_nStartSent == 0) {
        m_nStartSent = 1;
        g_Driver.SendFastCmd(82, 0, kCtrlStartExecution);
    }
    return true;
}

void CFifoData::CheckBufDataSame(uint32_t index)
{
    // Only the first kKeptPacks packs are compared; later ones leave m_bSame as it is.
    if (index >= static_cast<uint32_t>(kKeptPacks))
        return;
    if (index >= m_nKept) {
        // Nothing kept there from an earlier task.
        m_nKept = index + 1;
        if (m_kept.size() < static_cast<size_t>(m_nKept) * kPackBytes)
            m_kept.resize(std::min<size_t>(static_cast<size_t>(kKeptPacks), 2u * m_nKept) * kPackBytes);
        m_bSame = false;
    }
    uint8_t* slot = m_kept.data() + static_cast<size_t>(index) * kPackBytes;
    // A differing pack clears m_bSame and replaces the kept copy. m_bSame stays true only when
    // every compared pack matches the one kept at the same index.
    if (std::memcmp(slot, m_pack, kPackBytes) != 0) {
        m_bSame = false;
        std::memcpy(slot, m_pack, kPackBytes);
    }
}

void CFifoData::MarkSureRecvPackEqueSent()
{
    // The card confirms what it has; this is the one wait of the end that
    // does not depend on the job's length, so it is bounded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRecvConfirmMs);
    // A lost link ends the loop at once, without a log.
    while (g_Driver_Conn) {
        bool compare = true;
        if (g_Sys.nCardKind == 0) {
            uint8_t reply[4] = {};
            // For card kind 0 this command must report bit 0 of byte 1 set before the pages are
            // compared; a failed command still compares.
            if (g_Driver.SendComCmd(223, nullptr, 0, reply, 4) && !(reply[1] & 1))
                compare = false;
        }
        if (compare) {
            tagCMD reply{};
            g_Driver.SendFastCmd(86, 0, 0, &reply);
            OutputDebugString(std_string_format("Send %x -- Recv %x", m_nPagesSent, reply.p2 & 0xFF));
            // Only the low byte of the page count is compared: after 260 pages the card must
            // report 0x04, with bit 0 of p1 clear.
            if ((reply.p2 & 0xFF) == (m_nPagesSent & 0xFF) && !(reply.p1 & 1))
                return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            LogBoth("MarkSureRecvPackEqueSent",
                    std_string_format("card did not confirm all pages (sent %u)", m_nPagesSent));
            return;
        }
        Sleep(1);
    }
}

uint32_t CFifoData::TellCardNoDataIn_Wait()
{
    g_Driver.SendFastCmd(82, 0, kCtrlEndOfData);
    // The card runs what it holds: as long as the job, so no time limit;
    // the wait ends with the card idle, a lost link, a card error, or a
    // bounded grace after a stop was asked.
    bool graceStarted = false;
    std::chrono::steady_clock::time_point graceEnd;
    for (;;) {
        tagCMD reply{};
        try {
            g_Driver.SendFastCmd(85, 0, 0, &reply);
        } catch (const MyException&) {
            // A failed status query ends the wait with the unknown result 512 instead of throwing.
            return kEndResultUnknown;
        }
        // Low three bits of p1 clear means the card is done; p2 is the end result.
        if ((reply.p1 & 7) == 0)
            return reply.p2;
        const SCardInfo info = SCardInfo::Decode(reply.p1, reply.p2, g_Sys.bCmdWithNum != 0);
        if (info.InError()) {
            std::string text;
            GetErrorString(info, text);
            LogBoth("TellCardNoDataIn_Wait", "card error at the end of the task: " + text);
            return reply.p2;
        }
        if (m_bStopAsked) {
            const auto now = std::chrono::steady_clock::now();
            // The grace runs from the first poll that sees the stop, not from the request.
            // Example: stop seen at t with the card still busy ends the wait at the first poll
            // after t + 3000 ms.
            if (!graceStarted) {
                graceStarted = true;
                graceEnd = now + std::chrono::milliseconds(kStopGraceMs);
            } else if (now > graceEnd) {
                LogBoth("TellCardNoDataIn_Wait", "card still running after the stop");
                return reply.p2;
            }
        }
        Sleep(1);
    }
}

void CFifoData::BufferEnd()
{
    if (m_bOffLine) {
        CloseFile();
        // An off-line task gets 256 as its end result without talking to the card.
        m_nEndResult = kEndResultOffLine;
        return;
    }
    MarkSureRecvPackEqueSent();
    m_nEndResult = TellCardNoDataIn_Wait();
}

void CFifoData::StopThreadWait()
{
    m_nStop = 1;
    try {
        // Any exception from the end gives the unknown result 512, and the cleanup below runs
        // anyway.
        BufferEnd();
    } catch (const MyException& e) {
        e.Show();
        m_nEndResult = kEndResultUnknown;
    } catch (const std::exception& e) {
        LogBoth("StopThreadWait", e.what());
        m_nEndResult = kEndResultUnknown;
    }
    // A no-op when BufferEnd closed the file already.
    CloseFile();
    try {
        RedSwitch(0);
    } catch (const std::exception&) {
        // The pointer stays as it is when the link is gone.
    }
    // The release flag is used once and cleared.
    if (m_bRelease)
        ReleaseSystem2Idle();
    m_bRelease = 0;
    m_bRunning = false;
}

void CFifoData::Abandon()
{
    // Only a running task is abandoned; a second call does nothing.
    if (!m_bRunning)
        return;
    m_nStop = 1;
    CloseFile();
    // The ring is emptied because nothing will send it now.
    m_ring.Clear();
    m_nEndResult = kEndResultUnknown;
    LogBoth("Abandon", "card link lost: the marking task ends without its end report");
    if (m_bRelease)
        ReleaseSystem2Idle();
    m_bRelease = 0;
    m_bRunning = false;
}

void CFifoData::RequestStop()
{
    m_nStop = 1;
    // m_nStop makes SendRing return; m_bStopAsked starts the bounded grace in
    // TellCardNoDataIn_Wait.
    m_bStopAsked = true;
}
