/*
 * Drives every configured laser and power output during a task and builds timed output frames for
 * laser commands. Most functions loop over LaserCount() or PowerCount(), read settings from g_Sys
 * and per-layer values from g_LasP, and queue words with PushMarkData and PushMarkDelay instead of
 * acting at once. The frame builders collect output edges at times counted from zero. EmitEvents
 * then orders those edges and shifts them by the current mark time before queuing them. The Uart
 * helpers send only when the settings route that function over the serial line.
 */
#include "LaserGroup.h"

#include "calibration/CScan.h"
#include "engine/BufferedIO.h"
#include "engine/CPowerFun.h"
#include "engine/ClaserFun.h"
#include "engine/LayerTables.h"
#include "engine/LineSteps.h"
#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "include/TQMarkCardLib.h"
#include "peripherals/LaserSerial.h"
#include "services/SystemPara.h"

#include <algorithm>
#include <string>

namespace {

// Thrown by Mult_LaserPowerLen when a dot without a dot wave asks for less than 1 µs.
constexpr int kErrDotTooShort = 30;
// Both creatSerialData overloads queue these words around every frame they build.
constexpr uint32_t kFrameStartWord = 0x51500001;
constexpr uint32_t kFrameEndWord = 0x51500000;
// These are the values of nSerialFor3YLPN2Red1CW0none that route the red pointer, CW mode and
// pulse width over the serial port; any other value makes the matching Uart function send nothing.
constexpr int kSerialRed = 2;
constexpr int kSerialCw = 1;
constexpr int kSerialPulseWidth = 3;

// bImmediate picks UartCmdSend or UartBufSend for each of the count bytes.
void SendSerial(const uint8_t* bytes, int count, bool bImmediate)
{
    for (int i = 0; i < count; ++i) {
        if (bImmediate)
            UartCmdSend(bytes[i]);
        else
            UartBufSend(bytes[i]);
    }
}

bool SerialServes(int selector)
{
    return g_Sys.nSerialFor3YLPN2Red1CW0none == selector;
}

// The events are taken by value so they can be sorted. The stable sort keeps events of equal time
// in the order they were added, so a data word pushed before a strobe edge at the same time is
// still queued first. Times stay relative until GetMarkTime is added.
void EmitEvents(MarkVec events)
{
    std::stable_sort(events.begin(), events.end(), [](const MarkUnit& a, const MarkUnit& b) { return a.time < b.time; });
    const int64_t base = GetMarkTime();
    for (MarkUnit unit : events) {
        unit.time += base;
        PushMarkData(&unit);
    }
}

} // namespace

// The count is clamped to 0..2, so a settings value out of range never makes the loops below go
// past the second laser.
int LaserCount()
{
    return std::clamp(g_Sys.nLaserCount, 0, 2);
}

int PowerCount()
{
    return std::clamp(g_Sys.nPowerCount, 0, 2);
}

// Only lasers that switch MO per task are handled here. For each one the MO output goes high, then
// the stream waits dbReadyTimeMs times 1000 before the next laser.
void tryOnMo()
{
    for (int k = 0; k < LaserCount(); ++k) {
        const ClaserFun& laser = g_laser[k];
        if (!laser.bMoPerTask)
            continue;
        PushMarkData(1, 1, BufferOutNoValue(laser.nMoOutput, 1));
        PushMarkDelay(static_cast<int64_t>(laser.dbReadyTimeMs * 1000));
    }
}

// Lasers that switch MO per task or per switch get their MO output driven low; the others are left
// as they are.
void tryOffMo()
{
    for (int k = 0; k < LaserCount(); ++k) {
        const ClaserFun& laser = g_laser[k];
        if (laser.bMoPerTask || laser.bMoPerSwitch)
            PushMarkData(5000, 1, BufferOutNoValue(laser.nMoOutput, 0));
    }
}

void tryOffPa()
{
    for (int k = 0; k < LaserCount(); ++k) {
        const ClaserFun& laser = g_laser[k];
        if (laser.bPaSwitched || laser.bManualPa)
            PushMarkData(1, 1, BufferOutNoValue(laser.nPaOutput, 0));
    }
}

// Lasers with idle PWM get a 1000 delay and then the idle high and low timing with the
// nPrrBeforeMoPaUS lead. All other lasers get the pre-PWM timing with a lead of 1.
void tryOffPwm()
{
    const SystemPara& s = g_Sys;
    for (int k = 0; k < LaserCount(); ++k) {
        const ClaserFun& laser = g_laser[k];
        if (laser.bIdlePwm) {
            PushMarkDelay(1000);
            laser.PushPwmOff(static_cast<uint32_t>(s.nIdlePwmH), static_cast<uint32_t>(s.nIdlePwmL),
                             s.nPrrBeforeMoPaUS);
        } else {
            laser.PushPwmOff(static_cast<uint32_t>(s.nPrePwmH), static_cast<uint32_t>(s.nPrePwmL), 1);
        }
    }
}

