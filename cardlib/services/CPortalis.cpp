/*
 * Wraps the card's USB driver library. Bind loads libPortalis.so once and resolves nine entry
 * points, and LockAndOpenDriver claims a device number for this process and opens it. The public
 * methods then move commands and 512-byte blocks over four channels. Command traffic is serialised
 * by LockCmd and buffer sends by LockBuf; open, close and card counting take both. Each command
 * waits for its channel, carries a rolling sequence number, and must come back with the same code.
 * Any driver failure goes through ReturnV, which clears g_Driver_Conn and throws, so later calls
 * fail in RequireConnection until the flag is set again.
 */
#include "CPortalis.h"

#include "engine/YLog.h"
#include "services/AfxMessage.h"
#include "services/CardHelpers.h"
#include "services/LibPaths.h"
#include "services/MyException.h"
#include "services/SystemPara.h"

#include <QLibrary>
#include <QString>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

std::atomic<bool> g_Driver_Conn{false};
CPortalis g_Driver;

namespace {

constexpr unsigned kChannelBulkOut = 1;
constexpr unsigned kChannelCommand = 2;
constexpr unsigned kChannelReply = 3;
constexpr unsigned kChannelBulkIn = 4;
constexpr int kBlock = 512;

// Devices opened by this process; one device is never opened twice.
std::mutex LockPidSet;
// This set is shared by every CPortalis of the process and guarded by LockPidSet.
std::set<uint16_t> g_lockedDevices;

// Guards the completed-command count: it moves however the exchange ends.
struct CompletedCounter {
    std::atomic<uint32_t>& count;
    // Because the count moves in the destructor, sent and done are equal whenever no command is in
    // progress, and CUsbStuckWatch relies on that.
    ~CompletedCounter() { ++count; }
};

} // namespace

CPortalis::CPortalis() = default;

CPortalis::~CPortalis()
{
    if (m_library && m_library->isLoaded())
        m_library->unload();
}

bool CPortalis::Bind()
{
    std::lock_guard<std::mutex> lock(m_bindLock);
    // After a success Bind returns at once. After a failure it tries again on the next call and
    // shows the message again.
    if (m_bBound)
        return true;
    auto library = std::make_unique<QLibrary>(
        QString::fromStdString(GetDllFileFullName("libPortalis.so")));
    if (library->load()) {
        m_pOpenDriver = reinterpret_cast<FnOpen>(library->resolve("TQ_OpenDriver"));
        m_pGetCardsNo = reinterpret_cast<FnCardsNo>(library->resolve("TQ_GetCardsNo"));
        m_pCloseDriver = reinterpret_cast<FnClose>(library->resolve("TQ_CloseDriver"));
        m_pCmdSend = reinterpret_cast<FnCmdSend>(library->resolve("TQ_CmdSend"));
        m_pCmdRecv = reinterpret_cast<FnCmdRecv>(library->resolve("TQ_CmdRecv"));
        m_pBufSend = reinterpret_cast<FnBufSend>(library->resolve("TQ_BufSend"));
        m_pBufRecv = reinterpret_cast<FnBufRecv>(library->resolve("TQ_BufRecv"));
        m_pDeviceIoControl =
            reinterpret_cast<FnIoControl>(library->resolve("TQ_DeviceIoControl"));
        m_pSendComCmd = reinterpret_cast<FnComCmd>(library->resolve("TQ_SendComCmd"));
        // All nine entry points must resolve; a single missing one fails the whole bind.
        m_bBound = m_pOpenDriver && m_pGetCardsNo && m_pCloseDriver && m_pCmdSend &&
                   m_pCmdRecv && m_pBufSend && m_pBufRecv && m_pDeviceIoControl &&
                   m_pSendComCmd;
    }
    if (!m_bBound) {
        // Nothing unresolved may ever be called: keep the whole set empty.
        m_pOpenDriver = nullptr;
        m_pGetCardsNo = nullptr;
        m_pCloseDriver = nullptr;
        m_pCmdSend = nullptr;
        m_pCmdRecv = nullptr;
        m_pBufSend = nullptr;
        m_pBufRecv = nullptr;
        m_pDeviceIoControl = nullptr;
        m_pSendComCmd = nullptr;
        if (library->isLoaded())
            library->unload();
        logErr.w("GetDllFunctionEntry", YLog::Error, "%s",
                 library->errorString().toUtf8().constData());
        AfxMessageBox("初始化Portalis.dll失败!\r\n");
        return false;
    }
    // The library is kept for the object's lifetime, so the resolved pointers stay valid until the
    // destructor unloads it.
    m_library = std::move(library);
    return true;
}

bool CPortalis::LockPID(uint16_t device)
{
    std::lock_guard<std::mutex> lock(LockPidSet);
    // A device already open in this process is refused with 1 before the driver is touched.
    if (!g_lockedDevices.insert(device).second)
        return false;
    m_nLockedDevice = device;
    return true;
}

