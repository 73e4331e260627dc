/*
 * Drives the motor axes through the card's immediate commands. InitExtCmd sets the command code
 * variables. UpdateMotorPara loads each axis's settings into g_AxisData and sends them to the
 * card, and the extern "C" TQ_VOR_ exports each run one operation inside ImmediateFrame. SAxisData
 * turns physical units into card words: pulse periods, 24-bit acceleration words and position
 * words offset by 0x7FFFFF. Exports take 1-based axis numbers checked against nAxisCount and
 * kMaxAxes, while helpers put the 0-based index into bit 28 and above. Homing shares an atomic
 * stop-request mask with TQ_VOR_StopAxis.
 */
#include "AxisInterface.h"

#include "engine/YLog.h"
#include "include/TQMarkCardLib.h"
#include "services/AfxMessage.h"
#include "services/CIniCfg.h"
#include "services/CPortalis.h"
#include "services/CardHelpers.h"
#include "services/CardInfo.h"
#include "services/ExportFrame.h"
#include "services/MessageTable.h"
#include "services/MyException.h"
#include "services/SystemPara.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <string>

// The codes start in the numbered form 0x100 | n until InitExtCmd reassigns them.
// FAST_VKN_GET_VerNeed is never reassigned there, so it keeps 0x14E.
uint16_t CTRL_SET_AXIS_VEL = 0x120;
uint16_t CTRL_SET_AXIS_ACC = 0x121;
uint16_t CTRL_SET_AXIS_HOME_LIMIT_VEL = 0x122;
uint16_t CTRL_SET_AXIS_HOME_ACC = 0x123;
uint16_t CTRL_SET_AXIS_HOME_VEL = 0x124;
uint16_t CTRL_SET_AXIS_MOVE = 0x125;
uint16_t CTRL_GET_AXIS_STS = 0x126;
uint16_t CTRL_SET_GEAR_RATIO = 0x127;
uint16_t CTRL_GET_MOTOR_IO = 0x128;
uint16_t CTRL_SET_MOTOR_OUT = 0x129;
uint16_t CTRL_SET_AXIS_POS = 0x12A;
uint16_t CTRL_SET_HOME_MODE = 0x12B;
uint16_t CTRL_SET_EMO_ACC = 0x12C;
uint16_t CTRL_STOP_AXIS = 0x12D;
uint16_t CTRL_SET_ENCODE = 0x12E;
uint16_t CTRL_SET_SOFT_HOME = 0x12F;
uint16_t CTRL_SET_MANUAL_VEL = 0x130;
uint16_t CTRL_SET_MANUAL_ACC = 0x131;
uint16_t CTRL_SET_MANUAL_MODE = 0x132;
uint16_t CTRL_SET_PAUSESTOPLEVEL = 0x133;
uint16_t CTRL_SET_STK_PARAM = 0x134;
uint16_t CTRL_SET_EXT_CURPOS = 0x135;
uint16_t FAST_VKN_SET_PARA = 0x148;
uint16_t FAST_VKN_GET_STATE = 0x149;
uint16_t FAST_VKN_MOVE_SCAN = 0x14A;
uint16_t FAST_VKN_SET_LIGHT_POS = 0x14B;
uint16_t FAST_lAgent_bYLS = 0x14D;
uint16_t FAST_VKN_GET_VerNeed = 0x14E;

// Indexed by axis number minus one.
SAxisData g_AxisData[kMaxAxes];

namespace {

// Axes whose homing wait was asked to stop.
std::atomic<uint32_t> g_axisStopRequests{0};

// The negated test also sends NaN to 0, along with zero and negatives. Values at or beyond 2^64
// saturate, and anything else is truncated toward zero.
uint64_t Saturate(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 18446744073709551615.0)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(v);
}

uint32_t Saturate32(double v)
{
    const uint64_t w = Saturate(v);
    return w > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(w);
}

// Index 1 gives 0x10000000; the 24-bit payloads sit below these bits.
uint32_t AxisBits(int index)
{
    return static_cast<uint32_t>(index) << 28;
}

void Send(uint16_t code, uint32_t p1, uint32_t p2, tagCMD* reply = nullptr)
{
    g_Driver.SendFastCmd(code, p1, p2, reply);
}

// Both limits are tested because nAxisCount may be larger than kMaxAxes.
bool AxisInRange(int axis)
{
    return axis >= 1 && axis <= g_Sys.nAxisCount && axis <= kMaxAxes;
}

