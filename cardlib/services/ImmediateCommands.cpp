// Exported queries and single commands that are one immediate exchange.

#include "calibration/CScan.h"
#include "calibration/DriveUnits.h"
#include "engine/MarkState.h"
#include "include/TQMarkCardLib.h"
#include "services/CBrokenBlock.h"
#include "services/CardHelpers.h"
#include "services/CardTask.h"
#include "services/ExportFrame.h"
#include "services/ScannerMoves.h"
#include "services/SystemPara.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// The scanner position the card reports, in millimetres of each axis's own
// field. Reported as measured: no factor is applied on top, the operator and
// the host read this as the real position.
void SplitPositionMm(uint32_t word, double* x, double* y)
{
    *x = g_scan.m_cali.BitToMm(0, static_cast<int>(word & 0xFFFF));
    *y = g_scan.m_cali.BitToMm(1, static_cast<int>(word >> 16));
}

uint32_t RedBit(int mode)
{
    // Modes 0 and 2 leave the red bit clear; every other mode sets it.
    return (mode != 0 && mode != 2) ? 1u : 0u;
}

// An extended command code of the plain form (n << 8) | 0x55.
bool IsPlainExtendedCode(uint16_t code)
{
    // A non-zero high byte is required: 0x0355 qualifies, 0x0055 does not.
    return (code & 0xFF) == 0x55 && code > 0xFF;
}

// The card's box calibration switched off for a move to raw field values,
// and back to what the settings say when the move is done. A move that
// fails (the scanner does not arrive in time, an exchange fails) switches
// it back as well while the link is up: the card would otherwise mark on
// uncorrected until its command page is written again.
class UncorrectedMove
{
public:
    // Switches the card's box calibration off as soon as the object exists, before any move
    // command.
    UncorrectedMove() { g_Driver.SendFastCmd(6, 1, 1); }
    ~UncorrectedMove()
    {
        // Skips after Restore or without a link, so a normal end restores the setting only once.
        if (m_restored || !g_Driver_Conn)
            return;
        try {
            SendSetting();
        } catch (...) {
            // The failure that ends the move is the one reported.
        }
    }
    UncorrectedMove(const UncorrectedMove&) = delete;
    UncorrectedMove& operator=(const UncorrectedMove&) = delete;

    // After a move that arrived: a failure here is the export's own.
    void Restore()
    {
        m_restored = true;
        SendSetting();
    }

private:
    // Sends the low bit of bCardNotCaliBox as the setting.
    static void SendSetting() { g_Driver.SendFastCmd(6, 1, static_cast<uint32_t>(g_Sys.bCardNotCaliBox & 1)); }

    bool m_restored = false;
};

} // namespace

// Polls command 6 with sub-code 0 until bit 0 of its first word clears, with the same deadline and
// timeout error as WaitCardIdle; a dropped link ends the wait quietly.
void WaitScannerArrived()
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(g_nCardTaskTimeoutMs);
    while (g_Driver_Conn && (g_Driver.Exchange(6, 0, 0).p1 & 1)) {
        if (std::chrono::steady_clock::now() > deadline) {
            logErr.text("WaitScannerArrived", YLog::Error, MsgText(TQ_ERR_TASK_TIMEOUT));
            throw MyException(true, TQ_ERR_TASK_TIMEOUT);
        }
    }
}

void SendDriveMove(uint32_t x, uint32_t y, uint32_t z, uint32_t red)
{
    // Y is split: its low 10 bits fill bits 22-31 of the second word beside the 21 bits of X, and
    // bits 10-20 go to the low bits of the first word, with Z from bit 12 and the red bit at 28.
    // For example, y = 0x1234 sends 0x4 in the first word and 0x234 at the top of the second.
    g_Driver.SendFastCmd(4, ((y >> 10) & 0x7FF) | (z << 12) | (red << 28), (x & 0x1FFFFF) | (y << 22));
}