void CPortalis::RemoveLockPID()
{
    std::lock_guard<std::mutex> lock(LockPidSet);
    if (m_nLockedDevice >= 0)
        g_lockedDevices.erase(static_cast<uint16_t>(m_nLockedDevice));
    m_nLockedDevice = -1;
}

int CPortalis::LockAndOpenDriver(uint16_t device)
{
    if (!Bind())
        return 1;
    if (!LockPID(device))
        return 1;
    // The command lock is taken before the buffer lock here, as in LockAndCloseDriver and
    // GetCardsNo. That shared order keeps these calls from deadlocking each other.
    std::lock_guard<std::mutex> cmd(LockCmd);
    std::lock_guard<std::mutex> buf(LockBuf);
    return OpenPortalis(device);
}

int CPortalis::OpenPortalis(uint16_t device)
{
    OutputDebugString("m_pOpenDriver");
    if (m_pOpenDriver(device) != 0)
        return 1;
    OutputDebugString("m_pOpenDriver ok");
    // The sequence and the echo count restart with each open, and numbering is switched on from
    // here.
    m_nSequence = 0;
    m_nEchoMatch = 0;
    m_bNumbered = true;
    // Stale replies and bulk-in data are drained before the first command, and command 82 must
    // then come back with its code for the open to succeed.
    if (ClearUSB() == 0) {
        OutputDebugString("ClearUSB ok");
        tagCMD reply{};
        if (SendCtrlCmd(82, 0, 16384, &reply) == 0)
            return 0;
    }
    OutputDebugString("ClearUSB err");
    return 1;
}

int CPortalis::LockAndCloseDriver()
{
    std::lock_guard<std::mutex> cmd(LockCmd);
    std::lock_guard<std::mutex> buf(LockBuf);
    // The flag is cleared under both locks, so a command waiting for a lock throws in
    // RequireConnection instead of reaching a closing driver.
    g_Driver_Conn = false;
    if (m_bBound)
        m_pCloseDriver();
    RemoveLockPID();
    return 0;
}

int CPortalis::GetCardsNo(uint16_t* a, uint16_t* b, int magic)
{
    if (!Bind())
        return 1;
    std::lock_guard<std::mutex> cmd(LockCmd);
    std::lock_guard<std::mutex> buf(LockBuf);
    // There is no connection check, so cards can be counted before any device is open.
    return m_pGetCardsNo(a, b, magic);
}

void CPortalis::RequireConnection() const
{
    if (!g_Driver_Conn)
        throw MyException(false, 1);
}

bool CPortalis::SendFastCmd(uint16_t code, uint32_t p1, uint32_t p2, tagCMD* reply)
{
    std::lock_guard<std::mutex> lock(LockCmd);
    RequireConnection();
    tagCMD scratch{};
    // A caller may pass no reply; the scratch record then receives it.
    return ReturnV(SendCtrlCmd(code, p1, p2, reply ? reply : &scratch));
}

tagCMD CPortalis::Exchange(uint16_t code, uint32_t p1, uint32_t p2)
{
    tagCMD reply{};
    // A failure throws from SendFastCmd, so a returned reply always carries the numbered code that
    // was sent.
    SendFastCmd(code, p1, p2, &reply);
    return reply;
}

bool CPortalis::SendBuffData(const void* data, int length)
{
    std::lock_guard<std::mutex> lock(LockBuf);
    RequireConnection();
    return ReturnV(SendBufDrive(data, length));
}

bool CPortalis::ReadFlash(uint16_t code, uint32_t p1, uint32_t p2, void* buffer, int length)
{
    std::lock_guard<std::mutex> lock(LockCmd);
    RequireConnection();
    return ReturnV(ReadFlashDrive(code, p1, p2, buffer, length));
}

bool CPortalis::ReadFlashStream(uint16_t code, uint32_t p1, uint32_t p2, uint64_t length,
                                int sliceBytes,
                                const std::function<void(const uint8_t*, int)>& sink)
{
    std::lock_guard<std::mutex> lock(LockCmd);
    RequireConnection();
    std::vector<uint8_t> slice(static_cast<size_t>(sliceBytes));
    uint64_t done = 0;
    while (done < length) {
        // The last slice may be shorter: a length of 1536 with slices of 1024 reads 1024, then
        // 512.
        const int bytes = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(sliceBytes), length - done));
        // Only the first slice sends the command. Later slices pass code 0 and read the following
        // bulk-in blocks of the same transfer.
        ReturnV(ReadFlashDrive(done == 0 ? code : 0, p1, p2, slice.data(), bytes));
        // The sink gets each slice before the buffer is reused for the next one.
        sink(slice.data(), bytes);
        done += static_cast<uint64_t>(bytes);
    }
    return true;
}

bool CPortalis::SendComCmd(uint8_t command, const void* data, int length, void* reply,
                           int replySize)
{
    std::lock_guard<std::mutex> lock(LockCmd);
    RequireConnection();
    return ReturnV(m_pSendComCmd(0, command, data, length, reply, replySize));
}