// Reports the axis-number error under the caller's name; returns its code.
int AxisNumberError(const char* name)
{
    ReportCode(name, TQ_ERR_AXIS_NUMBER);
    return TQ_ERR_AXIS_NUMBER;
}

// Stores and sends the difference between the requested and the stored soft home, not the
// requested value. For example, a stored 2.0 and a home of 5.0 leave 3.0. UpdateMotorPara calls it
// with 0 right after LoadAxis has zeroed dbSoftHome, so that call stores 0.
void SetAxisSoftHome(int axis, double home)
{
    SAxisData& a = g_AxisData[axis - 1];
    const double d = home - a.dbSoftHome;
    a.dbSoftHome = d;
    Send(CTRL_SET_SOFT_HOME, AxisBits(axis - 1), a.PositionWord(d));
}

// Each ratio is masked to 12 bits, with g1 and g3 in the low halves and g2 and g4 in bits 12-23.
// For 1, 2, 4, 8 this sends p1 = axis bits | 0x002001 and p2 = 0x008004.
void SetAxisGearRatio(int axis, uint16_t g1, uint16_t g2, uint16_t g3, uint16_t g4)
{
    Send(CTRL_SET_GEAR_RATIO,
         AxisBits(axis - 1) | (static_cast<uint32_t>(g2 & 0xFFF) << 12) | (g1 & 0xFFFu),
         (static_cast<uint32_t>(g4 & 0xFFF) << 12) | (g3 & 0xFFFu));
}

// The acceleration word is masked to 24 bits but not range-checked, unlike in AxisMove.
void SetAxisStopAcc(int axis, double acc)
{
    const SAxisData& a = g_AxisData[axis - 1];
    Send(CTRL_SET_EMO_ACC, AxisBits(axis - 1) | (a.AccelerationWord(acc) & 0xFFFFFF), 0);
}

// Takes a 0-based index. p1 carries the period for a tenth of the speed, which is about ten times
// longer, and p2 the period for the full speed.
void SetAxisLimitVel(int index, double v)
{
    const SAxisData& a = g_AxisData[index];
    Send(CTRL_SET_AXIS_HOME_LIMIT_VEL, AxisBits(index) | (a.Period(v / 10) & 0xFFFFFF),
         a.Period(v) & 0xFFFFFF);
}

// The home acceleration word is sent in both parameters of its command.
void SetAxisHomeVel(int index, double v, double acc, double dist)
{
    const SAxisData& a = g_AxisData[index];
    Send(CTRL_SET_AXIS_HOME_VEL, AxisBits(index) | (a.Period(v) & 0xFFFFFF), a.PositionWord(dist));
    const uint32_t accWord = a.AccelerationWord(acc) & 0xFFFFFF;
    Send(CTRL_SET_AXIS_HOME_ACC, AxisBits(index) | accWord, accWord);
}

void SetAxisManualVelAcc(int index, double v, double acc)
{
    const SAxisData& a = g_AxisData[index];
    Send(CTRL_SET_MANUAL_VEL, AxisBits(index) | (a.Period(v / 10) & 0xFFFFFF), a.Period(v) & 0xFFFFFF);
    const uint32_t accWord = a.AccelerationWord(acc) & 0xFFFFFF;
    Send(CTRL_SET_MANUAL_ACC, AxisBits(index) | accWord, accWord);
}

// p1 packs the four home modes as nibbles, with axis index 0 lowest. p2 fills its nibbles from the
// lowest with the indices of the axes whose order is 0, then 1, 2 and 3. Unused nibbles stay 0xF,
// and orders outside 0..3, such as 15, leave an axis out. Orders {15,0,15,15} give 0xFFF1. Two
// axes with the same order take consecutive slots in index order.
void SetHomeMode(const int modes[4], const int orders[4])
{
    const uint32_t p1 = (modes[0] & 15u) | ((modes[1] & 15u) << 4) | ((modes[2] & 15u) << 8) |
                        ((modes[3] & 15u) << 12);
    uint32_t p2 = 0xFFFF;
    int slot = 0;
    for (int order = 0; order < 4; ++order) {
        for (int j = 0; j < 4; ++j) {
            if (orders[j] != order)
                continue;
            p2 &= ~(0xFu << (4 * slot));
            p2 |= static_cast<uint32_t>(j) << (4 * slot);
            ++slot;
        }
    }
    Send(CTRL_SET_HOME_MODE, p1, p2);
}

