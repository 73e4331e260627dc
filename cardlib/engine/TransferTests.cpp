/*
 * Diagnostics built on the card link. The speed test runs a marking flow whose producer pushes
 * fixed packs, then times single immediate commands. The beam-split test steps a path's scanner to
 * its target, raises output 30 and polls state bits for the planning, feedback and completion
 * times. The initial-buffer check runs an off-line flow and compares its first ring slot with
 * flash. The exported calls wrap their card access in ImmediateFrame.
 */
#include "TransferTests.h"

#include "engine/CFifoData.h"
#include "engine/MarkTask.h"
#include "engine/YLog.h"
#include "motion/AxisInterface.h"
#include "services/CBrokenBlock.h"
#include "services/CardHelpers.h"
#include "services/CardTask.h"
#include "services/ExportFrame.h"
#include "services/FlashMap.h"
#include "services/SystemPara.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Bit 30 of the output word.
constexpr uint32_t kOutput30 = 0x40000000;
// Limit for all polls of one switch test, counted from the same start, so the three polls share
// it.
constexpr int kVknPollMs = 1000;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Polls the beam-split card's state until the bit is set or the limit
// (counted from t0) passes; the time of the poll that saw it, or -1.
double PollVknBit(int bit, Clock::time_point t0, double* lastClearOf = nullptr, int clearBit = -1)
{
    // Each pass sends one state query and tests bits of reply.p1; there is no pause between
    // queries.
    while (MsSince(t0) < kVknPollMs) {
        tagCMD reply{};
        g_Driver.SendFastCmd(FAST_VKN_GET_STATE, 0, 0, &reply);
        const double now = MsSince(t0);
        // Records the latest poll at which clearBit was still clear, which gives the upper end of
        // the feedback range.
        if (lastClearOf && clearBit >= 0 && !((reply.p1 >> clearBit) & 1))
            *lastClearOf = now;
        if ((reply.p1 >> bit) & 1)
            return now;
    }
    return -1.0;
}

} // namespace

void JustPushData()
{
    // Every pack is zero except its first word.
    uint8_t pack[2048] = {};
    const uint32_t first = 0x51100001;
    std::memcpy(pack, &first, 4);
    // Stops early when the task is halted or the link drops.
    for (int i = 0; i < kSpeedTestPacks && !MarkHalted(); ++i) {
        g_fifo.WriteFifo(pack);
        if (!g_Driver_Conn)
            break;
        g_fifo.SendRing();
    }
}

int TestSpeed()
{
    const auto start = Clock::now();
    RunMarkFlow(MARK_LASER, JustPushData, false, 0, false, true);
    // The floor of 1e-6 s keeps the speed division finite.
    const double seconds = std::max(MsSince(start) / 1000.0, 1e-6);
    // 50000 packs of 2048 bytes give 102400000 bytes, or about 97.7 MB.
    const double megabytes = kSpeedTestPacks * 2048.0 / 1048576.0;
    std::string text = std_string_format("缓冲数据大小：%.1f MB   \t用时：%.1f s  速度:  %.1f MB/s \n", megabytes,
                                         seconds, megabytes / seconds);

    double longest = 0.0;
    // Any measured command under 1110 ms replaces this start value.
    double shortest = 1110.0;
    const auto commandsStart = Clock::now();
    int sent = 0;
    // sent counts only commands issued while the link was up, so the averages use the real count.
    for (; sent < kSpeedTestCommands && g_Driver_Conn; ++sent) {
        const auto t = Clock::now();
        g_Driver.SendFastCmd(81, 0, 0);
        const double ms = MsSince(t);
        longest = std::max(longest, ms);
        shortest = std::min(shortest, ms);
    }
    const double commandSeconds = std::max(MsSince(commandsStart) / 1000.0, 1e-6);
    AppendFormat(text, "立即指令次数:  %d 次   \t用时：%.1f s  速度:  %.1f  次/s \n", sent, commandSeconds,
                 sent / commandSeconds);
    AppendFormat(text, "立即指令: 平均耗时  %.3f ms \t最大耗时：%.3f ms \t最小耗时：%.3f ms \n",
                 sent > 0 ? commandSeconds * 1000.0 / sent : 0.0, longest, shortest);
    text += "\n注：缓冲速度应 >10MB/s  \n立即指令速度应 >5000次/s ";
    AfxMessageBox(text);
    return 0;
}