// Inside a task (bEnd false) every power output is set to 0. At the task end this happens only
// when MarkEndResetDaToZero is set.
void tryResetPower(bool bEnd)
{
    if (bEnd && !g_Sys.MarkEndResetDaToZero)
        return;
    for (int k = 0; k < PowerCount(); ++k)
        g_power[k].PushPower(nullptr, 0, 0.0);
}

// With on == 1 it reads each red output and stores in m_bRedWasOn whether it was lit. It then
// turns the output off for a laser task, or on for a red-light task. Any other value undoes only
// that change. Example: in a laser task a lit red output goes off at the start and comes back on
// at the end, while an unlit one is left alone both times. Outputs outside bits 0..31 are skipped.
// A failed TQ_GetOutput leaves that laser untouched.
void RedSwitch(int on)
{
    for (int k = 0; k < LaserCount(); ++k) {
        ClaserFun& laser = g_laser[k];
        const int b = laser.nRedOutput;
        if (b < 0 || b > 31)
            continue;
        const uint32_t bit = 1u << b;
        if (on == 1) {
            unsigned int outputs = 0;
            if (TQ_GetOutput(&outputs) != 0)
                continue;
            laser.m_bRedWasOn = (outputs & bit) != 0;
            if (g_bCurMarkLaserOrRed && laser.m_bRedWasOn)
                TQ_Output(bit, 0);
            else if (!g_bCurMarkLaserOrRed && !laser.m_bRedWasOn)
                TQ_Output(bit, bit);
            continue;
        }
        if (g_bCurMarkLaserOrRed && laser.m_bRedWasOn)
            TQ_Output(bit, bit);
        else if (!g_bCurMarkLaserOrRed && !laser.m_bRedWasOn)
            TQ_Output(bit, 0);
    }
}

void updateLaserDelay(int layer)
{
    for (int k = 0; k < LaserCount(); ++k)
        g_laser[k].UpdateDelay(g_LasP[k][layer]);
}

void trySwitchUart(uint32_t mask, uint32_t values, bool bImmediate)
{
    for (int k = 0; k < LaserCount(); ++k) {
        const ClaserFun& laser = g_laser[k];
        // Only a mask naming exactly one output counts. With mask 0x8 and nRedOutput 3, bit 3 of
        // values goes to the red command; a mask covering several bits sends nothing.
        const auto single = [mask](int output) { return output >= 0 && output < 32 && mask == (1u << output); };
        if (laser.bRedBySerial && single(laser.nRedOutput))
            UartSetRed(static_cast<char>((values >> laser.nRedOutput) & 1), bImmediate);
        if (laser.bCwBySerial && single(laser.nCwOutput))
            UartSetCW(static_cast<char>((values >> laser.nCwOutput) & 1), bImmediate);
    }
}

// Queues one empty line first. Then each laser is switched on with an on time of at least 1, its
// power output is synced to the current mark speed, and SetLaserOff(1000000) is called.
void Mult_LaserPowerOn()
{
    FillOneEmptyLine(0, 0);
    for (int k = 0; k < LaserCount(); ++k) {
        ClaserFun& laser = g_laser[k];
        laser.LaserOn(laser.LaserStream(), laser.OutStream(), std::max<int64_t>(1, laser.getLaserOnTime(0)));
        g_power[k].PowerSynWithLaser(g_scan.m_dbSpeedMark);
        laser.SetLaserOff(1000000);
    }
}

void Mult_LaserPowerOff(bool bNoRamp)
{
    FillOneEmptyLine(0, 0);
    for (int k = 0; k < LaserCount(); ++k) {
        ClaserFun& laser = g_laser[k];
        CPowerFun& power = g_power[k];
        // The off time is at least 1. Unless bNoRamp is set, a line-wave power with a ramp-out
        // list replays that ramp from the off time, and the off time grows by the steps sent.
        // Example: off 100 with 20 steps of 10 becomes 300.
        int64_t off = std::max<int64_t>(1, laser.getLaserOffTime(0));
        if (!bNoRamp && power.m_nMode == CPowerFun::kLineWave && !power.m_rampOut.empty()) {
            power.Once().time = off;
            power.m_nSteadySteps = 0;
            power.m_nOutStepsToSend = power.m_nOutSteps;
            power.GetPowOutData(g_scan.m_dbSpeedMark);
            off += static_cast<int64_t>(power.m_nOutStepsToSend) * power.m_nStep;
        }
        laser.SetLaserOn(-1000000);
        laser.LaserOff(laser.LaserStream(), off);
    }
}