// p2 is axis 0's half unit in pulses, rounded and clamped to 1..0xFFFFFE. Bits 0-3 of p1 are set
// where nEncFlagA is 0, bits 4-7 from nEncSns and bits 8-11 from nEncFlagB. Bits 12-20 hold three
// sensor levels for each of axes 1-3, and the limit enables fill bits 23-31.
void SetEncodeType()
{
    const SAxisData* a = g_AxisData;
    const double half = a[0].dbPulsePerUnit * a[0].dbHalfUnit + 0.5;
    const uint32_t p2 = half > 16777214.0 ? 0xFFFFFE : (half < 1.0 ? 1 : static_cast<uint32_t>(half));
    uint32_t p1 = 0;
    for (int k = 0; k < kMaxAxes; ++k) {
        p1 |= (a[k].nEncFlagA == 0 ? 1u : 0u) << k;
        p1 |= (a[k].nEncSns != 0 ? 1u : 0u) << (4 + k);
        p1 |= (a[k].nEncFlagB != 0 ? 1u : 0u) << (8 + k);
    }
    for (int k = 0; k < 3; ++k) {
        const int base = 12 + 3 * k;
        p1 |= (a[k].nSnsLevel2 != 0 ? 1u : 0u) << base;
        p1 |= (a[k].nSnsLevel1 != 0 ? 1u : 0u) << (base + 1);
        p1 |= (a[k].nSnsLevel3 != 0 ? 1u : 0u) << (base + 2);
    }
    // Limit enables of axes 1-3 (P, N, H), read from the settings file.
    const CIniCfg cfg = SettingsFile();
    const int bitP[3] = {24, 27, 30};
    const int bitN[3] = {25, 28, 31};
    const int bitH[3] = {26, 29, 23};
    for (int i = 0; i < g_Sys.nAxisCount && i < 3; ++i) {
        if (a[i].nLimitEnable == 0)
            continue;
        const std::string n = std::to_string(i);
        const int p = cfg.GetProfileInt("MOTOR", ("bEnLimitP" + n).c_str(), 0);
        const int neg = cfg.GetProfileInt("MOTOR", ("bEnLimitN" + n).c_str(), 0);
        const int h = cfg.GetProfileInt("MOTOR", ("bEnLimitH" + n).c_str(), 0);
        // Enabling both positive and home limits is only reported; both bits are still set below.
        if (p && h)
            ReportAndShow("UpdateMotorPara", "轴正限位与零点限位不能同时使能！");
        p1 |= (p ? 1u : 0u) << bitP[i];
        p1 |= (neg ? 1u : 0u) << bitN[i];
        p1 |= (h ? 1u : 0u) << bitH[i];
    }
    Send(CTRL_SET_ENCODE, p1, p2);
}

// Pause levels go in bits 0-3 and stop levels in bits 4-7, one bit per axis.
void SetPauseStopLevel()
{
    uint32_t p1 = 0;
    for (int k = 0; k < kMaxAxes; ++k) {
        p1 |= (g_AxisData[k].nPauseLevel != 0 ? 1u : 0u) << k;
        p1 |= (g_AxisData[k].nStopLevel != 0 ? 1u : 0u) << (4 + k);
    }
    Send(CTRL_SET_PAUSESTOPLEVEL, p1, 0);
}

// 0 and 1 pass through, 2 and 3 become 6 and 7, and anything else becomes 14 (axis file) or 15.
// For the axis file the low bit is flipped, so 0 gives 1 and 2 gives 7. TQ_VOR_SearchHome accepts
// only 0, 1, 6 and 7.
int HomeModeCode(int value, bool axisFile)
{
    int mode;
    if (value == 0 || value == 1)
        mode = value;
    else if (value == 2 || value == 3)
        mode = value + 4;
    else
        return axisFile ? 14 : 15;
    return axisFile ? (mode ^ 1) : mode;
}