std::string GetVknSwitchTime(int path)
{
    tagCMD state{};
    g_Driver.SendFastCmd(FAST_VKN_GET_STATE, static_cast<uint32_t>(path), 0, &state);
    // The low 16 bits of p1 are the target position, those of p2 the current one.
    const int target = static_cast<int>(state.p1 & 0xFFFF);
    int position = static_cast<int>(state.p2 & 0xFFFF);
    g_Driver.SendFastCmd(FAST_VKN_MOVE_SCAN, 0, static_cast<uint32_t>(position));
    // Moves one step per command: from 5 toward 8 it sends 5, 6, 7 and 8.
    while (position != target) {
        position += position < target ? 1 : -1;
        g_Driver.SendFastCmd(FAST_VKN_MOVE_SCAN, 0, static_cast<uint32_t>(position));
    }
    // Lets the scanner settle before timing starts.
    Sleep(500);
    const auto t0 = Clock::now();
    TQ_Output(kOutput30, kOutput30);
    const double arrived = PollVknBit(21, t0);
    const double feedback = PollVknBit(22, t0);
    // A missing feedback bit counts as 0; the range then grows while bit 22 is still seen clear
    // waiting for bit 23.
    double lastClear = std::max(feedback, 0.0);
    PollVknBit(23, t0, &lastClear, 22);
    const double total = MsSince(t0);
    // The output is lowered on every path, before the timeout check.
    TQ_Output(kOutput30, 0);
    // A missing feedback bit alone does not count as a timeout.
    if (arrived < 0 || total >= kVknPollMs)
        return "超时未完成!";
    std::string text = std_string_format("  振镜规划到达时间：%.1f ms \n", arrived);
    AppendFormat(text, "  振镜反馈到达时间：%.1f ~ %.1f ms \n", std::max(feedback, 0.0), lastClear);
    AppendFormat(text, "%d光路切换到1光路总时间：%.1f ms \n", path + 1, total);
    return text;
}

int ConformConInitBufOnFlash()
{
    // Every path returns 0; a failed flow or fewer than four pages sent skips the flash check.
    if (RunMarkFlow(MARK_OFFLINE, nullptr, true, g_Sys.bScanNotBack, false, false) != 0)
        return 0;
    if (g_fifo.m_nPagesSent < 4)
        return 0;
    uint8_t pack[2048];
    std::memcpy(pack, g_fifo.Ring().Slot(0), sizeof pack);
    // The copy's last byte is set to 0xA5 before the flash comparison.
    pack[sizeof pack - 1] = 0xA5;
    if (g_brokenBlock.ConformTheDataOnFlashAddr(pack, 1, PAEG_INIT_BUF_BASE + PAEG_INIT_BUF_STEP))
        FlushAndSuccess(4, 0x30000008, 5);
    return 0;
}

extern "C" {

int TQ_Mark_Stop(int)
{
    logInfo.text("TQ_Mark_Stop", YLog::Info, "");
    return ImmediateFrame("TQ_Mark_Stop", [] { StopTask(); });
}

// info keeps bits 8 and up of p2 and bit 0 of p1: p2 0x1234 with p1 3 gives 0x1201.
int TQ_GetMarkInfo(unsigned int* info)
{
    return ImmediateFrame("TQ_GetMarkInfo", [&] {
        tagCMD reply{};
        g_Driver.SendFastCmd(85, 0, 0, &reply);
        *info = (reply.p2 & ~0xFFu) | (reply.p1 & 1u);
    });
}

// Reads the stored time of the last mark without touching the card; only its low 32 bits fit.
int TQ_GetMarkTime(unsigned int* us)
{
    *us = static_cast<unsigned int>(g_nLastMarkTime & 0xFFFFFFFF);
    return 0;
}

// a and b each send their own command; state, when given, receives bit 9 of the query reply.
int TQ_Control(int a, int b, unsigned int* state)
{
    logInfo.text("TQ_Control", YLog::Info, "");
    return ImmediateFrame("TQ_Control", [&] {
        if (a != 0)
            g_Driver.SendFastCmd(82, 0, 256);
        if (b != 0)
            g_Driver.SendFastCmd(82, 0, 128);
        if (!state)
            return;
        tagCMD reply{};
        g_Driver.SendFastCmd(85, 0, 0, &reply);
        *state = (reply.p1 >> 9) & 1;
    });
}

// Tests paths 0 to 3, stops when the link drops, and shows every result in one message box.
int TQ_TestVknSwitchSpeed(void)
{
    return ImmediateFrame("TQ_TestVknSwitchSpeed", [] {
        std::string text;
        for (int path = 0; path < 4 && g_Driver_Conn; ++path)
            text += GetVknSwitchTime(path);
        AfxMessageBox(text);
    });
}

} // extern "C"
