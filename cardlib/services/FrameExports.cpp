// Exports that run without a card: texts, versions, stubs, the state text,
// and the axis self-test.

#include "include/TQMarkCardLib.h"
#include "motion/AxisInterface.h"
#include "services/CardHelpers.h"
#include "services/CardInfo.h"
#include "services/CardStatus.h"
#include "services/ExportFrame.h"
#include "services/TimeRecord.h"

namespace {
constexpr unsigned kSoftwareVersion = 13449;
constexpr size_t kWaitInfoCapacity = 1024;
} // namespace

extern "C" {

// Always returns 0. With a null or zero-length buffer nothing is written, and an unknown code gets
// a fixed fallback text.
int TQ_GetErrInfo(int code, char** text, int size)
{
    if (!text || !*text || size <= 0)
        return 0;
    const std::string message = MsgKnown(code) ? MsgText(code) : std::string("No this err number");
    CopyTextBounded(message, *text, static_cast<size_t>(size));
    return 0;
}

int TQ_GetSwVer(unsigned int* version)
{
    *version = kSoftwareVersion;
    return 0;
}

// These exports do nothing and report success.
int TQ_GetOnOffLineSts(void) { return 0; }
int TQ_Enter_MarkEnv(void) { return 0; }
int TQ_Lever_MarkEnv(void) { return 0; }
int TQ_MarkBufSetMotorPos(void) { return 0; }
int TQ_CancelStop(void) { return 0; }
int TQ_GetMarkRange(void) { return 0; }
int TQ_GetCurPos(void) { return 0; }
int TQ_ResetCard(void) { return 0; }
int TQ_EnableCoord(void) { return 0; }
int TQ_ConfigIO(void) { return 0; }
int TQ_GetTimerValue(void) { return 0; }
int TQ_SetOnOffLine(void) { return 0; }

int TQ_GetWaitInfo(char* text)
{
    return ImmediateFrame("TQ_GetWaitInfo", [&] {
        std::string out;
        // Cleared once the body runs, so an unreadable status returns an empty text; without a
        // link the frame returns first and the buffer is left untouched.
        text[0] = '\0';
        const SCardInfo info = GetCardBusyInfo();
        if (!info.valid)
            return;
        if (info.offLine)
            out += "脱机模式\r\n";
        printTime(out);
        if (EventKnown(static_cast<int>(info.event)))
            out += std::string(EventCondition(static_cast<int>(info.event)).name) + "\r\n";
        GetErrorString(info, out);
        // Bits 25-27 are not covered by GetErrorString; bit 25 asks for scanner detail with
        // selector 1.
        if (info.Bit(25)) {
            out += "闭环振镜异常,无法运行\r\n";
            GetScanErrInfo(1, out);
        }
        if (info.Bit(26))
            out += "In19触发停止,无法运行\r\n";
        if (info.Bit(27))
            out += "分光系统通信异常,无法运行\r\n";
        tagCMD reply{};
        g_Driver.SendFastCmd(17, 0, 0, &reply);
        // In command 17, bit 4 of the first word says the card waits, its low nibble is the wait
        // kind and the second word is the current value.
        PushWaitMsg(out, true, (reply.p1 >> 4) & 1, reply.p1 & 15, reply.p2);
        // The copy is bounded by kWaitInfoCapacity, since the export takes no buffer size.
        CopyTextBounded(out, text, kWaitInfoCapacity);
    });
}

// Moves axis 1 for three seconds and stops it, then makes a full move, zeroing the position
// before, between and after; the waits end early if the link drops, and the result is always 0.
int TQ_Test(void)
{
    TQ_VOR_SetCurPos(1, 0.0);
    TQ_VOR_AxisMove(1, 100.0, 2.0, 10.0, 100.0);
    Sleep(3000);
    TQ_VOR_StopAxis(1, 0, 0, 0);
    while (g_Driver_Conn && VOR_isMoving(1))
        Sleep(10);
    TQ_VOR_SetCurPos(1, 0.0);
    TQ_VOR_AxisMove(1, 100.0, 2.0, 10.0, 100.0);
    while (g_Driver_Conn && VOR_isMoving(1))
        Sleep(10);
    TQ_VOR_SetCurPos(1, 0.0);
    return 0;
}

} // extern "C"