// k is 1-based and names the section, for example "AXIS1". Several key and section names differ
// between the two file kinds.
void LoadAxis(const CIniCfg& file, bool axisFile, int k)
{
    SAxisData& a = g_AxisData[k - 1];
    const std::string section = "AXIS" + std::to_string(k);
    const char* s = section.c_str();
    a.dbHomeLowAcc = file.GetProfileDouble(s, "HomeLAcc", 200.0);
    a.dbHomeDis = file.GetProfileDouble(s, "HomeDis", 10.0);
    a.dbHomeHighAcc = file.GetProfileDouble(s, "HomeHAcc", 200.0);
    a.dbHomeHighVel = file.GetProfileDouble(s, "HomeHVel", 50.0);
    a.dbHomeLowVel = file.GetProfileDouble(s, "HomeLVel", 5.0);
    a.dbSoftHome = 0.0;
    a.nHomeMode = HomeModeCode(file.GetProfileInt(s, "HomeMode", 0), axisFile);
    a.bRotary = file.GetProfileInt(s, axisFile ? "AxisMode" : "MODE", 0) != 0;
    const double reduce = file.GetProfileDouble(s, "Reduce", 1.0);
    const double pulses = file.GetProfileDouble(s, "PulsePreScrew", 1000.0);
    // For rotary axes r is Radio times about 2π. With the defaults (reduce 1, 1000 pulses, Radio
    // 10) this gives about 15.9 pulses per unit and 5.73 per unit for dbDegPerMm. A linear axis
    // with Screw 10 gets 100 pulses per unit.
    if (a.bRotary) {
        const double r = file.GetProfileDouble(s, "Radio", 10.0) * 6.2831852;
        a.dbPulsePerUnit = reduce * pulses / r;
        a.dbDegPerMm = 360.0 / r;
    } else {
        a.dbPulsePerUnit = reduce * pulses / file.GetProfileDouble(s, "Screw", 10.0);
    }
    a.nGear[0] = 1;
    a.nGear[1] = 2;
    a.nGear[2] = 4;
    a.nGear[3] = 8;
    a.dbStopAcc = axisFile ? file.GetProfileInt(s, "PtoPMoveHAcc", 1000)
                           : file.GetProfileInt("COMMON", "STPACC", 1000);
    // One sensor level is used for all three sensor-level fields.
    const uint32_t level = static_cast<uint32_t>(file.GetProfileInt(s, "LmtSnsUP", 0));
    a.nSnsLevel1 = a.nSnsLevel2 = a.nSnsLevel3 = level;
    a.nEncFlagA = 0;
    a.bHomeOrderOn = 0;
    a.nEncFlagB = 0;
    a.nHomeOrder = 15;
    a.dbHalfUnit = 0.5;
    a.nLimitEnable = file.GetProfileInt(s, "LmtEnable", 1);
    a.dbManualAcc = 50.0;
    a.dbManualVel = 10.0;
    a.nEncSns = static_cast<uint32_t>(file.GetProfileInt(s, axisFile ? "ENSSns" : "ENCSNS", 0));
    const char* common = axisFile ? "SYSTEM" : "COMMON";
    a.dbMaxVel = file.GetProfileDouble(common, "MaxVel", 300.0);
    a.dbMaxAcc = file.GetProfileDouble(common, "MaxAcc", 500.0);
}

// Velocity is capped at dbMaxVel, but acceleration is not capped at dbMaxAcc.
// CheckParaIsValid24Bit throws for a zero or oversized word, so nothing is sent for such a move.
// Jog mode targets an end of the position range (0xFFFFFE when dir is 1, else 1) with p2 = 2;
// otherwise the absolute position word goes with p2 = 0.
int AxisMove(int axis, double acc, double vel, double pos, unsigned mode, unsigned dir)
{
    if (!AxisInRange(axis))
        return AxisNumberError("AxisMove");
    const int index = axis - 1;
    const SAxisData& a = g_AxisData[index];
    vel = std::min(vel, a.dbMaxVel);
    const uint32_t period = CheckParaIsValid24Bit(a.Period(vel));
    const uint32_t accWord = CheckParaIsValid24Bit(a.AccelerationWord(acc)) & 0xFFFFFF;
    Send(CTRL_SET_AXIS_VEL, AxisBits(index) | SAxisData::StartPeriod(period), period & 0xFFFFFF);
    Send(CTRL_SET_AXIS_ACC, AxisBits(index) | accWord, accWord);
    if (mode == 1) {
        const uint32_t target = dir == 1 ? 0xFFFFFE : 1;
        Send(CTRL_SET_AXIS_MOVE, AxisBits(index) | 0x1000000 | target, 2);
    } else {
        Send(CTRL_SET_AXIS_MOVE, AxisBits(index) | 0x1000000 | a.PositionWord(pos), 0);
    }
    return 0;
}

