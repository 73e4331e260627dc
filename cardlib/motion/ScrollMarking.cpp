/*
 * Rewrites a flushed stream of timed scanner events so that a picture longer than the field is
 * marked while axis 1 carries the workpiece. MotorInsertRelateBuf walks the merged events, blanks
 * the motor-axis field steps and every 0x05 marker, and collects lines between task markers.
 * BuildPictures splits those lines into pictures by the direction in which they advance.
 * markOnePicture then picks a constant speed, builds the axis run and scanner ramps, re-times the
 * picture's lines and merges everything by time into scroll. The single g_scan2Motor carries pic,
 * tmAddForMotor and tmForCaliBack from step to step, so ResetScan2Motor must run before a task's
 * first flush.
 */
#include "ScrollMarking.h"

#include "calibration/CScan.h"
#include "engine/MarkTask.h"
#include "motion/AxisBuffered.h"
#include "motion/AxisInterface.h"
#include "services/SystemPara.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

// The one instance that the free functions at the end forward to; tmAddForMotor carries over from
// flush to flush until ResetScan2Motor clears it.
CScan2Motor g_scan2Motor;

namespace {

constexpr int kErrScrollLines = 18;
// A field-step word has its top 13 bits equal to 0x01000000, the scanner axis in bits 16-17 and
// the field position in the low 16 bits; RampWord builds the same layout.
constexpr uint32_t kFieldStepMask = 0xFFF80000;
constexpr uint32_t kFieldStepWord = 0x01000000;
// Pause after the axis reaches the picture's start, before the constant-speed run: 100000 us, that
// is 100 ms.
constexpr int64_t kAxisSettleUs = 100000;

// A picture that cannot be placed ends the task.
[[noreturn]] void Refuse()
{
    SetMarkErrorAndThrow(kErrScrollLines);
}

// Time differences the card takes as 32-bit numbers.
int64_t Fit32(int64_t v)
{
    // Both ends of the int32 range are allowed; one beyond either refuses the picture.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        Refuse();
    return v;
}

// Truncated towards zero into a 32-bit number.
int64_t TruncFit(double v)
{
    // The open bounds let through every value whose truncation lands in int32: -2147483648.9
    // becomes -2147483648, while 2147483648.0, NaN and infinities are refused.
    if (!std::isfinite(v) || v <= -2147483649.0 || v >= 2147483648.0)
        Refuse();
    return static_cast<int64_t>(v);
}

// A task marker of a command other than vectors: the lines before it form pictures.
bool IsTaskMarker(uint32_t word)
{
    return (word & 0xFFF00000) == kTaskMarkerWord && (word & 0xFFFF) != 1;
}

size_t At(int64_t index)
{
    return static_cast<size_t>(index);
}

} // namespace

bool ScrollMarkingOn()
{
    return g_Sys.bScan2Motor == 1;
}

double scan2mm()
{
    double x = 0.0, y = 0.0, z = 0.0;
    g_scan.m_cali.GetMarkRect(&x, &y, &z);
    // The mark rectangle's size along the motor axis, spread over the 65535 steps of the field; a
    // 100 mm field gives about 0.0015 mm per step.
    return (g_scan2Motor.nMoAxis == 0 ? x : y) / 65535.0;
}

double scanUS2mmS()
{
    // Steps per microsecond times mm per step gives mm per microsecond; the factor 1000000 turns
    // that into mm/s.
    return scan2mm() * 1000000.0;
}

void CScan2Motor::Lines::Clear()
{
    for (std::vector<int64_t>* list : {&startIdx, &startPos, &onIdx, &offIdx, &endIdx, &endPos})
        list->clear();
}