extern "C" {

int TQ_GetMarkStatus(unsigned int* busy)
{
    *busy = g_bRunning ? 1 : 0;
    return 0;
}

int TQ_GetHdVer(unsigned int* version)
{
    return ImmediateFrame("TQ_GetHdVer", [&] { *version = g_Driver.Exchange(81, 0, 0).p1; });
}

int TQ_GetUniqueID(unsigned char* id7)
{
    // Filled before the frame: without a link the caller gets seven bytes of 2, and a failing
    // exchange leaves byte 0 at 0.
    std::memset(id7, 2, 7);
    return ImmediateFrame("TQ_GetUniqueID", [&] {
        id7[0] = 0;
        const tagCMD reply = g_Driver.Exchange(90, 0, 0);
        // Bytes 0-3 are the second word, lowest byte first; bytes 4-6 are the low three bytes of
        // the first word.
        for (int i = 0; i < 4; ++i)
            id7[i] = static_cast<unsigned char>(reply.p2 >> (8 * i));
        id7[4] = static_cast<unsigned char>(reply.p1);
        id7[5] = static_cast<unsigned char>(reply.p1 >> 8);
        id7[6] = static_cast<unsigned char>(reply.p1 >> 16);
    });
}

int TQ_GetScanPosX(unsigned short* x)
{
    // The raw 16-bit X half of the position word, unconverted.
    return ImmediateFrame("TQ_GetScanPosX",
                          [&] { *x = static_cast<unsigned short>(g_Driver.Exchange(6, 2, 0).p2); });
}

int TQ_GetScanPos(double* x, double* y)
{
    return ImmediateFrame("TQ_GetScanPos",
                          [&] { SplitPositionMm(g_Driver.Exchange(6, 2, 0).p2, x, y); });
}

int TQ_GetScanPosFB(double* x, double* y)
{
    // The same split as TQ_GetScanPos, but from sub-code 0 of command 6, the exchange
    // WaitScannerArrived polls.
    return ImmediateFrame("TQ_GetScanPosFB",
                          [&] { SplitPositionMm(g_Driver.Exchange(6, 0, 0).p2, x, y); });
}

int TQ_GetScsiInfo(unsigned int* a, unsigned int* b)
{
    return ImmediateFrame("TQ_GetScsiInfo", [&] {
        const tagCMD reply = g_Driver.Exchange(41, 0, 0);
        *a = reply.p1;
        *b = reply.p2;
    });
}

int get_debug(unsigned short* kind, unsigned int* value, unsigned int* extra)
{
    // kind is 0 and value stays unchanged unless the first word matches one of two formats.
    return ImmediateFrame("get_debug", [&] {
        *kind = 0;
        const tagCMD reply = g_Driver.Exchange(87, 0, 0);
        *extra = reply.p2;
        const uint32_t r1 = reply.p1;
        const auto kindOf = [](uint32_t nibble, bool withNine) -> unsigned short {
            switch (nibble) {
            case 0xB: return 1;
            case 0xC: return 2;
            case 0xA: return 3;
            case 0x9: return withNine ? 4 : 0;
            default: return 0;
            }
        };
        // Checked first because a top byte of 0xA5 also has a top nibble of 0xA. For example,
        // 0xA5B00010 gives value 0x10 * 6 = 96 and kind 1 (nibble 0xB); nibble 9 counts only in
        // the second format.
        if ((r1 >> 24) == 0xA5) {
            *value = (r1 & 0xFFFFF) * 6;
            *kind = kindOf((r1 >> 20) & 0xF, false);
        } else if ((r1 >> 28) == 0xA) {
            *value = r1 & 0xFFFFFF;
            *kind = kindOf((r1 >> 24) & 0xF, true);
        }
    });
}

int TQ_SendCtrlCmd(unsigned short code, unsigned int p1, unsigned int p2, unsigned int* r1,
                   unsigned int* r2)
{
    return ImmediateFrame("TQ_SendCtrlCmd", [&] {
        // Code 0x100 is handled locally: it reads an off-line document at the low 24 bits of p1
        // and leaves r1 and r2 untouched.
        if (code == 0x100) {
            g_brokenBlock.ReadOffDoc(p1 & 0xFFFFFF, p2);
            return;
        }
        if (g_Sys.bCmdWithNum && IsPlainExtendedCode(code))
            code = static_cast<unsigned short>(((code >> 8) + 0x100) & 0xFFFF);
        const tagCMD reply = g_Driver.Exchange(code, p1, p2);
        // A caller that only sends a command passes no reply words.
        if (r1)
            *r1 = reply.p1;
        if (r2)
            *r2 = reply.p2;
    });
}

int TQ_ClearAlarm(void)
{
    logInfo.text("TQ_ClearAlarm", YLog::Info, "");
    return ImmediateFrame("TQ_ClearAlarm", [] {
        // The same clear pulse as AskClearCardErrors; the log line above is written even without a
        // link.
        g_Driver.SendFastCmd(82, 0, 0x400);
        Sleep(10);
        g_Driver.SendFastCmd(82, 1, 0x400);
    });
}

int debug_switch(int on)
{
    return ImmediateFrame("debug_switch",
                          [&] { g_Driver.SendFastCmd(82, static_cast<uint32_t>(on), 0x10); });
}

int TQ_Mark_Pause(void)
{
    return ImmediateFrame("TQ_Mark_Pause", [] {
        logInfo.text("TQ_Mark_Pause", YLog::Info, "");
        g_Driver.SendFastCmd(82, 0, 0x1);
    });
}

int TQ_Mark_ReMark(void)
{
    return ImmediateFrame("TQ_Mark_ReMark", [] {
        logInfo.text("TQ_Mark_ReMark", YLog::Info, "");
        g_Driver.SendFastCmd(82, 0, 0x2);
    });
}

int TQ_MicMoveScan3(const double* xyz, int mode)
{
    return ImmediateFrame("TQ_MicMoveScan3", [&] {
        // Refused unless the mark state is -2 or the setting allows it; the frame passes the
        // returned 2 through as the result.
        if (g_nMarkState_n1_Start_0_Obj_1 != -2 && !g_Sys.bAllowMicMoveScanWhenMark) {
            ReportAndShow("TQ_MicMoveScan3", "Can't MicMoveScan when Running mark");
            return 2;
        }
        const uint32_t red = RedBit(mode);
        if (!g_Sys.bNewBoxCali) {
            int bx = 0;
            int by = 0;
            int bz = 0;
            g_scan.m_cali.MmToBit(xyz[0], xyz[1], 0.0, bx, by, bz);
            // Old calibration puts both bit values in the second word, X low and Y high, with the
            // red bit at bit 16 of the first word.
            g_Driver.SendFastCmd(4, (red << 16) | 0x7FFF,
                                 static_cast<uint32_t>(bx) | (static_cast<uint32_t>(by) << 16));
        } else {
            SendDriveMove(REAL_mmPos2DriveOrgPos(xyz[0]), REAL_mmPos2DriveOrgPos(xyz[1]),
                          g_Sys.ScanMmToBit(xyz[2]), red);
        }
        // Stored before the wait, so a timeout still leaves the new position recorded.
        g_scan.m_dbCurX = xyz[0];
        g_scan.m_dbCurY = xyz[1];
        WaitScannerArrived();
        return 0;
    });
}

int TQ_MicMoveScan(double x, double y, int mode)
{
    const double xyz[3] = {x, y, 0.0};
    return TQ_MicMoveScan3(xyz, mode);
}

int TQ_ScanMove2Bit(unsigned short x, unsigned short y)
{
    return ImmediateFrame("TQ_ScanMove2Bit", [&] {
        const int t = getTailBit();
        // Shifted left by getTailBit before packing; the recorded millimetre position uses the
        // unshifted values.
        const uint32_t xs = static_cast<uint32_t>(x) << t;
        const uint32_t ys = static_cast<uint32_t>(y) << t;
        // From here until Restore the card runs uncorrected; an exception out of the wait restores
        // the setting through the destructor.
        UncorrectedMove uncorrected;
        SendDriveMove(xs, ys, 0, 0);
        g_scan.m_dbCurX = g_scan.m_cali.BitToMm(0, x);
        g_scan.m_dbCurY = g_scan.m_cali.BitToMm(1, y);
        WaitScannerArrived();
        // Called only after arrival, so a failed restore becomes the export's own error.
        uncorrected.Restore();
    });
}

int TQ_ScanMM2Bit(int mode, unsigned short* outX, unsigned short* outY, double x, double y)
{
    return ImmediateFrame("TQ_ScanMM2Bit", [&] {
        int bx = 0;
        int by = 0;
        int bz = 0;
        g_scan.m_cali.MmToBit(x, y, 0.0, bx, by, bz);
        // The expected bit position comes from the fast calibration before the move, so outX and
        // outY are filled even when the move fails.
        g_scan.m_fastCali.MATX_SRC1(static_cast<unsigned short>(bx), static_cast<unsigned short>(by),
                                    *outX, *outY, RedBit(mode) != 0, 1);
        const int moved = TQ_MicMoveScan(x, y, mode);
        if (moved != 0)
            return moved;
        const uint32_t word = g_Driver.Exchange(6, 2, 0).p2;
        const double dx = static_cast<double>(word & 0xFFFF) - *outX;
        const double dy = static_cast<double>(word >> 16) - *outY;
        // Logs the Euclidean distance in bits between the reported and the expected position: dx 3
        // and dy 4 log 5.000.
        OutputDebugString(std_string_format("%.3f", std::sqrt(dx * dx + dy * dy)));
        return 0;
    });
}

} // extern "C"