uint32_t AxisStatus(int axis)
{
    tagCMD reply{};
    Send(CTRL_GET_AXIS_STS, AxisBits(axis - 1), 0, &reply);
    return reply.p1;
}

// Reads the position from the reply to the move command sent with only the axis bits, then
// converts p1 back to units.
double AxisPosition(int axis)
{
    tagCMD reply{};
    Send(CTRL_SET_AXIS_MOVE, AxisBits(axis - 1), 0, &reply);
    return g_AxisData[axis - 1].PositionFromWord(reply.p1);
}

// Waits for the axis to come to rest after homing: ends when it is idle, on
// a stop request for it, on a lost link, or when the card reports an error.
// True only when the axis came to rest.
bool waitUntilIdle(int index)
{
    // Polls about once per millisecond. The card's error state is queried only every 50th round,
    // which keeps the extra requests down.
    const uint32_t stopBit = 1u << index;
    for (int round = 1;; ++round) {
        Sleep(1);
        if (!g_Driver_Conn || (g_axisStopRequests & stopBit))
            return false;
        if ((AxisStatus(index + 1) & 0x410) == 0x400)
            return true;
        if (round % 50 == 0 && GetCardBusyInfo().InError()) {
            LogBoth("waitUntilIdle", "axis wait ended by a card error");
            return false;
        }
    }
}

} // namespace

// Computes 50 / (pulses per microsecond). At 100 pulses per unit and a velocity of 10, this is
// 1000 pulses/s and gives 50000. A velocity of 0 divides to infinity and saturates at 0xFFFFFFFF,
// which the 24-bit checks then reject.
uint32_t SAxisData::Period(double velocity) const
{
    return Saturate32(50.0 / (velocity * dbPulsePerUnit / 1e6));
}

// For example, 50000 gives 1000000, while 900000 would give 18000000 and is capped.
uint32_t SAxisData::StartPeriod(uint32_t period)
{
    const double start = period / 0.05;
    return start > 16777215.0 ? 0xFFFFFF : static_cast<uint32_t>(start);
}

// acceleration × pulses per unit × 2^48 / 2.5e15. For an acceleration of 500 at 100 pulses per
// unit this is about 5629.
uint32_t SAxisData::AccelerationWord(double acceleration) const
{
    return Saturate32(acceleration * dbPulsePerUnit / 2.5e15 * 281474976710656.0);
}

// Rotary positions are divided from degrees into units first. fma adds 0.5 so truncation rounds,
// and 0x7FFFFF is the zero point: 10 units at 100 pulses per unit give 0x8003E7. NaN fails the
// second test and returns 1.
uint32_t SAxisData::PositionWord(double position) const
{
    if (bRotary && dbDegPerMm != 0.0)
        position /= dbDegPerMm;
    const double x = std::fma(position, dbPulsePerUnit, 0.5) + 8388607.0;
    if (x > 16777214.0)
        return 0xFFFFFE;
    if (!(x >= 1.0))
        return 1;
    return static_cast<uint32_t>(x);
}

// Reverses PositionWord on the low 24 bits without the rounding half: 0x8003E7 gives back 10 units
// at 100 pulses per unit. A zero scale reads as 0.
double SAxisData::PositionFromWord(uint32_t word) const
{
    const double position =
        dbPulsePerUnit != 0.0 ? ((word & 0xFFFFFF) - 8388607.0) / dbPulsePerUnit : 0.0;
    return bRotary ? position * dbDegPerMm : position;
}

// Reports by throwing MyException rather than through SetMarkErrorAndThrow.
uint32_t CheckParaIsValid24Bit(uint64_t v)
{
    if (v >= 1 && v <= 0xFFFFFF)
        return static_cast<uint32_t>(v);
    throw MyException(true, 28);
}