void CScan2Motor::ResetScan2Motor()
{
    const int axis = g_Sys.nMotorScanAxis != 0 ? 1 : 0;
    // Coordinate modes up to 3 keep the configured axis. Any higher mode swaps axes 0 and 1, and
    // so does a negative mode, because it is read as unsigned.
    nMoAxis = static_cast<unsigned>(g_scan.m_cali.GetCoord()) <= 3 ? axis : 1 - axis;
    // The park point in field steps: the mark end along the motor axis divided by mm per step,
    // counted from the field centre 32767.
    const double home = (nMoAxis == 0 ? g_Sys.MarkEnd_X : g_Sys.MarkEnd_Y) / scan2mm() + 32767.0;
    // A park position outside the field is taken at the field's edge.
    sMotorScanHomePos = std::isfinite(home) ? static_cast<uint16_t>(std::clamp(home, 0.0, 65535.0)) : 32767;
    tmAddForMotor = 0;
    // Scroll marking needs bScan2Motor and stays off for boxes with the new calibration.
    m_bActive = ScrollMarkingOn() && !g_Sys.bNewBoxCali;
}

double CScan2Motor::AxisFactor()
{
    const SAxisData& axis = g_AxisData[0];
    return axis.bRotary ? axis.dbDegPerMm : 1.0;
}

uint32_t CScan2Motor::RampWord(int64_t p) const
{
    // Only positions of the 16-bit field fit the word's low half; any other position refuses the
    // picture.
    if (p < 0 || p > 0xFFFF)
        Refuse();
    return kFieldStepWord | (static_cast<uint32_t>(nMoAxis) << 16) | static_cast<uint32_t>(p);
}

void CScan2Motor::MotorInsertRelateBuf(bool bEnd, MarkVec& merged, MarkVec& scroll)
{
    // Any other flush returns with merged and scroll untouched.
    if (!bEnd)
        return;
    // pos is the last motor-axis field position seen, starting at the centre; picStart is the
    // first event not yet handed to scroll.
    int64_t pos = 32767;
    int64_t picStart = 0;
    bool open = false;
    Lines collected;
    const int64_t count = static_cast<int64_t>(merged.size());
    for (int64_t i = 0; i < count; ++i) {
        MarkUnit& event = merged[At(i)];
        const uint32_t word = event.word;
        // Motor-axis steps never reach the card: they become fillers, and their position only
        // feeds the line lists.
        if ((word & kFieldStepMask) == kFieldStepWord && static_cast<int>((word >> 16) & 3) == nMoAxis) {
            event.word = kFillerWord;
            pos = word & 0xFFFF;
        } else if (word == kLineStartMarker) {
            collected.startPos.push_back(pos);
            collected.startIdx.push_back(i);
            if (open) {
                collected.endPos.push_back(pos);
                collected.endIdx.push_back(i);
            }
            open = true;
        } else if (word == kLineLaserOnMarker) {
            collected.onIdx.push_back(i);
        } else if (word == kLineLaserOffMarker) {
            collected.offIdx.push_back(i);
        }
        // Every kind-0x05 word, the three markers included, is blanked once it has been read.
        if ((word >> 24) == (kLineStartMarker >> 24))
            event.word = kFillerWord;
        if (!IsTaskMarker(word))
            continue;
        if (open) {
            collected.endPos.push_back(pos);
            collected.endIdx.push_back(i);
        }
        if (collected.Count() > 0)
            BuildPictures(collected, picStart, merged, scroll);
        collected.Clear();
        open = false;
    }
    // Events after the last picture go to scroll shifted by the latest tmAddForMotor; in a flush
    // with no lines, that is every event.
    TransOrgToNew(picStart, count, scroll, merged);
}

void CScan2Motor::BuildPictures(const Lines& lines, int64_t& picStart, MarkVec& merged, MarkVec& scroll)
{
    const size_t n = lines.Count();
    // Each line needs its laser-on and laser-off inside it; a list that runs
    // short is never read past its end.
    if (lines.onIdx.size() < n || lines.offIdx.size() < n || lines.endIdx.size() < n)
        Refuse();
    for (size_t k = 0; k < n; ++k) {
        const bool inside = lines.startIdx[k] <= lines.onIdx[k] && lines.onIdx[k] <= lines.offIdx[k] &&
                            lines.offIdx[k] < lines.endIdx[k];
        if (!inside)
            Refuse();
    }
    ResetPic();
    addNewDirectLine(lines, 0);
    int64_t direction = 0;
    // Lines whose ends differ by at most one step form one row. Otherwise the first step sets the
    // direction, and a step against it closes the picture: for ends 100, 110, 120, 115, the 115
    // line starts a new picture.
    for (size_t k = 1; k < n; ++k) {
        const int64_t d = getLastLineDistance(lines, k);
        if (std::llabs(d) <= 1) {
            updateLastLine(lines, k);
        } else if (direction != 0 && (d > 0) != (direction > 0)) {
            markOnePicture(picStart, merged, scroll);
            ResetPic();
            addNewDirectLine(lines, k);
            direction = 0;
        } else {
            addNewDirectLine(lines, k);
            direction = d;
        }
    }
    markOnePicture(picStart, merged, scroll);
}

