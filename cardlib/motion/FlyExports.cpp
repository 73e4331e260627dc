// The immediate fly-marking exports: encoder set-up and read-back, the
// encoder position buffer, and the rotary-fly centre.
#include "engine/LineSteps.h"
#include "include/TQMarkCardLib.h"
#include "motion/CFlyEncode.h"
#include "services/CardHelpers.h"
#include "services/ExportFrame.h"
#include "services/SystemPara.h"

#include <cmath>

namespace {

constexpr int kErrNan = 6;
constexpr double kFixed13 = 8192.0;

uint32_t Fixed13(double value)
{
    return static_cast<uint32_t>(TruncToInt32(value * kFixed13));
}

int ReadEncPosBuf(const char* name, unsigned int* status, int* position)
{
    return ImmediateFrame(name, [&] {
        const tagCMD reply = g_Driver.Exchange(102, 0, 0);
        *position = static_cast<int>(reply.p2);
        *status = reply.p1;
        g_FlyEncode.CheckEncPosBuf(reply.p1, reply.p2);
    });
}

} // namespace

extern "C" {

int TQ_SetFlyPara(void)
{
    return ImmediateFrame("TQ_SetFlyPara", [] {
        g_Sys.InitParaFly(true);
        g_FlyEncode.Configure();
        g_Sys.SetFlyPara(nullptr);
    });
}

int TQ_SetFlyEncInitPos(int position)
{
    return ImmediateFrame("TQ_SetFlyEncInitPos",
                          [&] { g_Driver.SendFastCmd(101, 0, static_cast<uint32_t>(position)); });
}

int TQ_GetEncPos(int* position)
{
    return ImmediateFrame("TQ_GetEncPos",
                          [&] { *position = static_cast<int>(g_Driver.Exchange(100, 0, 0).p2); });
}

int TQ_GetBufferCnt(int* flag, unsigned short* count)
{
    return ImmediateFrame("TQ_GetBufferCnt", [&] {
        const uint32_t word = g_Driver.Exchange(100, 0, 0).p1;
        *count = static_cast<unsigned short>(word & 0xFFFF);
        *flag = static_cast<int>((word >> 16) & 1);
    });
}

int TQ_SetOffsetCompensation(double a, double b)
{
    // The second value travels first: that is the card's order.
    return ImmediateFrame("TQ_SetOffsetCompensation",
                          [&] { g_Driver.SendFastCmd(105, Fixed13(b), Fixed13(a)); });
}

int TQ_GetEncPosBuf2(unsigned int* status, int* position)
{
    return ReadEncPosBuf("TQ_GetEncPosBuf2", status, position);
}

int TQ_GetEncPosBuf(unsigned int* status, int* position)
{
    return ReadEncPosBuf("TQ_GetEncPosBuf", status, position);
}

int TQ_GetEncBufPosAbs(unsigned int* status, double* millimetres)
{
    return ImmediateFrame("TQ_GetEncBufPosAbs", [&]() -> int {
        int position = 0;
        TQ_GetEncPosBuf2(status, &position);
        const double perMm = FlyPulsesPerMm();
        if (perMm == 0.0) {
            // Without counts per millimetre there is no position in mm.
            LogBoth("TQ_GetEncBufPosAbs", "FLY/nEncPPM is 0: no position in mm");
            return TQ_ERR_GENERAL;
        }
        *millimetres = g_FlyEncode.EncPosAbs() / perMm;
        return 0;
    });
}

int TQ_SetEncPosBufSwitch(int on)
{
    return ImmediateFrame("TQ_SetEncPosBufSwitch", [&] {
        g_FlyEncode.ResetRunState();
        g_Driver.SendFastCmd(103, 1, on ? 0u : 1u);
    });
}

int TQ_GetRotateCent(double* centreX, double* centreY, double x0, double y0, double x1, double y1,
                     double angleDegrees)
{
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
        !std::isfinite(angleDegrees))
        return kErrNan;
    const double turns = std::fmod(std::fabs(angleDegrees), 360.0);
    // A whole turn leaves every point where it was: no centre is defined.
    if (turns == 0.0)
        return TQ_ERR_GENERAL;
    // Half a turn: the centre lies midway, exactly (the general solution
    // divides by the sine and loses precision there).
    if (turns == 180.0) {
        *centreX = (x0 + x1) / 2.0;
        *centreY = (y0 + y1) / 2.0;
        return 0;
    }
    double cx = 0.0, cy = 0.0;
    GetRotateCent(x0, y0, x1, y1, angleDegrees, cx, cy);
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return TQ_ERR_GENERAL;
    *centreX = cx;
    *centreY = cy;
    return 0;
}

} // extern "C"