// Codes take either form from g_Sys.bCmdWithNum. Sub-code 0x25 becomes 0x125 when numbered and
// 0x2555 otherwise.
void InitExtCmd()
{
    const bool numbered = g_Sys.bCmdWithNum != 0;
    const auto code = [numbered](uint16_t n) {
        return static_cast<uint16_t>(numbered ? (0x100 | n) : ((n << 8) | 0x55));
    };
    CTRL_SET_AXIS_VEL = code(0x20);
    CTRL_SET_AXIS_ACC = code(0x21);
    CTRL_SET_AXIS_HOME_LIMIT_VEL = code(0x22);
    CTRL_SET_AXIS_HOME_ACC = code(0x23);
    CTRL_SET_AXIS_HOME_VEL = code(0x24);
    CTRL_SET_AXIS_MOVE = code(0x25);
    CTRL_GET_AXIS_STS = code(0x26);
    CTRL_SET_GEAR_RATIO = code(0x27);
    CTRL_GET_MOTOR_IO = code(0x28);
    CTRL_SET_MOTOR_OUT = code(0x29);
    CTRL_SET_AXIS_POS = code(0x2A);
    CTRL_SET_HOME_MODE = code(0x2B);
    CTRL_SET_EMO_ACC = code(0x2C);
    CTRL_STOP_AXIS = code(0x2D);
    CTRL_SET_ENCODE = code(0x2E);
    CTRL_SET_SOFT_HOME = code(0x2F);
    CTRL_SET_MANUAL_VEL = code(0x30);
    CTRL_SET_MANUAL_ACC = code(0x31);
    CTRL_SET_MANUAL_MODE = code(0x32);
    CTRL_SET_PAUSESTOPLEVEL = code(0x33);
    CTRL_SET_STK_PARAM = code(0x34);
    CTRL_SET_EXT_CURPOS = code(0x35);
    FAST_VKN_SET_PARA = code(0x48);
    FAST_VKN_GET_STATE = code(0x49);
    FAST_VKN_MOVE_SCAN = code(0x4A);
    FAST_VKN_SET_LIGHT_POS = code(0x4B);
    FAST_lAgent_bYLS = code(0x4D);
}

// Each axis is loaded before its Set calls because those read g_AxisData. The manual speed and
// acceleration sent are the fixed 10 and 50 that LoadAxis also stores. Home mode, encoder and
// pause/stop words then cover all four table entries, loaded or not, and the result is always 1.
int UpdateMotorPara()
{
    bool axisFile = false;
    const CIniCfg file("DeviceVOR.ini", axisFile);
    const int count = std::min(g_Sys.nAxisCount, kMaxAxes);
    for (int k = 1; k <= count; ++k) {
        LoadAxis(file, axisFile, k);
        const SAxisData& a = g_AxisData[k - 1];
        SetAxisSoftHome(k, 0.0);
        SetAxisGearRatio(k, 1, 2, 4, 8);
        SetAxisStopAcc(k, a.dbStopAcc);
        SetAxisLimitVel(k - 1, a.dbHomeHighVel);
        SetAxisHomeVel(k - 1, a.dbHomeLowVel, a.dbHomeLowAcc, a.dbHomeDis);
        SetAxisManualVelAcc(k - 1, 10.0, 50.0);
    }
    int modes[4];
    int orders[4];
    for (int k = 0; k < kMaxAxes; ++k) {
        modes[k] = g_AxisData[k].nHomeMode;
        // Axes with the home order off get 15, which SetHomeMode leaves out of the order nibbles.
        orders[k] = g_AxisData[k].bHomeOrderOn ? g_AxisData[k].nHomeOrder : 15;
    }
    SetHomeMode(modes, orders);
    SetEncodeType();
    SetPauseStopLevel();
    Send(CTRL_SET_STK_PARAM, 1, 0);
    return 1;
}

// Goes through the export, so it runs its own frame. The export's result is ignored, so a failure
// or a bad axis leaves status 0 and reads as not moving.
bool VOR_isMoving(int axis)
{
    unsigned int status = 0;
    TQ_VOR_GetAxisSts(static_cast<short>(axis), &status);
    return (status & 16) != 0;
}