void CScan2Motor::ResetPic()
{
    pic.Clear();
    g_vecMotorUnit.clear();
}

void CScan2Motor::addNewDirectLine(const Lines& from, size_t k)
{
    pic.startIdx.push_back(from.startIdx[k]);
    pic.startPos.push_back(from.startPos[k]);
    pic.onIdx.push_back(from.onIdx[k]);
    pic.offIdx.push_back(from.offIdx[k]);
    pic.endIdx.push_back(from.endIdx[k]);
    pic.endPos.push_back(from.endPos[k]);
}

int64_t CScan2Motor::getLastLineDistance(const Lines& from, size_t k) const
{
    // The distance is measured from the picture's newest row end, not from the previous collected
    // line.
    return from.endPos[k] - pic.endPos.back();
}

void CScan2Motor::updateLastLine(const Lines& from, size_t k)
{
    // A merged row keeps the start index and position of its first line.
    pic.offIdx.back() = from.offIdx[k];
    pic.endPos.back() = from.endPos[k];
    pic.endIdx.back() = from.endIdx[k];
}

void CScan2Motor::markOnePicture(int64_t& picStart, MarkVec& merged, MarkVec& scroll)
{
    const double f = AxisFactor();
    // The speed limit in field steps per microsecond: dbMotorSpeed is brought to mm/s by f, then
    // divided by the mm/s of one step per microsecond.
    const double vMax = g_Sys.dbMotorSpeed / f / scanUS2mmS();
    const double v = GetMinSpeed(merged, vMax);
    if (!std::isfinite(v) || v <= 0.0)
        Refuse();
    // dir 1 means the end positions fall from the first line to the last.
    const int dir = pic.endPos.front() > pic.endPos.back() ? 1 : 0;
    const int64_t first = pic.startIdx.front();
    const int64_t end = pic.endIdx.back();
    // Events between the previous picture and this one are handed over first, with the previous
    // picture's tmAddForMotor.
    TransOrgToNew(picStart, first, scroll, merged);
    picStart = first;
    const int accLen = static_cast<int>(TruncFit(g_Sys.dbMotorAccLenMM / scan2mm()));
    const int64_t tClose = merged[At(end)].time;
    GetMotorPosVec(merged, accLen, dir, v);
    // Everything after this picture is delayed by how far the axis words run past the picture's
    // last event, plus 10.
    tmAddForMotor = g_vecMotorUnit.back().time - tClose + 10;
    MarkVec ramps;
    GetMotorCaliVec(merged, v, ramps);
    MarkVec motor;
    TransOrgAndMotorToNew(motor, g_vecMotorUnit, 0, g_vecMotorUnit.size(), ramps, 0, ramps.size());
    // The picture's events run from its first start up to, but not including, its last end; that
    // end event goes out with the next handover, not with this picture's re-timing.
    TransOrgAndMotorToNew(scroll, motor, 0, motor.size(), merged, At(first), At(end));
    picStart = end;
}

