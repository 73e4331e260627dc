/*
 * Generates the laser power words of a marking level: a constant power, linear power ramps at the
 * start and end of each line, or a power wave across each dot. UpdatePowerWaveBeforeLaser runs
 * before a layer's laser output; it picks the mode, counts the ramp steps and outputs the starting
 * power. PowerLineWave, PowerSynWithLaser and GetDotPowData then place power events in the bound
 * stream, m_nStep microseconds apart, counted from the laser's on time. Once().progress records
 * which ramps of the current line are out, and Once().time hands the end of the in ramp to the out
 * ramp.
 */
#include "CPowerFun.h"

#include "calibration/CScan.h"
#include "engine/BufferedIO.h"
#include "engine/CLineStorage.h"
#include "engine/ClaserFun.h"
#include "engine/MarkDocInfoRecord.h"
#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "services/SystemPara.h"

#include <algorithm>
#include <cmath>

CPowerFun g_power[2];

namespace {

constexpr double kFullPower = 100000.0;
constexpr int kErrRampTooLong = 21;
constexpr int kLatchOutput = 31;
constexpr uint32_t kPowerWord = 0x29000000;

// A wave step of no length.
constexpr double kNoLength = 1e-5;

int64_t Whole(double v)
{
    return static_cast<int64_t>(v);
}

} // namespace

// A ramp length with unit 0 is a time in milliseconds, converted to microseconds. Any other unit
// is a distance divided by the speed, and a zero speed gives 0.
double GetLineTimeUs(uint32_t unit, double x, double speed)
{
    if (unit == 0)
        return x * 1000.0;
    return speed != 0.0 ? x / speed : 0.0;
}

void CPowerFun::BindLevel(CPowerOnceInfo& once, MarkVec& stream)
{
    m_pOnce = &once;
    m_pStream = &stream;
}

CPowerOnceInfo& CPowerFun::Once()
{
    return BoundPart(m_pOnce);
}

MarkVec& CPowerFun::Stream()
{
    return BoundPart(m_pStream);
}

double CPowerFun::MarkSpeed()
{
    return g_scan.m_dbSpeedMark;
}

// Always at least one step. With a step of 100, 250 us gives 2 and 50 us gives 1.
int32_t CPowerFun::StepsOf(double durationUs) const
{
    return static_cast<int32_t>(std::max(1.0, std::trunc(durationUs / m_nStep)));
}

double CPowerFun::DaRatio(double power) const
{
    double ratio = 1.0;
    if (m_pLaser && m_pLaser->dbDaCurrentRange != 0.0)
        ratio = m_pLaser->dbLaserCurrentRange / m_pLaser->dbDaCurrentRange;
    // Power runs up to 100000 (layer power times 1000). Below that, the range ratio scales
    // linearly, so 50000 halves it.
    if (power < kFullPower)
        ratio = ratio * power / kFullPower;
    return ratio;
}

uint32_t CPowerFun::DaValue(double power) const
{
    // The value has 16 bits: a larger range ratio would reach the channel bits.
    return static_cast<uint32_t>(std::clamp(std::trunc(DaRatio(power) * 4095.0), 0.0, 65535.0));
}

void CPowerFun::PushPower(MarkVec* stream, int64_t time, double power)
{
    m_dbCurPower = power;
    // The power word is real only when the laser or red light is selected and the laser is not
    // locked. Otherwise a filler word keeps its place, and m_dbCurPower changes either way.
    const bool live = g_bCurMarkLaserOrRed && g_Sys.bLaserLocked == 0;
    const uint32_t word = live ? (kPowerWord | (nDaChannel & 0xFF) << 16 | DaValue(power)) : kFillerWord;
    const int64_t width = g_Sys.nPowLockWidthUS;
    if (PlanRecording())
        g_MarkInfoPlan.updataDA(std::trunc(DaRatio(power) * 4095.0 * 16.0), true, static_cast<double>(time));
    // Laser type 2 also pulses output 31 after each power word. In a stream, the on and off pulses
    // sit 0.3 and 0.6 of a step after the word.
    if (g_Sys.LASER_TYPE == 2) {
        const uint32_t latchOn = live ? BufferOutNoValue(kLatchOutput, 1) : kFillerWord;
        const uint32_t latchOff = live ? BufferOutNoValue(kLatchOutput, 0) : kFillerWord;
        if (!stream) {
            PushMarkData(width, 0, word);
            PushMarkData(width, 0, latchOn);
            PushMarkData(width, width, latchOff);
            return;
        }
        stream->push_back({time, word});
        stream->push_back({time + Whole(0.3 * m_nStep), latchOn});
        stream->push_back({time + Whole(0.6 * m_nStep), latchOff});
        return;
    }
    if (!stream) {
        PushMarkData(width, width, word);
        return;
    }
    stream->push_back({time, word});
}

