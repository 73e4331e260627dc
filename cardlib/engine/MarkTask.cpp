/*
 * Starts and ends marking tasks. A start takes the busy state, resets every per-task piece of
 * engine state, starts the transfer and writes the opening words. Producers then append words, and
 * the end writes the closing words, flushes, waits for the transfer to stop and decodes the card's
 * end report. g_nMarkState_n1_Start_0_Obj_1 tells later calls which phase the task is in, and a
 * text in g_szError halts producers and flush until the next reset. RunMarkFlow and StartProgram
 * put one start, one builder call and one end inside a single marking call.
 */
#include "MarkTask.h"

#include "calibration/CScan.h"
#include "engine/BufferedIO.h"
#include "engine/CFifoData.h"
#include "engine/CLineStorage.h"
#include "engine/CMarkData2Fifo.h"
#include "engine/CardSpace.h"
#include "engine/LaserGroup.h"
#include "engine/LayerAdmin.h"
#include "engine/MarkDocInfoRecord.h"
#include "engine/MarkFrame.h"
#include "engine/MarkLevels.h"
#include "motion/ScrollMarking.h"
#include "peripherals/LaserModule.h"
#include "peripherals/LightPath.h"
#include "services/BusyState.h"
#include "services/CardHelpers.h"
#include "services/SystemPara.h"
#include "services/TimeRecord.h"

#include <cstring>

int g_nTypeLast = MARK_LASER;
bool g_bCurMarkLaserOrRed = true;
char g_szError[kMarkErrorSize] = {};
int64_t g_nBufferCount = 0;
int64_t g_nBufferCountCard = 0;
int g_bOnFLy = 0;
int g_bEncReseted = 0;
int64_t g_nLastMarkTime = 0;

namespace {

constexpr uint32_t kTableSelectWord = 0x04000000;
constexpr uint32_t kLaserStartWord = 0x15000001;
constexpr uint32_t kTaskCloseWord = 0x51100001;
constexpr uint32_t kFlyOffWord = 0x64000000;
constexpr uint32_t kFlyEndWaitWord = 0x51638040;
constexpr uint32_t kCtrlStop = 4;
constexpr int kProgramCardVersion = 79;

// A refused start must not disturb a task that runs.
void MarkStartUnderWay()
{
    // Only -2 (or an earlier -1) becomes -1; 0 and 1 mean a task runs, and its state is kept as it
    // is.
    const int state = g_nMarkState_n1_Start_0_Obj_1;
    if (state != 0 && state != 1)
        g_nMarkState_n1_Start_0_Obj_1 = -1;
}

bool Connected()
{
    return g_Driver_Conn;
}

void StampPrintTime(int slot)
{
    if (g_Sys.bPrintTime == 1)
        g_vvTimeReco[slot].start = appTimeMS();
}

void AccumulatePrintTime(int slot)
{
    if (g_Sys.bPrintTime == 1)
        g_vvTimeReco[slot].total += appTimeMS() - g_vvTimeReco[slot].start;
}

// Runs a step whose failure is reported while the end goes on (the end of
// a task, a program's build): its code, 0 when it ran through.
template <class Step>
int ReportedStep(const char* name, Step&& step)
{
    // Catch order matters: std::bad_alloc must come before std::exception, from which it derives.
    // A MyException yields whatever its Show returns, and exceptions of any other type pass on to
    // the caller.
    try {
        step();
        return 0;
    } catch (const MyException& e) {
        return e.Show();
    } catch (const std::bad_alloc&) {
        ReportCode(name, TQ_ERR_NO_MEMORY);
        return TQ_ERR_NO_MEMORY;
    } catch (const std::exception& e) {
        LogBoth(name, std::string("unexpected failure: ") + e.what());
        return TQ_ERR_GENERAL;
    }
}

void PushOutput(int output, int level)
{
    // The output word goes 1 us after the mark time with no filler, so the mark time advances by 1
    // us, the same as the filler that callers write in its place.
    PushMarkData(1, 0, BufferOutNoValue(output, level));
}

} // namespace

bool MarkErrorSet()
{
    return g_szError[0] != '\0';
}

bool MarkHalted()
{
    return g_fifo.Stopped() || MarkErrorSet();
}

