/*
 * Talks to the laser over the card's UART. Single bytes are either sent and read at once through
 * fast commands, with a level handshake on newer cards, or queued into the marking stream.
 * RecvUartLimitTime gathers a reply line byte by byte, and QueryLaser combines a drained receiver,
 * a sent query and that line. Alarm checks read either a serial laser's status number or a fibre
 * alarm code from the card's inputs, and TQ_SystemIsAlarm picks between them by laser type. Serial
 * queries hold LockUart for the whole exchange, so the replies of two callers cannot interleave.
 */
#include "LaserSerial.h"

#include "engine/BufferedIO.h"
#include "engine/MarkLevels.h"
#include "engine/YLog.h"
#include "services/CardHelpers.h"
#include "services/ExportFrame.h"
#include "services/SystemPara.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

// Taken by laserSpiIsAlarm and TQ_GetSpiBackCurrent; the byte senders and receivers below do not
// lock it themselves.
std::mutex LockUart;

namespace {

constexpr uint16_t kCmdUartWrite = 114;
constexpr uint16_t kCmdUartAck = 115;
constexpr uint16_t kCmdUartRead = 116;
constexpr uint16_t kCmdRoutes = 117;
constexpr uint16_t kCmdInputs = 33;
constexpr uint32_t kStrobe = 0x100;
constexpr uint32_t kSerialWord = 0x71000000;
constexpr int kHandshakePolls = 100;
constexpr int kHandshakeSleepMs = 10;
constexpr int kReplyLimitMs = 2000;
constexpr uint32_t kCtrlRouteReset = 0x80000;

// Polls a command until its second reply word is (non-)zero as wanted;
// false after the poll limit.
bool PollReply(uint16_t code, uint32_t p2, bool wantNonZero, tagCMD* reply = nullptr)
{
    // With 100 polls 10 ms apart, a step gives up after about one second.
    for (int i = 0; i < kHandshakePolls; ++i) {
        tagCMD r{};
        g_Driver.SendFastCmd(code, 0, p2, &r);
        if ((r.p2 != 0) == wantNonZero) {
            if (reply)
                *reply = r;
            return true;
        }
        Sleep(kHandshakeSleepMs);
    }
    return false;
}

// Every failed handshake step leaves through this exception, so the byte senders and receivers
// never report a timeout by return value.
[[noreturn]] void HandshakeTimeout()
{
    throw MyException(true, TQ_ERR_TASK_TIMEOUT);
}

bool NewerCard()
{
    // Chooses the strobed handshake in UartCmdSend, UartBufSend and TQ_UartCmdRecvByte; older
    // cards use a single step.
    return g_Sys.bNewBoxCali != 0;
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads one byte if one is there; false when none was.
bool RecvByte(uint8_t& byte)
{
    unsigned int valid = 0;
    unsigned char b = 0;
    // A failing receive call counts as no byte, and byte is left unchanged.
    if (TQ_UartCmdRecvByte(&b, &valid) != 0)
        return false;
    byte = b;
    return valid != 0;
}

// Throws away stale bytes so that the next line read belongs to the query just sent; it also stops
// when the connection drops.
void DrainLaserReplies()
{
    uint8_t byte = 0;
    while (g_Driver_Conn && RecvByte(byte)) {
    }
}

// Sends a text query and waits for its line; false without a reply.
bool QueryLaser(const char* query, std::string& reply)
{
    DrainLaserReplies();
    const int length = static_cast<int>(std::strlen(query));
    if (TQ_UartCmdSendBytes(reinterpret_cast<const unsigned char*>(query), length) != 0)
        return false;
    // The reply must end in CR LF, which is stripped before it is returned.
    return RecvUartLimitTime(kReplyLimitMs, reply, "\r\n");
}

bool FibreAlarmCode(uint32_t code)
{
    // The caller passes bits 22 to 25 of the input word; only the listed codes count as an alarm.
    switch (code) {
    case 0: case 1: case 3: case 4: case 7: case 8: case 13:
        return true;
    default:
        return false;
    }
}

} // namespace

void UartCmdSend(uint8_t byte)
{
    // Older cards wait for the acknowledge word to read zero and then write the byte once. Newer
    // cards write the byte, set the strobe bit 0x100 and wait for the acknowledge to rise, then
    // clear the strobe and wait for it to fall.
    if (!NewerCard()) {
        if (!PollReply(kCmdUartAck, 0, false))
            HandshakeTimeout();
        g_Driver.SendFastCmd(kCmdUartWrite, 0, byte);
        return;
    }
    g_Driver.SendFastCmd(kCmdUartWrite, 0, byte);
    if (!PollReply(kCmdUartAck, 0, false))
        HandshakeTimeout();
    g_Driver.SendFastCmd(kCmdUartWrite, 0, byte | kStrobe);
    if (!PollReply(kCmdUartAck, 0, true)) {
        // The strobe is dropped before throwing, so the line is not left raised.
        g_Driver.SendFastCmd(kCmdUartWrite, 0, byte);
        HandshakeTimeout();
    }
    g_Driver.SendFastCmd(kCmdUartWrite, 0, byte);
    if (!PollReply(kCmdUartAck, 0, false))
        HandshakeTimeout();
}

void UartBufSend(uint8_t byte)
{
    if (!NewerCard()) {
        // The byte rides in the low eight bits of the stream word; for example, byte 0x41 gives
        // 0x71000041.
        PushMarkData(1, 0, kSerialWord | byte);
        PushMarkData(1, 1, 0x560F4240);
        PushMarkData(1, 0, 0x51608080);
        return;
    }
    // Mirrors the strobe sequence of UartCmdSend, but as waits queued in the marking stream.
    PushMarkData(1, 0, kSerialWord | byte);
    MarkBufWait("等待串口发送结束", false, 1000000);
    PushMarkData(1, 0, kSerialWord | kStrobe | byte);
    MarkBufWait("等待串口发送开始", false, 1000000);
    PushMarkData(1, 0, kSerialWord | byte);
    MarkBufWait("等待串口发送结束", false, 1000000);
}

bool isAllNum(const char* text, int length)
{
    // A length of zero counts as all digits.
    for (int i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

bool RecvUartLimitTime(int limitMs, std::string& out, const std::string& terminator)
{
    const int64_t start = NowMs();
    if (limitMs <= 0) {
        OutputDebugString("Over Time!");
        return false;
    }
    for (;;) {
        // A 10 ms sleep comes before each receive, so at most about 100 bytes arrive per second. A
        // 2000 ms limit therefore allows roughly 200 bytes.
        Sleep(10);
        uint8_t byte = 0;
        if (RecvByte(byte)) {
            out.push_back(static_cast<char>(byte));
            // The output must be longer than the terminator, so a bare CR LF keeps the wait going;
            // every successful reply is at least one character long.
            if (out.size() > terminator.size() &&
                out.compare(out.size() - terminator.size(), terminator.size(), terminator) == 0)
                break;
        }
        if (NowMs() - start >= limitMs || !g_Driver_Conn) {
            OutputDebugString("Over Time!");
            return false;
        }
    }
    OutputDebugString("Recv one :" + out);
    out.resize(out.size() - terminator.size());
    return true;
}

int laserSpiIsAlarm(uint32_t* alarm)
{
    std::lock_guard<std::mutex> lock(LockUart);
    *alarm = 2;
    std::string reply;
    if (!QueryLaser("QS\r\n", reply))
        return 0;
    if (!isAllNum(reply.data(), static_cast<int>(reply.size())))
        return 0;
    const long value = std::strtol(reply.c_str(), nullptr, 10);
    *alarm = (value & 0x8000) ? 1 : 0;
    OutputDebugString("get alarm msg");
    return 0;
}

int laserFiberIsAlarm(uint32_t* alarm)
{
    tagCMD reply{};
    g_Driver.SendFastCmd(kCmdInputs, 0, 0, &reply);
    if (FibreAlarmCode((reply.p1 >> 22) & 15))
        *alarm = 1;
    return 0;
}

extern "C" {

int TQ_UartCmdSendBytes(const unsigned char* data, int count)
{
    return ImmediateFrame("TQ_UartCmdSendBytes", [&] {
        // Each byte gets its own handshake, so a timeout partway through leaves the earlier bytes
        // already sent.
        for (int i = 0; i < count; ++i)
            UartCmdSend(data[i]);
    });
}

int TQ_UartCmdRecvByte(unsigned char* byte, unsigned int* valid)
{
    *valid = 0;
    return ImmediateFrame("TQ_UartCmdRecvByte", [&] {
        tagCMD reply{};
        if (!NewerCard()) {
            g_Driver.SendFastCmd(kCmdUartRead, 0, 0, &reply);
            *byte = static_cast<unsigned char>(reply.p1 & 0xFF);
            *valid = reply.p2 & 1;
            return;
        }
        // The read handshake waits for an idle reply, requests with 1 and waits for a nonzero
        // reply that carries the byte, then waits for idle again.
        if (!PollReply(kCmdUartRead, 0, false))
            HandshakeTimeout();
        if (!PollReply(kCmdUartRead, 1, true, &reply)) {
            // The request is withdrawn before throwing.
            g_Driver.SendFastCmd(kCmdUartRead, 0, 0);
            HandshakeTimeout();
        }
        *byte = static_cast<unsigned char>(reply.p1 & 0xFF);
        *valid = reply.p2 & 1;
        if (!PollReply(kCmdUartRead, 0, false))
            HandshakeTimeout();
    });
}

int TQ_SystemIsAlarm(unsigned int* alarm)
{
    *alarm = 0;
    return ImmediateFrame("TQ_SystemIsAlarm", [&] {
        // Type 3 is a serial laser and type 2 a fibre laser; any other type leaves the value at 0.
        if (g_Sys.LASER_TYPE == 3)
            laserSpiIsAlarm(alarm);
        else if (g_Sys.LASER_TYPE == 2)
            laserFiberIsAlarm(alarm);
    });
}

int TQ_GetSpiBackCurrent(int* current)
{
    *current = -1;
    // The current stays at -1 when there is no reply, and the function still returns 0. A reply
    // without a comma returns 29. Otherwise the number after the first comma is used, so "1,250"
    // gives 250.
    return ImmediateFrame("TQ_GetSpiBackCurrent", [&]() -> int {
        std::lock_guard<std::mutex> lock(LockUart);
        std::string reply;
        if (!QueryLaser("QI\r\n", reply))
            return 0;
        const size_t comma = reply.find(',');
        if (comma == std::string::npos) {
            OutputDebugString("no ,");
            return 29;
        }
        *current = std::atoi(reply.c_str() + comma + 1);
        OutputDebugString("get current msg");
        return 0;
    });
}

int TQ_GetRouteStates(unsigned long long* states)
{
    return ImmediateFrame("TQ_GetRouteStates", [&] {
        tagCMD reply{};
        g_Driver.SendFastCmd(kCmdRoutes, 0, 0, &reply);
        *states = static_cast<unsigned long long>(reply.p2) << 32 | reply.p1;
    });
}

int TQ_EndResetRoute(void)
{
    return ImmediateFrame("TQ_EndResetRoute", [] {
        logInfo.text("TQ_EndResetRoute", YLog::Info, "");
        g_Driver.SendFastCmd(82, 0, kCtrlRouteReset);
    });
}

} // extern "C"
