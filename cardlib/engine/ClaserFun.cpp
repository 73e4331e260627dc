/*
 * Drives each of the two lasers while a task is turned into card words. SetLaserFeature maps the
 * laser type and settings to the outputs that switch the master oscillator, amplifier and red
 * pointer. During a task, BindLevel points the laser at one level's timing record and streams.
 * Try2SwitchLaserOn/Off use the record's state (0 or 2 allow switching on, 1 is on, 2 follows an
 * off), apply the layer delays from UpdateDelay and round the lit stretch to whole PWM periods
 * before LaserOn/LaserOff push the words. In red-light tasks or with the laser locked, output
 * words become fillers.
 */
#include "ClaserFun.h"

#include "engine/BufferedIO.h"
#include "engine/CLineStorage.h"
#include "engine/CPowerFun.h"
#include "engine/LayerTables.h"
#include "engine/MarkDocInfoRecord.h"
#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "services/CIniCfg.h"
#include "services/SystemPara.h"

#include <algorithm>

ClaserFun g_laser[2];

namespace {

// Error numbers handed to SetMarkErrorAndThrow.
constexpr int kErrPwmTimes = 31;
constexpr int kErrAlreadyOn = 32;
constexpr int kErrOffBeforeOn = 33;
constexpr int kErrOnBeforeOff = 38;
// PWM times and fine delays are counted in ticks of 1/48 µs.
constexpr int kTicksPerUs = 48;
constexpr int kMaxFineTicks = 45;
constexpr uint32_t kFineDelayWord = 0x2C000000;
constexpr int kFirstQKillOutput = 26;
// With per-switch master oscillator control, its output drops this many µs after each laser off.
constexpr int64_t kMoOffAfterUs = 5000;

// Pulse-time words carry 24 bits; times of 3 ticks or less go out as 0.
uint32_t TickField(uint32_t ticks)
{
    return ticks <= 3 ? 0u : (ticks & 0xFFFFFFu);
}

// The switch must not light: a red-light task, or the laser switch found locked.
bool DummySwitch()
{
    return !g_bCurMarkLaserOrRed || g_Sys.bLaserLocked != 0;
}

} // namespace

// Picks per-switch oscillator switching when bCloseMoEachLaser is set, otherwise once per task.
// SetLaserFeature reads that setting before any call here.
void ClaserFun::SetMoMode(int moOutput)
{
    if (bCloseMoEachLaser)
        bMoPerSwitch = 1;
    else
        bMoPerTask = 1;
    nMoOutput = moOutput;
}