bool CPortalis::ReturnV(int result)
{
    if (result == 0)
        return true;
    g_Driver_Conn = false;
    LogBoth("ReturnV", "Card is not connected");
    // ReturnV throws after clearing the connection flag, so its bool result is only ever true.
    throw MyException(false, 1);
}

void CPortalis::GetCounts(uint32_t counts[4]) const
{
    counts[0] = m_nSent;
    counts[1] = m_nDone;
    counts[2] = 0;
    counts[3] = 0;
}

uint16_t CPortalis::NumberCode(uint16_t code)
{
    if (!m_bNumbered)
        return code;
    const uint16_t numbered =
        static_cast<uint16_t>(((code & 0x1FF) + (static_cast<unsigned>(m_nSequence) << 12)) & 0xFFFF);
    ++m_nSequence;
    return numbered;
}

bool CPortalis::Ready(unsigned channel)
{
    unsigned char ready = 0;
    unsigned returned = 0;
    // The control call's own result is not checked. The byte reads as busy unless the driver wrote
    // a nonzero value into it.
    m_pDeviceIoControl(channel, nullptr, 0, &ready, 1, &returned);
    return ready != 0;
}

int CPortalis::WaitReady(unsigned channel)
{
    // Poll at full rate while the channel answers ready: the command rate
    // matters. Only a poll that found it busy is followed by a short sleep,
    // and a channel that never becomes ready counts as a driver failure.
    if (Ready(channel))
        return 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyTimeoutMs);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        // Readiness is checked once more after each sleep before the deadline test, so a channel
        // that turns ready right at the deadline still passes.
        if (Ready(channel))
            return 0;
        if (std::chrono::steady_clock::now() > deadline)
            return 1;
    }
}

int CPortalis::SendCtrlCmd(uint16_t code, uint32_t p1, uint32_t p2, tagCMD* reply)
{
    ++m_nSent;
    CompletedCounter done{m_nDone};
    const tagCMD command{NumberCode(code), p1, p2};
    // The timeout is read once, so send and receive use the same value even if the setting changes
    // meanwhile.
    const int timeout = g_Sys.nCmdTimeout;
    if (WaitReady(kChannelCommand) != 0 || m_pCmdSend(&command, timeout) != 0)
        return 1;
    if (WaitReady(kChannelReply) != 0 || m_pCmdRecv(reply, timeout) != 0)
        return 1;
    // A reply with another code answers some other command. It is logged and treated as a failure,
    // which callers turn into a lost connection.
    if (reply->code != command.code) {
        const std::string text =
            std_string_format("USB Return err: code %x %x ", command.code, reply->code);
        OutputDebugString(text);
        logErr.text("SendCtrlCmd", YLog::Error, text);
        return 1;
    }
    ++m_nEchoMatch;
    return 0;
}

int CPortalis::SendBufDrive(const void* data, int length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int block = 0; block < length / kBlock; ++block) {
        if (WaitReady(kChannelBulkOut) != 0)
            return 1;
        if (m_pBufSend(bytes + block * kBlock, kBlock) != 0)
            return 1;
    }
    return 0;
}

int CPortalis::ReadFlashDrive(uint16_t code, uint32_t p1, uint32_t p2, void* buffer, int length)
{
    // Code 0 sends no command and only reads more blocks of a transfer already started.
    if (code != 0) {
        const tagCMD command{NumberCode(code), p1, p2};
        if (WaitReady(kChannelCommand) != 0 || m_pCmdSend(&command, g_Sys.nCmdTimeout) != 0)
            return 1;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (int block = 0; block < length / kBlock; ++block) {
        if (WaitReady(kChannelBulkIn) != 0)
            return 1;
        if (m_pBufRecv(bytes + block * kBlock, kBlock) != 0)
            return 1;
    }
    return 0;
}

int CPortalis::ClearUSB()
{
    OutputDebugString("ClearUSB");
    unsigned char scratch[kBlock];
    // Each of the 100 rounds drains at most one reply and one bulk block, and only those whose
    // channel reports ready.
    for (int round = 0; round < 100; ++round) {
        if (Ready(kChannelReply)) {
            logErr.text("ClearUSB", YLog::Error, "清除一次读缓冲区!!! ");
            if (m_pCmdRecv(scratch, g_Sys.nCmdTimeout) != 0)
                return 1;
        }
        if (Ready(kChannelBulkIn)) {
            logErr.text("ClearUSB", YLog::Error, "清除一次读缓冲区!!! ");
            if (m_pBufRecv(scratch, kBlock) != 0)
                return 1;
        }
    }
    return 0;
}

// This C entry point copies the four counts for other modules; counts 2 and 3 are always 0, and
// counts must have room for four values.
extern "C" int TQ_GetCounts(unsigned int* counts)
{
    uint32_t values[4];
    g_Driver.GetCounts(values);
    for (int i = 0; i < 4; ++i)
        counts[i] = values[i];
    return 0;
}