double CScan2Motor::GetMinSpeed(const MarkVec& merged, double vMax)
{
    const size_t n = pic.Count();
    // A single line has no pair to measure, so it gets 80% of the limit and a return time of 100.
    if (n <= 1) {
        tmForCaliBack = 100;
        return 0.8 * vMax;
    }
    double slowest = 0.0;
    int64_t slowestGap = 0;
    // For each neighbouring pair, the speed is the steps between their ends over the time between
    // their laser-ons. Example: ends 100 and 130 lit 300 apart give 0.1; with vMax 0.5 the speed
    // is 0.08 and tmForCaliBack is 30. Because v is at most 80% of every pair's speed,
    // InsertMotorPos spaces each pair at least 1.25 times its old gap.
    for (size_t k = 1; k < n; ++k) {
        const double dp = static_cast<double>(std::llabs(pic.endPos[k] - pic.endPos[k - 1]));
        const int64_t gap = Fit32(merged[At(pic.onIdx[k])].time - merged[At(pic.onIdx[k - 1])].time);
        // Two lines lit at one time cannot both meet the moving axis.
        if (gap == 0)
            Refuse();
        const double s = dp / static_cast<double>(std::llabs(gap));
        if (k == 1 || s < slowest) {
            slowest = s;
            slowestGap = gap;
        }
    }
    tmForCaliBack = static_cast<int>(TruncFit(0.1 * static_cast<double>(slowestGap)));
    return 0.8 * (slowest > vMax ? vMax : slowest);
}

double CScan2Motor::GetAccBySpeedLen(double speed, double length)
{
    // From v squared = 2aL: reaching speed v over length L takes a = v*v/(2L).
    return speed * speed / length * 0.5;
}

void CScan2Motor::GetMotorPosVec(MarkVec& merged, int accLen, int dir, double v)
{
    const SAxisData& axis = g_AxisData[0];
    const double f = AxisFactor();
    const size_t last = pic.Count() - 1;
    const auto time = [&merged](int64_t index) { return merged[At(index)].time; };
    // The field steps the workpiece moves while the first line runs up to its laser-on; the next
    // line does the same for the last line after its laser-on.
    const int64_t runUp = TruncFit(static_cast<double>(Fit32(time(pic.onIdx[0]) - time(pic.startIdx[0]))) * v);
    const int64_t runOut = TruncFit(static_cast<double>(Fit32(time(pic.endIdx[last]) - time(pic.onIdx[last]))) * v);
    const int64_t margin = 2 * int64_t{accLen};
    // The start lies behind the first line, against the direction of travel, by its run-up plus
    // twice the acceleration length; the end lies as far beyond the last line.
    const int64_t start = dir ? pic.endPos[0] + runUp + margin : pic.endPos[0] - runUp - margin;
    const int64_t end = dir ? pic.endPos[last] - runOut - margin : pic.endPos[last] + runOut + margin;
    const auto mm = [this, f](int64_t field) {
        return g_scan.m_cali.BitToMm(nMoAxis, static_cast<int>(std::clamp<int64_t>(field, INT32_MIN, INT32_MAX))) * f;
    };
    const double vMm = v * scanUS2mmS();
    double a = GetAccBySpeedLen(vMm, accLen * scan2mm());
    const double word = a * f * axis.dbPulsePerUnit / 2.5e15 * 281474976710656.0;
    // A positive acceleration below 1.2 in the card's word scale is raised to exactly 1.2 there; a
    // zero or negative one is refused below.
    if (word > 0.0 && word < 1.2)
        a = a * 1.2 / word;
    if (!std::isfinite(a) || a <= 0.0)
        Refuse();
    // The move to the start is timed from the first laser-on plus the previous picture's shift,
    // and it runs at the axis's own limits.
    int64_t t = tmAddForMotor + time(pic.onIdx[0]);
    MarkAxisRun(t, g_vecMotorUnit, axis.dbMaxVel, axis.dbMaxAcc, mm(start), true, true);
    t += kAxisSettleUs;
    const double runSpeed = v * f * scanUS2mmS();
    // The run to the end is emitted in two calls with the lines inserted between them, so its
    // second part starts at the t that InsertMotorPos leaves.
    MarkAxisRun(t, g_vecMotorUnit, runSpeed, a * f, mm(end), true, false);
    InsertMotorPos(v, t, merged);
    MarkAxisRun(t, g_vecMotorUnit, runSpeed, a * f, mm(end), false, true);
}