void CPowerFun::PushEpPower(MarkVec* stream, int64_t time, double power)
{
    m_dbCurPower = power;
    if (!m_pLaser)
        return;
    // High and low counts split the PWM period by power. For example, period 100 at power 25000
    // gives high 25 and low 75.
    const double fraction = std::min(1.0, power / kFullPower);
    const uint32_t period = m_pLaser->m_nPwmHigh + m_pLaser->m_nPwmLow;
    const uint32_t high = static_cast<uint32_t>(std::min<double>(period, std::max(0.0, std::round(period * fraction))));
    m_pLaser->EP_changePow(stream ? *stream : Stream(), time, high, period - high);
}

void CPowerFun::UpdatePowerWaveBeforeLaser(const TQ1000LayLaser& layerLaser, bool forDot, bool& changed)
{
    m_nLineWaveOn = layerLaser.nLineWaveOn;
    m_rampIn = layerLaser.rampIn;
    m_rampOut = layerLaser.rampOut;
    // Counting the ramp steps here throws error 21 before any output when the ramps do not fit the
    // buffer.
    if (m_nLineWaveOn)
        DecidePowerInOutLen(MarkSpeed());
    m_nDotWaveOn = layerLaser.nDotWaveOn;
    m_dotPoints = layerLaser.dotPoints;
    if (forDot && m_nDotWaveOn) {
        m_nMode = kDotWave;
        // A line that continues a manually lit laser outputs no starting power.
        if (!g_bContinueLineForHead) {
            OutputFirstPowerWave(layerLaser, true);
            changed = true;
        }
        return;
    }
    if (!forDot && m_nLineWaveOn) {
        m_nMode = kLineWave;
        if (!g_bContinueLineForHead) {
            OutputFirstPowerWave(layerLaser, false);
            changed = true;
        }
        return;
    }
    m_nMode = kConstant;
    const double value = layerLaser.dbPower * 1000.0;
    if (g_bContinueLineForHead) {
        // Kept for PowerLineWave or PowerSynWithLaser, which place it at the laser-on time.
        m_dbPendingPower = value;
        return;
    }
    // A power within 0.001 of the current one outputs nothing and leaves changed as it was.
    if (std::fabs(value - m_dbCurPower) > 0.001) {
        PushPower(nullptr, 0, value);
        changed = true;
    }
}

void CPowerFun::OutputFirstPowerWave(const TQ1000LayLaser& layerLaser, bool forDot)
{
    const RampList& list = forDot ? m_dotPoints : m_rampIn;
    const uint32_t on = forDot ? layerLaser.nDotWaveOn : layerLaser.nLineWaveOn;
    // A mode-1 wave whose first point has no length starts at that point's power. Any other wave
    // starts from 0.
    if (on == 1 && !list.empty() && list.front().x < kNoLength) {
        PushPower(nullptr, 0, list.front().power * 1000.0);
        return;
    }
    PushPower(nullptr, 0, 0.0);
}