void SetMarkErrorAndThrow(int code, const std::string& text)
{
    logInfo.text("SetMarkErrorAndThrow", YLog::Info, text);
    // Bounded: a long text is cut on a character boundary.
    CopyTextBounded(text, g_szError, kMarkErrorSize);
    // An empty text would leave the error unset and MarkHalted false, so the code number is stored
    // instead.
    if (g_szError[0] == '\0')
        CopyTextBounded(std_string_format("error %d", code), g_szError, kMarkErrorSize);
    // The error is stored before the card command and the throw, so MarkHalted already stops
    // producers and flushes while the exception unwinds.
    g_Driver.SendFastCmd(82, 0, 4);
    AfxMessageBox(text, 8);
    throw MyException(false, code);
}

void SetMarkErrorAndThrow(int code)
{
    SetMarkErrorAndThrow(code, MsgText(code));
}

void ResetMarkData(int type)
{
    g_nTypeLast = type;
    g_bCurMarkLaserOrRed = type == MARK_LASER || type == MARK_OFFLINE;
    g_nBufferCount = 0;
    g_bOnFLy = 0;
    g_bEncReseted = 0;
    g_nBufferCountCard = 0;
    g_Sys.bLaserLocked = 0;
    // The lock input is one bit of the reply's p1. With nLockLaserSwitchIO 5 and p1 0x20, (0x20 >>
    // 5) & 1 gives 1, locked; the & 31 keeps the shift below 32.
    if (g_Sys.bLockLaserAllow) {
        tagCMD reply{};
        g_Driver.SendFastCmd(33, 0, 0, &reply);
        g_Sys.bLaserLocked = static_cast<int>((reply.p1 >> (g_Sys.nLockLaserSwitchIO & 31)) & 1);
    }
    g_szError[0] = '\0';
    ResetNfloor();
    g_lineSave.ResetForTask();
    g_LayerAdmin.ResetForTask();
    g_scan.ResetForTask();
    ResetScan2Motor();
    g_bContinueLineForHead = false;
    g_bContinueLineForTail = false;
    g_bLaserOpenedManual = false;
    ForgetLaserState();
    g_markData2Fifo.Reset(g_Sys.nBufDataCheckType);
    g_fifo.ResetForTask();
    // Set last, so the state reads 0 only after every reset above went through without throwing.
    g_nMarkState_n1_Start_0_Obj_1 = 0;
}

int LockEvent_Init_StartThread(unsigned type)
{
    // A nonzero busy code is thrown as a MyException, not returned, so the caller's frame handles
    // it.
    const int busy = ConformSysIdleAndSetItBusy(EVENT_ONLINE_MARKING);
    if (busy != 0)
        throw MyException(false, busy);
    try {
        if (g_Sys.bRecordWhenMark == 1)
            debug_switch(1);
        ResetMarkData(static_cast<int>(type));
    } catch (const MyException&) {
        // A failed reset gives the busy state back here, because the transfer that would release
        // it has not started yet.
        ReleaseSystem2Idle();
        return TQ_ERR_GENERAL;
    }
    g_fifo.StartThread(1);
    return 0;
}

int Init_StartThread(int type)
{
    ResetMarkData(type);
    g_fifo.StartThread(0);
    return 0;
}

int ScanLaserStart(int keepPosition)
{
    // In plan recording the plan is pushed both before the opening words and after the closing
    // ones in MarkBufEnd.
    if (PlanRecording())
        pushPlan();
    const SystemPara& s = g_Sys;
    // With new-box calibration on, the first word carries bCardNotCaliBox in bit 1 and, in bit 0,
    // 1 for a task without laser light and 0 for a laser one.
    if (s.bNewBoxCali)
        PushMarkData(1, 0, kTableSelectWord | ((s.bCardNotCaliBox & 1u) << 1) | (g_bCurMarkLaserOrRed ? 0u : 1u));
    if (keepPosition == 0 || s.bScan2Motor)
        g_scan.AutoGoHome();
    // Either branch writes one word 1 us after the mark time, so the timeline is equally long
    // whether output 0 signals running or not.
    if (s.bOut0IsRun)
        PushOutput(0, 1);
    else
        PushMarkData(1, 0, kFillerWord);
    g_scan.AutoGo();
    // Only kinds 0 and 2 send the laser start word and call tryOnMo; kinds 1 and 3 skip both.
    if (g_bCurMarkLaserOrRed) {
        PushMarkData(1, 0, kLaserStartWord);
        tryOnMo();
    }
    VknEnengyInit();
    NeedLaser(1, true, true);
    return 0;
}

