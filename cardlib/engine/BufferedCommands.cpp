// The buffered marking exports: each adds one step to the running task
// inside the marking-call frame.
#include "calibration/CScan.h"
#include "engine/BufferedIO.h"
#include "engine/CFifoData.h"
#include "engine/CLineStorage.h"
#include "engine/LaserGroup.h"
#include "engine/LayerAdmin.h"
#include "engine/LineSteps.h"
#include "engine/MarkDocInfoRecord.h"
#include "engine/MarkFrame.h"
#include "engine/MarkLevels.h"
#include "motion/AxisBuffered.h"
#include "motion/CFlyEncode.h"
#include "peripherals/LightPath.h"
#include "services/CardHelpers.h"
#include "services/CardInfo.h"
#include "services/SystemPara.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Mark error codes: a coordinate that is no number, dot marking while bScan2Motor is 1, and a dot
// time below 0.99 µs.
constexpr int kErrNan = 6;
constexpr int kErrScrollDot = 17;
constexpr int kErrDotTooShort = 30;
// Command words; the exports put their operands into the low bits.
constexpr uint32_t kCountWord = 0x62000000;
constexpr uint32_t kLabelWord = 0x51800000;
constexpr uint32_t kJumpWord = 0x51A00000;
constexpr uint32_t kLoopStartWord = 0x54100000;
constexpr uint32_t kLoopEndWord = 0x54200000;
constexpr uint32_t kLoopJumpWord = 0x51A10000;
constexpr uint32_t kLoopCloseWord = 0x54300000;
constexpr uint32_t kFinishWord = 0x51500002;
constexpr uint32_t kTableSelectWord = 0x04000000;
constexpr uint32_t kInPositionRequest = 0x85000001;
constexpr uint32_t kScanWaitLimit = 0x560F4240;
// Card status is checked on every twentieth poll, after about 1 ms of sleep per poll.
constexpr int kStatusEveryPolls = 20;
const char* const kPlatformWait = "等待平台到位";

void TraceEntry(const char* name)
{
    logInfo.text(name, YLog::Trace, "");
}

void MarkDot(const DOT3* dots, int count, double dotTimeUs, unsigned layer)
{
    // All three checks run before any dot is buffered.
    if (!DataValide(dots, count))
        SetMarkErrorAndThrow(kErrNan);
    // Written so that a dot time that is no number is refused too.
    if (!(dotTimeUs >= 0.99))
        SetMarkErrorAndThrow(kErrDotTooShort);
    if (g_Sys.bScan2Motor == 1)
        SetMarkErrorAndThrow(kErrScrollDot);
    // The layer is made ready once for all the dots.
    g_LayerAdmin.UpdatePara_ReadyOneLaser(static_cast<int>(layer), true);
    // The arrival-wait words go in only with closed feedback and a scan type other than 1.
    const bool arrivalWait = g_Sys.bCloseFeedback != 0 && g_Sys.nScanType != 1;
    // A halt ends the loop, leaving the dots already buffered.
    for (int i = 0; i < count && !MarkHalted(); ++i) {
        NeedLaser(2, true, false);
        const double dot[2] = {dots[i].x, dots[i].y};
        g_scan.JumpStd(dot);
        if (arrivalWait) {
            PushMarkData(30, 1, 0x0300000F);
            PushMarkData(1, 1, kScanWaitLimit);
            PushMarkData(1, 1, 0x51648001);
        }
        NeedLaser(2, false, true);
        TempStart();
        // The dot time is capped at INT_MAX before the int conversion. A non-positive exposure
        // buffers no line.
        const int exposure = Mult_LaserPowerLen(static_cast<int>(std::min(dotTimeUs, double(INT_MAX))));
        if (exposure > 0)
            FillOneEmptyLine(exposure, g_scan.m_delay.nLineEndDelay);
        TempEnd();
        NotNeedLaser(2);
        if (PlanRecording())
            g_MarkInfoPlan.pushEnergySum();
    }
}

// Two decimal digits in one byte, tens in the high nibble: 42 gives 0x42. Negative numbers give 0,
// and the result is masked to 8 bits.
uint32_t PackedDecimal(int number)
{
    const int n = number < 0 ? 0 : number;
    return static_cast<uint32_t>((n / 10) * 16 + n % 10) & 0xFF;
}