void CPowerFun::DecidePowerInOutLen(double speed)
{
    const auto count = [&](const RampList& points) {
        int32_t steps = 0;
        for (const LinePowerRampingPoint& p : points)
            steps = static_cast<int32_t>(steps + std::max(GetLineTimeUs(p.unit, p.x, speed) / m_nStep, 1.0));
        return steps;
    };
    m_nInSteps = count(m_rampIn);
    m_nOutSteps = count(m_rampOut);
    // Both ramps, plus a fifth to spare, must fit the buffered data time. For example, a step of
    // 10 with 30 in steps and 20 out steps needs 600 us.
    if (static_cast<double>(m_nInSteps + m_nOutSteps) * m_nStep * 1.2 > g_Sys.nBufDataUs)
        SetMarkErrorAndThrow(kErrRampTooLong);
}

bool CPowerFun::isTimeEnoughInOut(int64_t lineTime, bool adjust)
{
    const int64_t steps = lineTime / m_nStep;
    const int64_t rest = steps - m_nOutSteps - m_nInSteps;
    // Time left over after both ramps becomes the steady part between them.
    if (rest > 0) {
        m_nOutStepsToSend = m_nOutSteps;
        m_nSteadySteps = rest;
        return true;
    }
    m_nSteadySteps = 0;
    // Without adjust, the ramps keep their full length. In PowerLineWave, a false result with
    // laser state 1 defers the in ramp until state 2.
    if (!adjust) {
        m_nOutStepsToSend = m_nOutSteps;
        return false;
    }
    // Shares the available steps in proportion. For example, 30 in, 20 out and 40 steps give 16
    // out and 24 in. m_nInSteps stays reduced until DecidePowerInOutLen recounts it.
    const int64_t both = static_cast<int64_t>(m_nOutSteps) + m_nInSteps;
    m_nOutStepsToSend = both == 0 ? 0 : static_cast<int32_t>(m_nOutSteps * std::max<int64_t>(steps, 0) / both);
    m_nInSteps = static_cast<int32_t>(std::max<int64_t>(steps, 0) - m_nOutStepsToSend);
    return false;
}

void CPowerFun::GetPowInData(double speed, int64_t t0)
{
    double p = std::trunc(m_dbCurPower);
    int32_t sent = 0;
    for (const LinePowerRampingPoint& point : m_rampIn) {
        const int32_t k = StepsOf(GetLineTimeUs(point.unit, point.x, speed));
        // Each point ramps linearly from the previous point's power over its own k steps, but
        // stops when the in steps run out. From 0 to layer power 50 over 4 steps gives 12500,
        // 25000, 37500, 50000.
        const int32_t m = std::min(k, m_nInSteps - sent);
        if (m <= 0)
            break;
        double value = p;
        for (int32_t i = 1; i <= m; ++i) {
            t0 += m_nStep;
            value = p + i * (point.power * 1000.0 - p) / k;
            PushPower(&Stream(), t0, value);
        }
        p = std::trunc(value);
        sent += m;
    }
    // The out ramp starts here plus the steady steps.
    Once().time = t0;
}

void CPowerFun::GetPowOutData(double speed)
{
    // When the out ramp was shortened, its first skip steps are dropped. Points wholly inside them
    // vanish, and a cut point reaches its power in its remaining m steps. Two 10-step points with
    // 15 steps to send give 5 steps, then 10.
    const int32_t skip = m_nOutSteps - m_nOutStepsToSend;
    int64_t t = Once().time + m_nStep * m_nSteadySteps;
    double p = std::trunc(m_dbCurPower);
    int32_t c = 0;
    for (const LinePowerRampingPoint& point : m_rampOut) {
        const int32_t k = StepsOf(GetLineTimeUs(point.unit, point.x, speed));
        c += k;
        const int32_t m = std::min(c - skip, k);
        if (m <= 0)
            continue;
        double value = p;
        for (int32_t i = 1; i <= m; ++i) {
            t += m_nStep;
            value = p + i * (point.power * 1000.0 - p) / m;
            PushPower(&Stream(), t, value);
        }
        p = std::trunc(value);
    }
}