int MarkBufEnd(int keepPosition, bool normalEnd)
{
    const SystemPara& s = g_Sys;
    tryOffPa();
    tryOffPwm();
    if (s.bOut1IsLaser)
        PushOutput(1, 0);
    else
        PushMarkData(1, 0, kFillerWord);
    // The fly-off words are written only on a normal end of a task that switched fly compensation
    // on. Each is followed by a filler 1 us later, then the head goes home.
    if (normalEnd && g_bOnFLy) {
        PushMarkData(1, 1, kFlyOffWord);
        PushMarkData(1, 1, kFlyEndWaitWord);
        g_scan.AutoGoHome();
    }
    VknEnengyEnd();
    NotNeedLaser(1);
    tryOffMo();
    tryResetPower(normalEnd);
    if (s.LASER_TYPE == 2 || s.LASER_TYPE == 6)
        PushOutput(31, 0);
    // For an abnormal end or with wob on, the head goes home. Otherwise, when the position is not
    // kept (or scroll motor marking is on), it jumps to MarkEnd_X/Y/Z; a kept position with
    // neither leaves it where it is.
    if (!normalEnd || s.wob) {
        g_scan.AutoGoHome();
    } else if (keepPosition == 0 || s.bScan2Motor) {
        const double park[3] = {s.MarkEnd_X, s.MarkEnd_Y, s.MarkEnd_Z};
        g_scan.JumpStd(park);
    }
    // The same table word as at the start, now with bit 0 set, written only for kinds 0 and 2.
    if (g_bCurMarkLaserOrRed && s.bNewBoxCali) {
        PushMarkData(1, 0, kTableSelectWord | 1u | ((s.bCardNotCaliBox & 1u) << 1));
        g_scan.AutoGo();
    }
    if (s.wob) {
        // With wob on, outputs 5 and 6 are set to 0, each followed by a filler 1 us later.
        PushMarkData(1, 1, BufferOutNoValue(5, 0));
        PushMarkData(1, 1, BufferOutNoValue(6, 0));
    }
    if (s.bTquVKN)
        ResetVknLaserModule();
    if (s.bOut0IsRun)
        PushOutput(0, 0);
    else
        PushMarkData(1, 0, kFillerWord);
    // The close word and a filler end every closing sequence, whatever the branches above wrote.
    PushMarkData(1, 0, kTaskCloseWord);
    PushMarkData(1, 0, kFillerWord);
    if (PlanRecording())
        pushPlan();
    return 0;
}

void StopTask()
{
    // The transfer is told first, so producers and flush halt before the card gets the stop
    // command.
    g_fifo.RequestStop();
    g_Driver.SendFastCmd(82, 0, kCtrlStop);
}

bool ScrollStartRefused(const char* name)
{
    if (!ScrollMarkingOn() || !g_Sys.bNewBoxCali)
        return false;
    LogBoth(name, "scroll marking needs an old-box card");
    return true;
}

void EndTaskOfLostLink()
{
    // Does nothing unless the transfer runs. The card is not contacted: the transfer is abandoned
    // and the state goes back to no task.
    if (!g_fifo.Running())
        return;
    g_fifo.Abandon();
    g_nMarkState_n1_Start_0_Obj_1 = -2;
}

void ReleaseTaskOfLostLink()
{
    // With a live link the task can end the normal way.
    if (g_Driver_Conn)
        return;
    AutoLockMarkFunction guard;
    // When another marking call holds the marking data, the task is left to that call.
    if (guard.Owner())
        EndTaskOfLostLink();
}