void MarkCCD(int enable, int number, double x, double y, int field, int mode, int selector, int value)
{
    PushMarkData(1, 1, 0x33000000);
    PushMarkData(1, 1, kScanWaitLimit);
    PushMarkData(1, 1, 0x51608008);
    g_scan.AutoGo();
    // The first wait block and AutoGo are always buffered; enable 0 stops there.
    if (enable == 0)
        return;
    const double target[2] = {x, y};
    g_scan.JumpStd(target);
    int dx = 0, dy = 0, dz = 0;
    g_scan.m_cali.MmToBit(x, y, 0.0, dx, dy, dz);
    // Only the low 16 bits of each converted coordinate are kept.
    PushMarkData(1, 0, 0x31000000u | (static_cast<uint32_t>(dx) & 0xFFFF));
    PushMarkData(0, 0, 0x32000000u | (static_cast<uint32_t>(dy) & 0xFFFF));
    // Packs a flag set by any selector other than 1, the low 4 bits of field at bit 10, and the
    // packed number.
    PushMarkData(0, 0, 0x34000000u | (selector != 1 ? 0x4000u : 0u) | (static_cast<uint32_t>(field) & 0xF) << 10 |
                           PackedDecimal(number));
    PushMarkData(1, 0, 0x52000000);
    PushMarkData(0, 0, 0x53000000);
    PushMarkData(0, 0, 0x52000001);
    // Mode 0 and mode 2 (with value's low byte) push their own words; every other mode pushes the
    // plain one.
    if (mode == 0)
        PushMarkData(0, 0, 0x53000200);
    else if (mode == 2)
        PushMarkData(0, 0, 0x53000100u | (static_cast<uint32_t>(value) & 0xFF));
    else
        PushMarkData(0, 0, 0x53000000);
    PushMarkData(1, 1, kScanWaitLimit);
    PushMarkData(1, 0, 0x51608008);
    g_scan.AutoGo();
    PushMarkData(1, 0, 0x52000003);
    PushMarkData(1, 0, 0x51700000);
}

// Waits until the card is at most lead count words behind. As long as the
// job, so no time limit: it ends on a stop, a lost link or a card error.
void WaitForCount(unsigned lead)
{
    int polls = 0;
    while (g_Driver_Conn && !g_fifo.Stopped()) {
        tagCMD reply{};
        g_Driver.SendFastCmd(100, 0, 0, &reply);
        const int64_t count = reply.p1 & 0xFFFF;
        int64_t widened = count;
        // The card reports 16 bits. A value below the stored low word means it wrapped: stored low
        // 0xFFF0 and reply 0x0005 advance the count by 21.
        if (count < (g_nBufferCountCard & 0xFFFF))
            widened += 0x10000;
        g_nBufferCountCard = (g_nBufferCountCard & ~int64_t{0xFFFF}) + widened;
        // Done once the host count minus the card count is at most lead.
        if (static_cast<int64_t>(lead) >= g_nBufferCount - g_nBufferCountCard)
            return;
        Sleep(1);
        if (++polls % kStatusEveryPolls != 0)
            continue;
        const SCardInfo info = GetCardBusyInfo();
        // A card error logs and returns without the card having caught up.
        if (info.valid && info.InError()) {
            LogBoth("TQ_MarkSetCountAndWait", "card error while waiting for the count");
            return;
        }
    }
}

void MotorWords(int en1, double pos1, double vel1, double acc1, int en2, double pos2, double vel2, double acc2,
                int en3, double pos3, double vel3, double acc3, int en4)
{
    // The fourth axis counts for whether anything moves but is not moved here.
    if (!en1 && !en2 && !en3 && !en4)
        return;
    // The fourth axis is passed as disabled with zero values.
    MarkMotorStart(en1, pos1, vel1, acc1, en2, pos2, vel2, acc2, en3, pos3, vel3, acc3, 0, 0.0, 0.0, 0.0);
}

void PlatformInPosition()
{
    // Asks for the platform's in-position state, then holds the buffer in a wait under the
    // platform message.
    PushMarkData(10, 10, kInPositionRequest);
    MarkBufWait(kPlatformWait, true, 1000);
}

} // namespace