void CPowerFun::PowerLineWave(double, int laserState)
{
    CPowerOnceInfo& once = Once();
    const int64_t laserOnTime = m_pLaser ? m_pLaser->Once().onTime : 0;
    if (m_nMode == kConstant) {
        // In constant mode, only the first call of a continued line with the laser on does
        // anything. The deferred power goes in at the laser-on time and progress jumps to 2.
        if (!g_bContinueLineForHead || once.progress != 0 || laserState <= 0)
            return;
        if (std::fabs(m_dbPendingPower - m_dbCurPower) > 0.001)
            PushPower(&Stream(), laserOnTime, m_dbPendingPower);
        once.progress = 2;
        return;
    }
    if (m_nMode != kLineWave)
        return;
    const CScanOnceInfo& scan = CurrentLevel().m_scan;
    const int64_t laserLess = m_pLaser ? m_pLaser->LaserLessScan() : 0;
    // The scan's laser-on to laser-off span, minus the laser's LaserLessScan.
    const int64_t lineTime = scan.laserOff - scan.laserOn - laserLess;
    const bool enough = isTimeEnoughInOut(lineTime, laserState == 2);
    // Progress 0 means nothing sent, 1 the in ramp sent, 2 both ramps sent. Laser state 2 allows
    // shortening. With state 1, a line too short for both ramps waits for state 2, which sends
    // both ramps together.
    if (once.progress == 0 && laserState > 0 && (laserState == 2 || enough)) {
        GetPowInData(MarkSpeed(), laserOnTime);
        once.progress = 1;
        if (laserState == 2) {
            GetPowOutData(MarkSpeed());
            once.progress = 2;
        }
        return;
    }
    if (once.progress == 1 && laserState == 2) {
        GetPowOutData(MarkSpeed());
        once.progress = 2;
    }
}

void CPowerFun::PowerSynWithLaser(double)
{
    const int64_t laserOnTime = m_pLaser ? m_pLaser->Once().onTime : 0;
    if (m_nMode == kConstant) {
        if (g_bContinueLineForHead && std::fabs(m_dbPendingPower - m_dbCurPower) > 0.001)
            PushPower(&Stream(), laserOnTime, m_dbPendingPower);
        return;
    }
    if (m_nMode != kLineWave)
        return;
    // With exactly the in plus out steps, the rest is 0 and the proportional split reproduces both
    // counts. Steady steps therefore become 0 and the full in ramp follows.
    isTimeEnoughInOut(static_cast<int64_t>(m_nInSteps + m_nOutSteps) * m_nStep, true);
    GetPowInData(MarkSpeed(), laserOnTime);
}

double CPowerFun::GetDotPowTm() const
{
    double total = 0.0;
    for (const LinePowerRampingPoint& point : m_dotPoints)
        total += std::max(GetLineTimeUs(point.unit, point.x, MarkSpeed()), 1.0);
    return total;
}

void CPowerFun::GetDotPowData(double speed, bool ep)
{
    if (!m_pLaser)
        return;
    const CLaserOnceInfo& laser = m_pLaser->Once();
    // The wave fills only the laser's on time, counted in whole steps.
    const int64_t total = (laser.offTime - laser.onTime) / m_nStep;
    int64_t t = laser.onTime;
    double p = std::trunc(m_dbCurPower);
    int64_t n = 0;
    for (const LinePowerRampingPoint& point : m_dotPoints) {
        const int32_t k = StepsOf(GetLineTimeUs(point.unit, point.x, speed));
        const int64_t m = std::min<int64_t>(total - n, k);
        if (m <= 0)
            break;
        // Long points are thinned. Above 2048 steps, only every (m/2048)-th step (at most every
        // 10th) is sent, plus the first and last. For example, 10000 steps send every 4th.
        const int64_t every = m / 2048.0 > 1.0 ? std::min<int64_t>(m / 2048, 10) : 1;
        double value = p;
        for (int64_t j = 0; j < m; ++j) {
            t += m_nStep;
            value = p + (j + 1) * (point.power * 1000.0 - p) / k;
            if (j == 0 || j == m - 1 || j % every == 0) {
                if (ep)
                    PushEpPower(&Stream(), t, value);
                else
                    PushPower(&Stream(), t, value);
            }
        }
        p = std::trunc(value);
        n += m;
    }
}