void ReportEndResult(uint32_t result, bool same)
{
    const std::string r = std_string_format("same=%d res=%x", same ? 1 : 0, result);
    // The report packs a result code in bits 8-11 and a detail in bits 13-15. 0x4200 gives code 2
    // and sub 2, shown as a failure; 0x100 gives code 1 and sub 0, a success.
    const uint32_t code = (result >> 8) & 0xF;
    const uint32_t sub = (result >> 13) & 0x7;
    const char* fn = "MustEndThread";
    const auto info = [&](const char* text) { logInfo.text(fn, YLog::Info, std::string(text) + " " + r); };
    const auto both = [&](const char* text) { LogBoth(fn, std::string(text) + " " + r); };
    const auto shown = [&](const char* text) { ReportAndShow(fn, std::string(text) + " " + r); };
    switch (code) {
    case 1:
        info("运行成功 ");
        break;
    case 4:
        both("数据断流");
        break;
    case 2:
        if (sub == 0)
            info("运行被停止");
        else if (sub == 2)
            shown("快跳失败");
        break;
    case 8:
        if (sub == 0)
            info("被模块停止");
        else if (sub == 1)
            shown("后跳失败");
        break;
    case 0:
        if (sub == 3)
            shown("Buffer Head Err");
        else
            info("未知结果");
        break;
    // Codes, and sub values of codes 2 and 8, that are not listed above are not logged at all.
    default:
        break;
    }
}

int MustEndThread(bool finish, int keepPosition, bool normalEnd, bool, bool ignoreResult)
{
    int code = 0;
    if (finish) {
        // This runs inside ReportedStep so that a failing closing sequence or flush still lets the
        // transfer stop and the state return to -2 below. g_nLastMarkTime keeps its old value when
        // finish is false or the flush throws.
        code = ReportedStep("MustEndThread", [&] {
            MarkBufEnd(keepPosition, normalEnd);
            Flush(true, true);
            // Scroll marking delays what follows each picture by its axis run.
            g_nLastMarkTime = GetMarkTime() + (g_scan2Motor.Active() ? g_scan2Motor.tmAddForMotor : 0);
        });
    }
    // The wait comes before the state change, so -2 is seen only once the transfer has ended.
    g_fifo.StopThreadWait();
    g_nMarkState_n1_Start_0_Obj_1 = -2;

    const STransferTime& lib = g_MarkTimeRecord;
    const STransferTime& own = g_fifo.m_time;
    logInfo.w("MustEndThread", YLog::Info, "size=%.3fMB dt=%.1f Pfirst=%d Pother=%d Psend=%d Csend=%d PmaxIdle=%d",
              g_fifo.m_nPagesSent / 2048.0, g_nLastMarkTime / 1000.0,
              static_cast<int>(lib.rec.nFirstSend - lib.nTaskStart),
              static_cast<int>(lib.rec.nLastSend - lib.rec.nFirstSend), static_cast<int>(lib.nBusyTotal),
              static_cast<int>(lib.nBusyCount), static_cast<int>(lib.rec.nLongestGap));
    logInfo.w("MustEndThread", YLog::Info,
              "down CheckDdrSpaceCnt=%d DdrSpaceMin=%.3fMB Pfirst=%d Pother=%d Psend=%d Csend=%d PmaxIdle=%d",
              static_cast<int>(g_cardSpace.nQueries) - 1, g_cardSpace.nLowestLevel / 2048.0,
              static_cast<int>(own.rec.nFirstSend - own.nTaskStart),
              static_cast<int>(own.rec.nLastSend - own.rec.nFirstSend), static_cast<int>(own.nBusyTotal),
              static_cast<int>(own.nBusyCount), static_cast<int>(own.rec.nLongestGap));
    // 256 is 0x100, which ReportEndResult decodes as code 1, sub 0, so an ignored result is logged
    // as a success.
    if (ignoreResult)
        g_fifo.m_nEndResult = 256;
    ReportEndResult(g_fifo.m_nEndResult, g_fifo.m_bSame);
    return code;
}

int RunMarkFlow(int type, void (*fill)(), bool finish, int keepPosition, bool reserved, bool ignoreResult)
{
    AutoLockMarkFunction guard;
    // A second, concurrent marking call is refused before anything is reset.
    if (!guard.Owner()) {
        ReportCode("RunMarkFlow", kErrConcurrent);
        return kErrConcurrent;
    }
    try {
        Init_StartThread(type);
    } catch (...) {
        // After a failed start, a transfer that already runs is ended with no closing sequence and
        // its end report ignored; then the exception goes on.
        if (g_fifo.Running())
            MustEndThread(false, keepPosition, false, reserved, true);
        throw;
    }
    // The filler's code is only reported: the task ends, and RunMarkFlow returns 0 whatever that
    // code was.
    if (fill)
        ReportedStep("RunMarkFlow", fill);
    // normalEnd is false here, so a finished flow never writes the fly-off words and always parks
    // at home.
    MustEndThread(finish, keepPosition, false, reserved, ignoreResult);
    return 0;
}