// All features are reset first, then set by laser index and LASER_TYPE. Index 1 takes power output
// 1 (DA channel 2); any other index takes output 0. bManualPa is applied last, so it clears
// amplifier switching for every type.
void ClaserFun::SetLaserFeature(bool bRead, int index, int bYLS, int topControl)
{
    const CIniCfg cfg = SettingsFile();
    bManualPa = cfg.GetProfileInt("LASER", "bManualPa", 0, bRead);
    bCloseMoEachLaser = cfg.GetProfileInt("LASER", "bCloseMoEachLaser", 0, bRead);
    dbReadyTimeMs = cfg.GetProfileDouble("LASER", "LaserReadyAfterEnableMS", 10.0, bRead);
    nIndex = index;
    bIdlePwm = 0;
    bMoPerTask = 0;
    bMoPerSwitch = 0;
    bPaSwitched = 0;
    nRedOutput = 28;
    nCwOutput = 29;
    bRedBySerial = 0;
    bCwBySerial = 0;
    pPower = &g_power[index == 1 ? 1 : 0];
    pPower->m_pLaser = this;

    // The second laser has no red output except with laser type 6, where it also gets per-task
    // oscillator control on output 28.
    if (index == 1) {
        dbDaCurrentRange = cfg.GetProfileDouble("POWER", "CURRENT_RANGE_DA_OUT_2", 10.0, bRead);
        dbLaserCurrentRange = cfg.GetProfileDouble("POWER", "CURRENT_RANGE_LASER_IN_2", 10.0, bRead);
        pPower->nDaChannel = 2;
        nRedOutput = kNoOutput;
        if (g_Sys.LASER_TYPE == 6) {
            bMoPerTask = 1;
            nMoOutput = 28;
            nRedOutput = 26;
        }
    } else {
        dbDaCurrentRange = cfg.GetProfileDouble("POWER", "CURRENT_RANGE_DA_OUT", 10.0, bRead);
        dbLaserCurrentRange = cfg.GetProfileDouble("POWER", "CURRENT_RANGE_LASER_IN", 10.0, bRead);
        pPower->nDaChannel = 0;
        switch (g_Sys.LASER_TYPE) {
        case 4:
            bPaSwitched = 1;
            nPaOutput = 20;
            nRedOutput = 19;
            bFirstQKill = cfg.GetProfileInt("LASER", "bFirstQKill", 0, bRead);
            nFirstQKillTimeUS = cfg.GetProfileInt("LASER", "nFirstQKillTimeUS", 20, bRead);
            nFirstQKillTimeBeforePwm = cfg.GetProfileInt("LASER", "nFirstQKillTimeBeforePwm", 0, bRead);
            break;
        case 2:
            bIdlePwm = 1;
            SetMoMode(21);
            bPaSwitched = 1;
            nPaOutput = 20;
            nRedOutput = 19;
            break;
        case 3:
            SetMoMode(21);
            bPaSwitched = 1;
            nPaOutput = 20;
            nRedOutput = 19;
            break;
        case 6:
            bIdlePwm = 1;
            if (!topControl)
                SetMoMode(21);
            bPaSwitched = 1;
            nPaOutput = 20;
            nRedOutput = 19;
            break;
        case 5:
            bMoPerSwitch = 1;
            nMoOutput = 25;
            dbReadyTimeMs = cfg.GetProfileDouble("LASER", "YLSReadyAfterEnableMS", 6.0, bRead);
            break;
        // Types 1 and 7 drive red and CW over serial. bYLS 1 switches the oscillator on output 25
        // with each laser switch. bYLS 3 drops the red output. topControl leaves per-task
        // oscillator control and its ready time unset.
        case 1:
        case 7:
            bRedBySerial = 1;
            bCwBySerial = 1;
            if (bYLS == 1) {
                bMoPerSwitch = 1;
                nMoOutput = 25;
                dbReadyTimeMs = cfg.GetProfileDouble("LASER", "YLSReadyAfterEnableMS", 6.0, bRead);
            } else {
                if (bYLS == 3)
                    nRedOutput = kNoOutput;
                if (!topControl) {
                    SetMoMode(23);
                    dbReadyTimeMs = cfg.GetProfileDouble("LASER", "YLRReadyAfterEnableMS", 200.0, bRead);
                }
            }
            break;
        default:
            break;
        }
    }
    if (bManualPa == 1)
        bPaSwitched = 0;
}

// The record and streams are only pointed to, so they must outlive the binding until the next
// BindLevel.
void ClaserFun::BindLevel(CLaserOnceInfo& once, MarkVec& laserStream, MarkVec& outStream)
{
    m_pOnce = &once;
    m_pLaserStream = &laserStream;
    m_pOutStream = &outStream;
}

CLaserOnceInfo& ClaserFun::Once()
{
    return BoundPart(m_pOnce);
}

MarkVec& ClaserFun::LaserStream()
{
    return BoundPart(m_pLaserStream);
}

MarkVec& ClaserFun::OutStream()
{
    return BoundPart(m_pOutStream);
}

// A PWM layer of -1 makes isQupdated false, so the first tryUpdateLaserQ of a task takes its
// record.
void ClaserFun::ResetSwitching()
{
    m_nPwmLayer = -1;
    m_bLaserOn = false;
    m_bDelaysActive = true;
}

uint32_t ClaserFun::Live(uint32_t word, bool dummy) const
{
    return dummy ? kFillerWord : word;
}

// The header family depends on nIndex, and the low 24 bits hold the ticks through TickField: 3
// ticks go out as 0, and 0x1000005 as 5.
uint32_t ClaserFun::HighWord(uint32_t ticks) const
{
    return (nIndex == 1 ? 0x18000000u : 0x11000000u) | TickField(ticks);
}

uint32_t ClaserFun::LowWord(uint32_t ticks) const
{
    return (nIndex == 1 ? 0x19000000u : 0x12000000u) | TickField(ticks);
}

uint32_t ClaserFun::IdleHighWord(uint32_t ticks) const
{
    return (nIndex == 1 ? 0x1A000000u : 0x13000000u) | TickField(ticks);
}