// Each laser is switched on at 0 and off at its own time. That time is the dot-wave duration when
// the power has dot points, otherwise dotUs, which must be at least 1 or error 30 is thrown.
// Example: laser 0 with dotUs 200 and laser 1 with a 350 wave returns 350.
int Mult_LaserPowerLen(int dotUs)
{
    if (LaserCount() == 0)
        return -1;
    int longest = 0;
    for (int k = 0; k < LaserCount(); ++k) {
        ClaserFun& laser = g_laser[k];
        CPowerFun& power = g_power[k];
        const bool wave = power.m_nMode == CPowerFun::kDotWave && !power.m_dotPoints.empty();
        int time = dotUs;
        if (wave)
            time = static_cast<int>(power.GetDotPowTm());
        else if (dotUs < 1)
            SetMarkErrorAndThrow(kErrDotTooShort);
        laser.Try2SwitchLaserOn(0, time);
        laser.Try2SwitchLaserOff(time);
        if (wave)
            power.GetDotPowData(g_scan.m_dbSpeedMark, false);
        longest = std::max(longest, time);
    }
    return longest;
}

// This overload checks the live power outputs, while the layer overloads check the layer tables.
// Each returns true only when no entry has its wave on.
bool Mult_AllDotPowerRampDisable()
{
    for (int k = 0; k < PowerCount(); ++k) {
        if (g_power[k].m_nDotWaveOn)
            return false;
    }
    return true;
}

bool Mult_AllDotPowerRampDisable(int layer)
{
    for (int k = 0; k < LaserCount(); ++k) {
        if (g_LasP[k][layer].nDotWaveOn)
            return false;
    }
    return true;
}

bool Mult_AllLinPowerRampDisable(int layer)
{
    for (int k = 0; k < LaserCount(); ++k) {
        if (g_LasP[k][layer].nLineWaveOn)
            return false;
    }
    return true;
}

// The on flag goes into the sixth byte of a fixed eleven-byte frame.
void UartSetRed(char on, bool bImmediate)
{
    if (!SerialServes(kSerialRed))
        return;
    const uint8_t bytes[] = {0xAB, 0xCD, 0xFF, 0x02, 0xC9, static_cast<uint8_t>(on), 0, 0, 0, 0, 0};
    SendSerial(bytes, sizeof bytes, bImmediate);
}

// One of two text commands ending in a carriage return is sent, chosen by on.
void UartSetCW(char on, bool bImmediate)
{
    if (!SerialServes(kSerialCw))
        return;
    const std::string text = on ? "EPM\r" : "DPM\r";
    SendSerial(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), bImmediate);
}

// n is added to 0x30 to form the fifth byte of a six-byte frame.
void UartSetPulseWidth(short n, bool bImmediate)
{
    if (!SerialServes(kSerialPulseWidth))
        return;
    const uint8_t bytes[] = {0x24, 0x36, 0x39, 0x3B, static_cast<uint8_t>(0x30 + n), 0x0D};
    SendSerial(bytes, sizeof bytes, bImmediate);
}

// The value is split into a high and a low byte. Type 1 sends both bytes in a framed clocked
// transfer of 32 clocks. Type 2 sends only the low byte, unframed, with 24 clocks. Type 3 sends
// the low byte padded to six bytes through the strobe path. Any other type sends nothing.
void SendPulseWidth(unsigned value)
{
    const uint8_t high = static_cast<uint8_t>(value >> 8);
    const uint8_t low = static_cast<uint8_t>(value);
    switch (g_Sys.LASER_IPG100W_TYPE) {
    case 1: {
        const uint8_t bytes[] = {0xA5, 0x01, high, low};
        creatSerialData(4, 32, 100, 25, 19, 24, bytes, true);
        break;
    }
    case 2: {
        const uint8_t bytes[] = {0xA5, 0x06, low};
        creatSerialData(3, 24, 100, 23, 24, 25, bytes, false);
        break;
    }
    case 3: {
        const uint8_t bytes[] = {0xA5, 0x06, low, 0, 0, 0};
        creatSerialData(6, 100, 31, 24, bytes);
        break;
    }
    default:
        break;
    }
}