int StartProgram(const char* name, unsigned type, bool settingOn, const char* settingMissing,
                 const std::function<void()>& build)
{
    logInfo.w(name, YLog::Info, "%d", type);
    // The state is marked before the guard frame, so a refusal below leaves -1 unless a task runs.
    MarkStartUnderWay();
    return MarkGuardFrame(name, [&]() -> int {
        if (!settingOn) {
            ReportAndShow(name, settingMissing);
            return TQ_ERR_GENERAL;
        }
        // Only cards above version 79 are accepted; 79 itself is refused.
        if (g_Sys.nCardVer <= kProgramCardVersion) {
            ReportAndShow(name, "新补丁不兼容旧wob卡，请使用旧补丁");
            return TQ_ERR_GENERAL;
        }
        if (ScrollStartRefused(name))
            return TQ_ERR_GENERAL;
        LockEvent_Init_StartThread(type);
        const int code = ReportedStep(name, build);
        // A marking error has told the card to stop already.
        if (code != 0 && !g_fifo.Stopped() && !MarkErrorSet())
            StopTask();
        // With finish false no closing sequence is written; the transfer ends and the state
        // returns to -2 whether the build succeeded or not.
        MustEndThread(false, 0, false, false, false);
        return code;
    });
}

extern "C" {

int TQ_MarkStart(unsigned int type, int, int keepPosition)
{
    // Print timing restarts with each task: the sleep total and the slots are zeroed, and the
    // pre-download slot starts now.
    if (g_Sys.bPrintTime == 1) {
        g_dbSleepLen = 0;
        ResetTimeSlots();
        g_vvTimeReco[SlotDownPre].start = appTimeMS();
    }
    logInfo.w("TQ_MarkStart", YLog::Info, "%d", type);
    MarkStartUnderWay();
    return MarkGuardFrame("TQ_MarkStart", [&]() -> int {
        if (ScrollStartRefused("TQ_MarkStart"))
            return TQ_ERR_GENERAL;
        // The task stays open after this call; later calls add words until TQ_MarkEnd.
        LockEvent_Init_StartThread(type);
        ScanLaserStart(keepPosition);
        return 0;
    });
}

int TQ_MarkEnd(int keepPosition)
{
    StampPrintTime(SlotEnd);
    logInfo.text("TQ_MarkEnd", YLog::Info, "<");
    return MarkGuardFrame("TQ_MarkEnd", [&]() -> int {
        const int state = g_nMarkState_n1_Start_0_Obj_1;
        // -2 means no start was made. -1 means a start was refused or failed, which gets its own
        // code rather than a refusal report.
        if (state == -2)
            return markframe_detail::Refused("TQ_MarkEnd", kErrNotStarted);
        if (state == -1)
            return kErrTaskDead;
        // A failure of the end-of-task step is reported and the end goes on, so the transfer is
        // never left running.
        ReportedStep("TQ_MarkEnd", [] { MarkBufferBefore(TASK_END); });
        // When the transfer was stopped or an error recorded, no closing words are written and the
        // end counts as abnormal. Otherwise the closing sequence runs as a normal end.
        const bool finish = !g_fifo.Stopped() && !MarkErrorSet();
        MustEndThread(finish, keepPosition, finish, false, false);
        // Recording is switched off only while the link is up.
        if (g_Sys.bRecordWhenMark == 1 && Connected())
            debug_switch(0);
        logInfo.w("TQ_MarkEnd", YLog::Info, "> LineSum:%d", g_scan.m_nLineCount);
        if (g_Sys.bPrintTime == 1) {
            AccumulatePrintTime(SlotDownAfter);
            AccumulatePrintTime(SlotEnd);
        }
        // An off-line task whose file could not be written has produced
        // nothing usable: the task is closed, and the caller is told.
        return g_fifo.FileError();
    });
}

} // extern "C"