uint32_t ClaserFun::IdleLowWord(uint32_t ticks) const
{
    return (nIndex == 1 ? 0x1B000000u : 0x14000000u) | TickField(ticks);
}

uint32_t ClaserFun::GateWord(bool on) const
{
    return (nIndex == 1 ? 0x1C000000u : 0x16000000u) | (on ? 1u : 0u);
}

// The raw delays are read as int32. With zoom 10, raw -25 gives a whole delay of -3 µs with a rest
// of 5, which becomes 5*48/10 = 24 fine ticks; raw 37 gives 3 µs and 33 ticks. The rest stays
// below zoom, so the fine part is under 48 ticks before the 45 cap. With zoom 1 there are no fine
// ticks.
void ClaserFun::UpdateDelay(const TQ1000LayLaser& layer)
{
    // The record's delay fields carry signed values: a negative on delay lights
    // the laser ahead of the scanner. Whole microseconds are rounded down so
    // that the fine part (in ticks, added after) is never negative.
    const int64_t zoom = std::max(1, g_Sys.nLaserDelayZoom);
    const auto whole = [zoom](uint32_t raw) {
        const int64_t value = static_cast<int32_t>(raw);
        return value >= 0 ? value / zoom : -((-value + zoom - 1) / zoom);
    };
    const auto fine = [zoom](uint32_t raw, int64_t wholeUs) {
        const int64_t rest = static_cast<int32_t>(raw) - wholeUs * zoom;
        return static_cast<int>(std::min<int64_t>(kMaxFineTicks, rest * kTicksPerUs / zoom));
    };
    const int64_t on = whole(layer.nLaserOnDelay);
    const int64_t off = whole(layer.nLaserOffDelay);
    m_nOnDelay = static_cast<int>(on);
    m_nOffDelay = static_cast<int>(off);
    m_nFineOn = zoom > 1 ? fine(layer.nLaserOnDelay, on) : 0;
    m_nFineOff = zoom > 1 ? fine(layer.nLaserOffDelay, off) : 0;
}

void ClaserFun::Qupdate(int layer, const TQ1000LayLaser& record)
{
    m_nPwmLayer = layer;
    m_nPwmHigh = record.nPwmHigh;
    m_nPwmLow = record.nPwmLow;
}

// True once any layer was taken and both tick times match; the layer number itself is not
// compared.
bool ClaserFun::isQupdated(int layer, const TQ1000LayLaser& record) const
{
    (void)layer;
    return m_nPwmLayer >= 0 && m_nPwmHigh == record.nPwmHigh && m_nPwmLow == record.nPwmLow;
}

// High or low times of 1 or 2 ticks throw; 0 and 3 or more pass. Non-idle lasers only record the
// times, since LaserOn sends them with each switch. Idle-PWM lasers act only on a change: they set
// changed, check the duty in laser tasks (high 10, low 14 differ by 4 and throw unless duty
// changes are allowed), and push the PWM words at once.
void ClaserFun::tryUpdateLaserQ(const TQ1000LayLaser& record, int layer, bool& changed)
{
    const auto tooShort = [](uint32_t ticks) { return ticks == 1 || ticks == 2; };
    if (tooShort(record.nPwmHigh) || tooShort(record.nPwmLow))
        SetMarkErrorAndThrow(kErrPwmTimes);
    if (!bIdlePwm) {
        Qupdate(layer, record);
        return;
    }
    if (isQupdated(layer, record))
        return;
    Qupdate(layer, record);
    changed = true;
    if (!g_bCurMarkLaserOrRed)
        return;
    const int64_t difference = static_cast<int64_t>(record.nPwmLow) - static_cast<int64_t>(record.nPwmHigh);
    if (!g_Sys.bAllowFiberPwmDutyChange && (difference > 3 || difference < -3))
        SetMarkErrorAndThrow(kErrPwmTimes);
    PushPwmOn();
}

// Delays apply only while m_bDelaysActive; otherwise the scanner time is used unchanged.
int64_t ClaserFun::getLaserOnTime(int64_t t) const
{
    return m_bDelaysActive ? t + m_nOnDelay : t;
}

int64_t ClaserFun::getLaserOffTime(int64_t t) const
{
    return m_bDelaysActive ? t + m_nOffDelay : t;
}

// On delay minus off delay: 100 and 60 give 40; 0 while delays are inactive.
int64_t ClaserFun::LaserLessScan() const
{
    return m_bDelaysActive ? m_nOnDelay - m_nOffDelay : 0;
}