void CScan2Motor::InsertMotorPos(double v, int64_t& t, MarkVec& merged)
{
    t += 1;
    // The axis must first reach the first line's end position, converted to axis units.
    WaitPos(t, g_vecMotorUnit, 0, g_scan.m_cali.BitToMm(nMoAxis, static_cast<int>(pic.endPos[0])) * AxisFactor());
    for (size_t k = 0; k < pic.Count(); ++k) {
        // Each line moves as a block so that its laser-on falls at t. t advances by 10 for the
        // first line and by steps over speed for the others; events from endIdx on do not move.
        const int64_t gap =
            k == 0 ? 10 : TruncFit(static_cast<double>(std::llabs(pic.endPos[k] - pic.endPos[k - 1])) / v);
        t += gap;
        const int64_t shift = t - merged[At(pic.onIdx[k])].time;
        for (int64_t i = pic.startIdx[k]; i < pic.endIdx[k]; ++i)
            merged[At(i)].time += shift;
    }
    // The final t leaves room for the return ramp, which runs from a quarter to about three
    // quarters of tmForCaliBack after the line's last event.
    t = merged[At(pic.endIdx.back() - 1)].time + 2 * int64_t{tmForCaliBack};
}

void CScan2Motor::GetMotorCaliVec(const MarkVec& merged, double v, MarkVec& ramps)
{
    const double home = sMotorScanHomePos;
    for (size_t k = 0; k < pic.Count(); ++k) {
        const int64_t on = merged[At(pic.onIdx[k])].time;
        const int64_t lit = Fit32(merged[At(pic.offIdx[k])].time - on);
        // While a line is lit, the scanner moves away from home as the workpiece does, by lit*v
        // steps scaled by dbMotorScale; after the line's last event it returns home within
        // tmForCaliBack/2.
        const int64_t top = TruncFit(home + static_cast<double>(lit) * v * g_Sys.dbMotorScale);
        InsertMotorCaliPos(ramps, home, static_cast<double>(top), on, lit);
        const int64_t lastEvent = merged[At(pic.endIdx[k] - 1)].time;
        InsertMotorCaliPos(ramps, static_cast<double>(top), home, lastEvent + tmForCaliBack / 4, tmForCaliBack / 2);
    }
    // The merge with the axis words takes the ramps in time order.
    std::stable_sort(ramps.begin(), ramps.end(), [](const MarkUnit& a, const MarkUnit& b) { return a.time < b.time; });
}

void CScan2Motor::InsertMotorCaliPos(MarkVec& ramps, double from, double to, int64_t t0, int64_t duration) const
{
    // One point per 10 of duration and at least one: duration 45 gives 4 points at t0+10 to t0+40,
    // and duration 0 gives one point at t0+10, already on the target.
    const int64_t n = std::max<int64_t>(1, duration / 10);
    // Each point from the ends, not summed step by step: the ramp ends on
    // its target exactly.
    for (int64_t i = 1; i <= n; ++i) {
        const double p = from + (to - from) * static_cast<double>(i) / static_cast<double>(n);
        ramps.push_back({t0 + 10 * i, RampWord(TruncFit(p))});
    }
}

void CScan2Motor::TransOrgToNew(int64_t a, int64_t b, MarkVec& out, MarkVec& merged) const
{
    for (int64_t i = a; i < b; ++i) {
        MarkUnit& event = merged[At(i)];
        // The shift is written back into merged as well as into the copy.
        event.time += tmAddForMotor;
        out.push_back(event);
    }
}

void CScan2Motor::TransOrgAndMotorToNew(MarkVec& out, const MarkVec& a, size_t i0, size_t i1, const MarkVec& b,
                                        size_t j0, size_t j1)
{
    out.reserve(out.size() + (i1 - i0) + (j1 - j0));
    // A two-way merge by time in which b goes first on equal times; the result is in time order
    // only when both ranges already are.
    while (i0 < i1 && j0 < j1) {
        if (a[i0].time < b[j0].time)
            out.push_back(a[i0++]);
        else
            out.push_back(b[j0++]);
    }
    out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i0), a.begin() + static_cast<std::ptrdiff_t>(i1));
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(j0), b.begin() + static_cast<std::ptrdiff_t>(j1));
}

void ResetScan2Motor()
{
    g_scan2Motor.ResetScan2Motor();
}

void MotorInsertRelateBuf(bool bEnd, MarkVec& merged, MarkVec& scroll)
{
    g_scan2Motor.MotorInsertRelateBuf(bEnd, merged, scroll);
}