// Mode 1 puts waveNo on parallel outputs, keeping only the masked bits. Example: mask 0xF, first
// bit 4 and waveNo 0x25 drive bits 4..7 to 0x50. It then pulses the lock output if one is
// configured. Mode 2 sends a pulse width, but only in a laser task. Mode 3 queues the low 8 bits
// in one word.
void tryUpdateWave(int waveNo)
{
    const SystemPara& s = g_Sys;
    switch (s.nWaveNoMode) {
    case 1: {
        const uint32_t mask = static_cast<uint32_t>(s.nWaveNoMask);
        // The & 31 keeps the shift below 32, so it stays defined.
        const int first = s.nWaveNoFirstBit & 31;
        PushMarkData(1, 1, BufferOutMaskValue(mask << first, (mask & static_cast<uint32_t>(waveNo)) << first));
        if (s.nWaveNoLock != -1) {
            PushMarkData(40000, 1, BufferOutNoValue(s.nWaveNoLock, 1));
            PushMarkData(20000, 1000, BufferOutNoValue(s.nWaveNoLock, 0));
        }
        break;
    }
    case 2:
        if (g_bCurMarkLaserOrRed)
            SendPulseWidth(static_cast<unsigned>(waveNo) & 0xFFFF);
        break;
    case 3:
        PushMarkData(1, 1, 0x28000000u | (static_cast<uint32_t>(waveNo) & 255u));
        break;
    default:
        break;
    }
}

// Strobe and enable are first driven low and given 1000 to settle. Enable rises at 0. Byte i is
// written at bitUs/2 + i·bitUs as the strobe falls, and the strobe rises half a bit later. Both
// outputs drop after the last byte. Example: bitUs 100 and n 6 put the bytes at 50..550 and end at
// 650.
void creatSerialData(int n, int bitUs, int strobeOut, int enableOut, const uint8_t* bytes)
{
    PushMarkData(1, 1, kFrameStartWord);
    PushMarkData(1, 1, BufferOutNoValue(strobeOut, 0));
    PushMarkData(1, 1, BufferOutNoValue(enableOut, 0));
    PushMarkDelay(1000);
    MarkVec events{{0, BufferOutNoValue(enableOut, 1)}};
    for (int i = 0; i < n; ++i) {
        const int64_t t = bitUs / 2 + static_cast<int64_t>(i) * bitUs;
        events.push_back({t, 0x29000000u | static_cast<uint32_t>(bytes[i]) << 4});
        events.push_back({t, BufferOutNoValue(strobeOut, 0)});
        events.push_back({t + bitUs / 2, BufferOutNoValue(strobeOut, 1)});
    }
    const int64_t end = bitUs / 2 + static_cast<int64_t>(n) * bitUs;
    events.push_back({end, BufferOutNoValue(strobeOut, 0)});
    events.push_back({end, BufferOutNoValue(enableOut, 0)});
    EmitEvents(std::move(events));
    PushMarkDelay(1000);
    PushMarkData(1, 1, kFrameEndWord);
}

// Clock k rises at (k+1)·bitUs and falls half a bit later. Data bit j, most significant first, is
// set at bitUs/2 + j·bitUs, so each bit is stable half a bit before its rising edge. Enable stays
// high from 0 to bitUs·(1+clocks). Example for type 1: 32 bits at 50..3150, rising edges at
// 100..3200, enable low at 3300.
void creatSerialData(int n, int clocks, int bitUs, int clockOut, int enableOut, int dataOut,
                     const uint8_t* bytes, bool bFrame)
{
    MarkVec events;
    for (int k = 0; k < clocks; ++k) {
        const int64_t high = static_cast<int64_t>(k) * bitUs + bitUs;
        events.push_back({high, BufferOutNoValue(clockOut, 1)});
        events.push_back({high + bitUs / 2, BufferOutNoValue(clockOut, 0)});
    }
    const int bits = 8 * n;
    for (int j = 0; j < bits; ++j) {
        const int bit = (bytes[j / 8] >> (7 - j % 8)) & 1;
        events.push_back({bitUs / 2 + static_cast<int64_t>(j) * bitUs, BufferOutNoValue(dataOut, bit)});
    }
    events.push_back({bitUs / 2 + static_cast<int64_t>(bits) * bitUs, BufferOutNoValue(dataOut, 0)});
    events.push_back({0, BufferOutNoValue(enableOut, 1)});
    events.push_back({static_cast<int64_t>(bitUs) * (1 + clocks), BufferOutNoValue(enableOut, 0)});

    // The setup words and the low outputs are queued before the timed events. With bFrame, one
    // extra word goes before the events and another after them.
    PushMarkData(1, 1, kFrameStartWord);
    PushMarkData(1, 1, 0x2B000002);
    for (int output : {clockOut, enableOut, dataOut})
        PushMarkData(1, 1, BufferOutNoValue(output, 0));
    if (bFrame)
        PushMarkData(1, 1, 0x2B00000C);
    PushMarkDelay(1000);
    EmitEvents(std::move(events));
    PushMarkDelay(1000);
    if (bFrame)
        PushMarkData(1, 1, 0x2B000004);
    PushMarkData(1, 1, 0x2B000001);
    PushMarkData(1, 1, kFrameEndWord);
}