extern "C" {

int TQ_VOR_GetAxisSts(short axis, unsigned int* status)
{
    return ImmediateFrame("TQ_VOR_GetAxisSts", [&] {
        if (!AxisInRange(axis))
            return AxisNumberError("TQ_VOR_GetAxisSts");
        *status = AxisStatus(axis);
        return 0;
    });
}

int TQ_VOR_GetMotorDi(unsigned int* inputs)
{
    return ImmediateFrame("TQ_VOR_GetMotorDi", [&] {
        tagCMD reply{};
        // Uses the literal code 33 rather than a code from the table, and reports reply p2.
        Send(33, 0, 0, &reply);
        *inputs = reply.p2;
    });
}

int TQ_VOR_GetAxisPos(short axis, double* position)
{
    return ImmediateFrame("TQ_VOR_GetAxisPos", [&] {
        if (!AxisInRange(axis))
            return AxisNumberError("TQ_VOR_GetAxisPos");
        *position = AxisPosition(axis);
        return 0;
    });
}

int TQ_VOR_GetHomeSts(unsigned int* states)
{
    return ImmediateFrame("TQ_VOR_GetHomeSts", [&] {
        *states = 0;
        tagCMD reply{};
        // Reads the reply to the move command with zero parameters. The states are the low 16 bits
        // of p2 with fixed bits inverted.
        Send(CTRL_SET_AXIS_MOVE, 0, 0, &reply);
        *states = (reply.p2 & 0xFFFF) ^ 0x2222;
    });
}

int TQ_VOR_SetHomeMode(short mode1, short mode2, short mode3, short mode4, short order1,
                       short order2, short order3, short order4)
{
    return ImmediateFrame("TQ_VOR_SetHomeMode", [&] {
        const int modes[4] = {mode1, mode2, mode3, mode4};
        const int orders[4] = {order1, order2, order3, order4};
        SetHomeMode(modes, orders);
    });
}

// Returns 2 after a message box for home modes other than 0, 1, 6 and 7. Otherwise it gives this
// axis order 0 and all others 15, so for axis 2 the order word is 0xFFF1.
int TQ_VOR_SearchHome(int axis)
{
    return ImmediateFrame("TQ_VOR_SearchHome", [&] {
        logInfo.w("TQ_VOR_SearchHome", YLog::Info, "%d", axis);
        if (!AxisInRange(axis))
            return AxisNumberError("TQ_VOR_SearchHome");
        const SAxisData& a = g_AxisData[axis - 1];
        const int mode = a.nHomeMode;
        if (mode != 0 && mode != 1 && mode != 6 && mode != 7) {
            AfxMessageBox("回零方式不支持", 8);
            return 2;
        }
        int modes[4];
        int orders[4];
        for (int k = 0; k < kMaxAxes; ++k) {
            modes[k] = g_AxisData[k].nHomeMode;
            orders[k] = k == axis - 1 ? 0 : 15;
        }
        // The axis's stop bit is cleared before the start, so an earlier stop request does not end
        // the wait at once.
        g_axisStopRequests &= ~(1u << (axis - 1));
        SetHomeMode(modes, orders);
        // The same command as TQ_VOR_SearchHomeAll; the order just sent limits it to this axis.
        Send(CTRL_SET_AXIS_MOVE, 0x1000000, 1);
        // The back-off move follows only a homing that came to rest: not
        // after a stop, a lost link or a card error.
        if (waitUntilIdle(axis - 1) && std::fabs(AxisPosition(axis)) < 0.0001 &&
            (mode == 0 || mode == 1)) {
            // Backs off by dbHomeDis at the high homing speed: forward for mode 0, backward for
            // mode 1.
            AxisMove(axis, a.dbHomeHighAcc, a.dbHomeHighVel, mode == 0 ? a.dbHomeDis : -a.dbHomeDis,
                     0, 0);
            waitUntilIdle(axis - 1);
        }
        logInfo.text("TQ_VOR_SearchHome", YLog::Info, "");
        return 0;
    });
}

int TQ_VOR_SearchHomeAll(void)
{
    logInfo.text("TQ_VOR_SearchHomeAll", YLog::Trace, "");
    return ImmediateFrame("TQ_VOR_SearchHomeAll", [&] { Send(CTRL_SET_AXIS_MOVE, 0x1000000, 1); });
}

int TQ_VOR_StopAxis(int s1, int s2, int s3, int s4)
{
    // One bit per axis, for example s1 and s3 giving 0b0101. It is recorded before the frame runs,
    // so a homing wait on those axes ends at its next poll.
    const uint32_t mask = (s1 != 0) | ((s2 != 0) << 1) | ((s3 != 0) << 2) | ((s4 != 0) << 3);
    g_axisStopRequests |= mask;
    return ImmediateFrame("TQ_VOR_StopAxis", [&] {
        OutputDebugString("stop Axis");
        Send(CTRL_STOP_AXIS, mask, 0);
    });
}

int TQ_VOR_AxisMove(short axis, double acc, double dec, double vel, double pos)
{
    (void)dec; // the acceleration serves both ways
    logInfo.w("TQ_VOR_AxisMove", YLog::Trace, "%f", pos);
    return ImmediateFrame("TQ_VOR_AxisMove", [&] { return AxisMove(axis, acc, vel, pos, 0, 0); });
}

// dir 1 jogs toward the top of the position range; any other value jogs toward the bottom.
int TQ_VOR_AxisMoveJOG(short axis, int dir, double acc, double dec, double vel)
{
    (void)dec;
    logInfo.w("TQ_VOR_AxisMoveJOG", YLog::Trace, "%d", dir);
    return ImmediateFrame("TQ_VOR_AxisMoveJOG", [&] {
        return AxisMove(axis, acc, vel, 0.0, 1, static_cast<unsigned>(dir));
    });
}

int TQ_VOR_SetCurPos(int axis, double pos)
{
    return ImmediateFrame("TQ_VOR_SetCurPos", [&] {
        if (!AxisInRange(axis))
            return AxisNumberError("TQ_VOR_SetCurPos");
        // The position is scaled by the axis, and rotary positions are taken in degrees.
        Send(CTRL_SET_EXT_CURPOS, AxisBits(axis - 1), g_AxisData[axis - 1].PositionWord(pos));
        return 0;
    });
}

int TQ_VOR_SetAxisSoftHome(short axis, double home)
{
    return ImmediateFrame("TQ_VOR_SetAxisSoftHome", [&] {
        if (!AxisInRange(axis))
            return AxisNumberError("TQ_VOR_SetAxisSoftHome");
        SetAxisSoftHome(axis, home);
        return 0;
    });
}

int TQ_VOR_GetAxisSoftHome(short axis, double* home)
{
    return ImmediateFrame("TQ_VOR_GetAxisSoftHome", [&] {
        if (!AxisInRange(axis))
            return AxisNumberError("TQ_VOR_GetAxisSoftHome");
        *home = g_AxisData[axis - 1].dbSoftHome;
        return 0;
    });
}

int TQ_VOR_SetAxisStopAcc(short axis, double acc)
{
    return ImmediateFrame("TQ_VOR_SetAxisStopAcc", [&] {
        if (!AxisInRange(axis))
            return AxisNumberError("TQ_VOR_SetAxisStopAcc");
        SetAxisStopAcc(axis, acc);
        return 0;
    });
}

int TQ_VOR_SetAxisGearRatio(short axis, unsigned short g1, unsigned short g2, unsigned short g3,
                            unsigned short g4)
{
    return ImmediateFrame("TQ_VOR_SetAxisGearRatio", [&] {
        if (!AxisInRange(axis))
            return AxisNumberError("TQ_VOR_SetAxisGearRatio");
        SetAxisGearRatio(axis, g1, g2, g3, g4);
        return 0;
    });
}

int TQ_VOR_SetSTKManualMode(bool mode, int enable, int axis, int ratio)
{
    return ImmediateFrame("TQ_VOR_SetSTKManualMode", [&] {
        if (!AxisInRange(axis))
            return AxisNumberError("TQ_VOR_SetSTKManualMode");
        // Card kind 0 forces mode on and enable off whatever the caller passed.
        if (g_Sys.nCardKind == 0) {
            mode = true;
            enable = 0;
        }
        // p2 holds the 0-based axis index in 4 bits. The ratio then goes out masked to 12 bits
        // through the gear-ratio command, without axis bits.
        Send(CTRL_SET_MANUAL_MODE, (enable != 0 ? 1u : 0u) | (mode ? 0x10u : 0u),
             static_cast<uint32_t>(axis - 1) & 15);
        Send(CTRL_SET_GEAR_RATIO, static_cast<uint32_t>(ratio) & 0xFFF, 0);
        return 0;
    });
}

int TQ_VOR_SetMotorPara(void)
{
    // UpdateMotorPara's return value is dropped; the frame decides the result.
    return ImmediateFrame("TQ_VOR_SetMotorPara", [] { UpdateMotorPara(); });
}

// Sends nothing and always returns 0, as does TQ_VOR_GetMotorDo.
int TQ_VOR_SetMotorDo(void)
{
    return 0;
}

int TQ_VOR_GetMotorDo(void)
{
    return 0;
}

} // extern "C"