extern "C" {

int TQ_MarkVector(DOT3* points, int count, unsigned int layer)
{
    logInfo.w("TQ_MarkVector", YLog::Trace, "%d", count);
    // The points go to g_lineSave inside the frame; both log lines are written whatever the
    // result.
    const int result = BufferedFrame("TQ_MarkVector", TASK_VECTOR,
                                     [&] { g_lineSave.PushLines(points, count, layer); });
    logInfo.text("TQ_MarkVector", YLog::Trace, "end");
    return result;
}

int TQ_MarkDot(DOT3* dots, int count, double dotTimeUs, unsigned int layer)
{
    logInfo.w("TQ_MarkDot", YLog::Trace, "%.2f", dotTimeUs);
    return BufferedFrame("TQ_MarkDot", TASK_DOT, [&] { MarkDot(dots, count, dotTimeUs, layer); });
}

int TQ_MarkBufScanPos(const DOT3* position, int layer)
{
    TraceEntry("TQ_MarkBufScanPos");
    return BufferedFrame("TQ_MarkBufScanPos", TASK_SCAN_POS, [&] {
        // The layer's speed and delays are set before the jump, so the jump uses them.
        g_scan.UpdateSpeedDelay(layer, true);
        const double target[2] = {position->x, position->y};
        g_scan.JumpStd(target);
    });
}

// The last two parameters are ignored.
int TQ_MarkBufIO(unsigned int levels, unsigned int mask, unsigned int, unsigned int)
{
    TraceEntry("TQ_MarkBufIO");
    return BufferedFrame("TQ_MarkBufIO", TASK_OUTPUT, [&] { MarkBufIO(levels, mask); });
}

int TQ_MarkBufWait(unsigned int code)
{
    TraceEntry("TQ_MarkBufWait");
    return BufferedFrame("TQ_MarkBufWait", TASK_WAIT, [&] {
        MarkBufWait(code, 0u);
        FlushHeldWaits();
    });
}

int TQ_MarkInputWait(unsigned int mask, unsigned int levels, unsigned int edgeMask, unsigned int edgeRising,
                     unsigned int limit)
{
    TraceEntry("TQ_MarkInputWait");
    return BufferedFrame("TQ_MarkInputWait", TASK_WAIT, [&] {
        MarkInputWait(mask, levels, edgeMask, edgeRising, limit);
        FlushHeldWaits();
    });
}

int TQ_MarkBufDelay(unsigned int delayUs)
{
    TraceEntry("TQ_MarkBufDelay");
    return BufferedFrame("TQ_MarkBufDelay", TASK_DELAY, [&] {
        // The delay goes in the count field of a filler word and is flushed at once.
        PushMarkData(delayUs, 0, kFillerWord);
        Flush(false, false);
    });
}

int TQ_MarkBufferCnt(unsigned int number)
{
    TraceEntry("TQ_MarkBufferCnt");
    // Only the low 16 bits of number are sent.
    return BufferedFrame("TQ_MarkBufferCnt", TASK_DELAY,
                         [&] { PushMarkData(1, 1, kCountWord | (number & 0xFFFF)); });
}

int TQ_MarkFlush(void)
{
    logInfo.text("TQ_MarkFlush", YLog::Info, "");
    return BufferedFrame("TQ_MarkFlush", TASK_DELAY, [] {
        FlushHeldWaits();
        g_FlyEncode.setMarkPosAbs();
    });
}

int TQ_MarkModifyNoCali(bool noCorrection)
{
    TraceEntry("TQ_MarkModifyNoCali");
    return BufferedFrame("TQ_MarkModifyNoCali", TASK_DELAY, [&] {
        g_scan.AutoGoHome();
        // The scanner goes home first. Bit 1 selects no correction, and bit 0 is set when the last
        // mark type was red or frame.
        const uint32_t red = (g_nTypeLast == MARK_RED || g_nTypeLast == MARK_FRAME) ? 1u : 0u;
        PushMarkData(1, 1, kTableSelectWord | (noCorrection ? 2u : 0u) | red);
    });
}

int TQ_MarkSetCountAndWait(unsigned int lead)
{
    TraceEntry("TQ_MarkSetCountAndWait");
    // A lead of 0 is refused with a message before any frame is entered.
    if (lead == 0) {
        AfxMessageBox("缓存次数不允许小于1", 8);
        return TQ_ERR_GENERAL;
    }
    return BufferedFrame("TQ_MarkSetCountAndWait", TASK_DELAY, [&] {
        // This is the host counter that WaitForCount compares with the card's count.
        ++g_nBufferCount;
        PushMarkData(1, 1, kCountWord | (static_cast<uint32_t>(g_nBufferCount) & 0xFFFF));
        // No wait while the host count is at most lead. With lead 3 and count 5, the task is
        // flushed and started, and waits until the card has counted 2.
        if (static_cast<int64_t>(lead) >= g_nBufferCount)
            return;
        g_fifo.m_nStartRequest = 1;
        Flush(true, true);
        WaitForCount(lead);
    });
}

int TQ_LaserSwitch(void)
{
    TraceEntry("TQ_LaserSwitch");
    return BufferedFrame("TQ_LaserSwitch", TASK_LASER, [] {});
}

// Several parameters are ignored; only the listed ones reach MarkCCD.
int TQ_MarkCCD(int enable, int number, double x, double y, double, int, int field, int mode, int selector,
               int value, int)
{
    return BufferedFrame("TQ_MarkCCD", TASK_CAMERA,
                         [&] { MarkCCD(enable, number, x, y, field, mode, selector, value); });
}

int TQ_MarkJumpTaskNo(unsigned int label)
{
    return BufferedFrame("TQ_MarkJumpTaskNo", TASK_FLOW, [&] { PushMarkData(1, 1, kJumpWord | label); });
}

int TQ_MarkLoopStart(unsigned int label, unsigned int count)
{
    return BufferedFrame("TQ_MarkLoopStart", TASK_FLOW, [&] {
        // The loop count's low 16 bits go in, followed by the label.
        PushMarkData(1, 1, kLoopStartWord | (count & 0xFFFF));
        PushMarkData(1, 1, kLabelWord | label);
    });
}

int TQ_MarkLoopEnd(unsigned int label)
{
    return BufferedFrame("TQ_MarkLoopEnd", TASK_FLOW, [&] {
        // Three words close the loop, with the label carried in the jump word.
        PushMarkData(1, 0, kLoopEndWord);
        PushMarkData(0, 1, kLoopJumpWord | label);
        PushMarkData(1, 1, kLoopCloseWord);
    });
}

int TQ_MarkFlagFinish(void)
{
    TraceEntry("TQ_MarkFlagFinish");
    return BufferedFrame("TQ_MarkFlagFinish", TASK_FLOW, [] {
        PushMarkData(1, 0, kFinishWord);
        PushMarkData(1, 0, kFillerWord);
    });
}

int TQ_MarkInitScanLaser(void)
{
    TraceEntry("TQ_MarkInitScanLaser");
    return BufferedFrame("TQ_MarkInitScanLaser", TASK_FLOW, [] { ForgetLaserScanState(); });
}

int TQ_MarkBufSmallTask(int number)
{
    // -6 and -7 switch gap joining at once without a frame; other negative numbers are ignored and
    // give 0.
    if (number == -6) {
        g_lineSave.SetGapJoin(true);
        return 0;
    }
    if (number == -7) {
        g_lineSave.SetGapJoin(false);
        return 0;
    }
    if (number < 0)
        return 0;
    TraceEntry("MarkBufSmallTask");
    return BufferedFrame("MarkBufSmallTask", TASK_FLOW, [&] {
        PushMarkData(1, 1, kLabelWord | static_cast<uint32_t>(number));
        // The card may reach the label from elsewhere: the next layer switch starts afresh.
        g_LayerAdmin.m_bReinit = true;
    });
}

int TQ_MarkSynMoveStart(void)
{
    TraceEntry("TQ_MarkSynMoveStart");
    // Both synchronous-move exports always end in mark error 2 with a fixed message.
    return BufferedFrame("TQ_MarkSynMoveStart", TASK_FLY,
                         [] { SetMarkErrorAndThrow(2, "标准补丁无联动功能，请更新联动专用补丁"); });
}

int TQ_MarkSynMoveEnd(void)
{
    TraceEntry("TQ_MarkSynMoveEnd");
    return BufferedFrame("TQ_MarkSynMoveEnd", TASK_FLY,
                         [] { SetMarkErrorAndThrow(2, "标准补丁无联动功能，请更新联动专用补丁"); });
}

int TQ_MarkMotorStart(int en1, double pos1, double vel1, double acc1, int en2, double pos2, double vel2,
                      double acc2, int en3, double pos3, double vel3, double acc3, int en4, double, double,
                      double)
{
    return BufferedFrame("TQ_MarkMotorStart", TASK_AXIS, [&] {
        MotorWords(en1, pos1, vel1, acc1, en2, pos2, vel2, acc2, en3, pos3, vel3, acc3, en4);
    });
}

int TQ_MarkMotorRun(int en1, double pos1, double vel1, double acc1, int en2, double pos2, double vel2,
                    double acc2, int en3, double pos3, double vel3, double acc3, int en4, double, double, double)
{
    return BufferedFrame("TQ_MarkMotorRun", TASK_AXIS, [&] {
        // When no axis is enabled, there are neither motor words nor a platform wait.
        if (!en1 && !en2 && !en3 && !en4)
            return;
        MotorWords(en1, pos1, vel1, acc1, en2, pos2, vel2, acc2, en3, pos3, vel3, acc3, en4);
        PlatformInPosition();
    });
}

int TQ_MarkMotorEnd(void)
{
    // Waits for the platform without moving it.
    return BufferedFrame("TQ_MarkMotorEnd", TASK_AXIS, [] { PlatformInPosition(); });
}

int TQ_MarkLayer(int layer, int flag)
{
    TraceEntry("TQ_MarkLayer");
    return BufferedFrame("TQ_MarkLayer", TASK_LAYER,
                         [&] { g_LayerAdmin.UpdatePara_ReadyOneLaser(layer, flag != 0); });
}

int TQ_SetLaserOffOnMinInteval(int interval)
{
    // Stored directly, with no frame and no range check.
    g_Sys.LASER_OFF_ON_INTEVAL = interval;
    return 0;
}

int TQ_MarkLineDot(void)
{
    // Does nothing and always answers 0.
    return 0;
}

} // extern "C"