// Rounds the lit stretch to whole PWM periods. A partial period counts only if its ticks exceed
// the high time. With high 40 and low 56 ticks, the period is 2 µs; a 5 µs stretch leaves 48 ticks
// over, which is more than 40, so off becomes on+6. With high 48 and low 48, the result is on+4.
void ClaserFun::AdjustLaserOffTimeByQ(int64_t on, int64_t& off) const
{
    const double period = (m_nPwmHigh + m_nPwmLow) / static_cast<double>(kTicksPerUs);
    const double k = (off - on) / period;
    const double whole = static_cast<double>(static_cast<int64_t>(k));
    const double fraction = k - whole;
    if (fraction * period * kTicksPerUs > m_nPwmHigh)
        off = on + static_cast<int64_t>((whole + 1) * period);
    else
        off = on + static_cast<int64_t>(whole * period);
}

// Reports too short both before rounding and after it, which can shrink the stretch to nothing.
// Rounding is skipped when either PWM time is 0.
bool ClaserFun::getLaserOffTime(int64_t t, int64_t on, int64_t& off) const
{
    off = getLaserOffTime(t);
    if (off <= on)
        return true;
    if (m_nPwmHigh != 0 && m_nPwmLow != 0)
        AdjustLaserOffTimeByQ(on, off);
    return on >= off;
}

// Takes the on time from the bound record, or 0 when no level is bound.
void ClaserFun::getCurOffTime(int64_t t, int64_t& off) const
{
    getLaserOffTime(t, m_pOnce ? m_pOnce->onTime : 0, off);
}

// Only from state 0 or 2. A new on time at or before the previous off throws 38. A stretch too
// short to light leaves the state as it was and writes no words.
void ClaserFun::Try2SwitchLaserOn(int64_t onScan, int64_t offScan)
{
    CLaserOnceInfo& once = Once();
    if (once.state != 0 && once.state != 2)
        return;
    const int64_t on = getLaserOnTime(onScan);
    if (once.state == 2 && once.offTime >= on)
        SetMarkErrorAndThrow(kErrOnBeforeOff);
    int64_t off = 0;
    if (getLaserOffTime(offScan, on, off))
        return;
    once.onTime = on;
    LaserOn(LaserStream(), OutStream(), on);
    once.state = 1;
}

// From state 1, the off time is delayed and rounded against the recorded on time. With
// g_bContinueLineForTail, no off words are written, but the state still becomes 2. The second
// branch closes a laser left on across levels when continuing a head: m_nOnTime is set 100 before
// offScan so the check in LaserOff passes, and off uses offScan without delay.
void ClaserFun::Try2SwitchLaserOff(int64_t offScan)
{
    CLaserOnceInfo& once = Once();
    if (once.state == 1) {
        int64_t off = 0;
        getCurOffTime(offScan, off);
        if (off <= once.onTime)
            SetMarkErrorAndThrow(kErrOffBeforeOn);
        once.offTime = off;
        if (!g_bContinueLineForTail)
            LaserOff(LaserStream(), off);
        once.state = 2;
        return;
    }
    if (m_bLaserOn && g_bContinueLineForHead) {
        m_nOnTime = offScan - 100;
        once.offTime = offScan;
        LaserOff(LaserStream(), offScan);
        once.state = 2;
    }
}

// Words go out in this order: oscillator on ahead by the ready time (10 ms puts it at t-10000), a
// first-pulse kill pulse on output 26, the fine delay, amplifier, output 1, PWM, then the fine
// reset at t+1. Switching on while already on throws unless a head line is continued.
void ClaserFun::LaserOn(MarkVec& laserStream, MarkVec& outStream, int64_t t)
{
    const bool dummy = DummySwitch();
    if (m_bLaserOn && !g_bContinueLineForHead)
        SetMarkErrorAndThrow(kErrAlreadyOn);
    m_bLaserOn = true;
    m_nOnTime = t;
    if (PlanRecording() && !dummy)
        g_MarkInfoPlan.updataLaserState(true, true, static_cast<double>(t));
    if (bMoPerSwitch)
        laserStream.push_back({t - static_cast<int64_t>(dbReadyTimeMs * 1000), Live(BufferOutNoValue(nMoOutput, 1), dummy)});
    if (bFirstQKill) {
        const int64_t start = t - 1 - nFirstQKillTimeBeforePwm;
        outStream.push_back({start, Live(BufferOutNoValue(kFirstQKillOutput, 1), dummy)});
        outStream.push_back({start + nFirstQKillTimeUS, Live(BufferOutNoValue(kFirstQKillOutput, 0), dummy)});
    }
    const bool fine = g_Sys.nLaserDelayZoom > 1;
    if (fine)
        laserStream.push_back({t, Live(kFineDelayWord | 1u | (static_cast<uint32_t>(m_nFineOn) & 63u) << 1, dummy)});
    if (bPaSwitched)
        laserStream.push_back({t, Live(BufferOutNoValue(nPaOutput, 1), dummy)});
    laserStream.push_back({t, g_Sys.bOut1IsLaser ? Live(BufferOutNoValue(1, 1), dummy) : kFillerWord});
    if (!bIdlePwm)
        BUF_PWM_ON(laserStream, t, m_nPwmHigh, m_nPwmLow, dummy);
    if (fine)
        laserStream.push_back({t + 1, Live(kFineDelayWord, dummy)});
}

// Mirrors LaserOn. The gate is closed only for non-idle lasers, so idle PWM keeps running between
// marks.
void ClaserFun::LaserOff(MarkVec& laserStream, int64_t t)
{
    const bool dummy = DummySwitch();
    if (!m_bLaserOn)
        SetMarkErrorAndThrow(kErrAlreadyOn);
    if (t <= m_nOnTime)
        SetMarkErrorAndThrow(kErrOffBeforeOn);
    m_bLaserOn = false;
    m_nOffTime = t;
    if (PlanRecording() && !dummy)
        g_MarkInfoPlan.updataLaserState(false, true, static_cast<double>(t));
    const bool fine = g_Sys.nLaserDelayZoom > 1;
    if (fine)
        laserStream.push_back({t, Live(kFineDelayWord | 1u | (static_cast<uint32_t>(m_nFineOff) & 63u) << 1, dummy)});
    if (!bIdlePwm)
        laserStream.push_back({t, Live(GateWord(false), dummy)});
    laserStream.push_back({t, g_Sys.bOut1IsLaser ? Live(BufferOutNoValue(1, 0), dummy) : kFillerWord});
    if (bPaSwitched)
        laserStream.push_back({t, Live(BufferOutNoValue(nPaOutput, 0), dummy)});
    if (fine)
        laserStream.push_back({t + 1, Live(kFineDelayWord, dummy)});
    if (bMoPerSwitch)
        laserStream.push_back({t + kMoOffAfterUs, Live(BufferOutNoValue(nMoOutput, 0), dummy)});
}

// In a dummy switch the time words are still written; only the gate word becomes a filler.
void ClaserFun::BUF_PWM_ON(MarkVec& stream, int64_t t, uint32_t high, uint32_t low, bool dummy) const
{
    stream.push_back({t, HighWord(high)});
    stream.push_back({t, LowWord(low)});
    stream.push_back({t, dummy ? kFillerWord : GateWord(true)});
}

void ClaserFun::EP_changePow(MarkVec& stream, int64_t t, uint32_t high, uint32_t low) const
{
    BUF_PWM_ON(stream, t, high, low, false);
}

// Goes straight into the mark data rather than a level stream, between two one-unit delays.
void ClaserFun::PushPwmOn() const
{
    PushMarkDelay(1);
    PushMarkData(0, 0, HighWord(m_nPwmHigh));
    PushMarkData(0, 0, LowWord(m_nPwmLow));
    PushMarkData(0, 0, GateWord(true));
    PushMarkDelay(1);
}

// Loads the idle high and low times, then closes the gate; dtAfter is the second timing argument
// of the gate word.
void ClaserFun::PushPwmOff(uint32_t high, uint32_t low, int64_t dtAfter) const
{
    PushMarkData(1, 0, IdleHighWord(high));
    PushMarkData(1, 0, IdleLowWord(low));
    PushMarkData(1, dtAfter, GateWord(false));
}

// Sets only the switch state, without any words; LaserOn/LaserOff checks later rely on it.
void ClaserFun::SetLaserOn(int64_t t)
{
    m_bLaserOn = true;
    m_nOnTime = t;
}

void ClaserFun::SetLaserOff(int64_t t)
{
    m_bLaserOn = false;
    m_nOffTime = t;
}
