/*
 * Builds the axis words of the marking stream. MarkMotorStart pushes them straight into the
 * current task through PushMarkData. MarkAxisRun and WaitPos instead append timed entries to a
 * caller's MarkVec and advance its time cursor t. Each moved axis gets four parameter words
 * (period, start period, acceleration, position), each followed by the acknowledge word, and a
 * start follows them with the word carrying the axis mask and then the started word. Each axis has
 * its speed and acceleration words range-checked before any of its words are emitted, so an
 * out-of-range value aborts the task through SetMarkErrorAndThrow.
 */
#include "AxisBuffered.h"

#include "engine/BufferedIO.h"
#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "engine/YLog.h"
#include "motion/AxisInterface.h"
#include "services/SystemPara.h"

#include <algorithm>

namespace {

constexpr uint32_t kPositionWord = 0x40000000;
constexpr uint32_t kStartPeriodWord = 0x41000000;
constexpr uint32_t kPeriodWord = 0x42000000;
constexpr uint32_t kAccelerationWord = 0x43000000;
constexpr uint32_t kParameterTaken = 0x51600010;
constexpr uint32_t kAxisStart = 0x84000000;
constexpr uint32_t kAxisStarted = 0x51620100;
constexpr uint32_t kInPositionRequest = 0x85000001;
constexpr int kErrAxisRange = 28;
const char* const kPlatformWait = "等待平台到位";

// A speed or acceleration word outside 1..0xFFFFFF aborts the task before it is emitted.
uint32_t Valid24(uint64_t value)
{
    if (value < 1 || value > 0xFFFFFF)
        SetMarkErrorAndThrow(kErrAxisRange);
    return static_cast<uint32_t>(value);
}

// The 24-bit fields of one axis, which AppendParameters ORs below an opcode and the axis bits.
struct AxisWords {
    uint32_t period;
    uint32_t startPeriod;
    uint32_t acceleration;
    uint32_t position;
};

// The period is checked first because the start period is derived from it. The position word needs
// no check here because PositionWord already limits it to 1..0xFFFFFE.
AxisWords WordsFor(const SAxisData& axis, double vel, double acc, double pos)
{
    const uint32_t period = Valid24(axis.Period(vel));
    return {period, SAxisData::StartPeriod(period), Valid24(axis.AccelerationWord(acc)), axis.PositionWord(pos)};
}

// The four parameter words of an axis, each followed by its acknowledge word.
template <class Emit>
void AppendParameters(uint32_t axisBits, const AxisWords& w, const Emit& emit)
{
    emit(kPeriodWord | axisBits | w.period);
    emit(kParameterTaken);
    emit(kStartPeriodWord | axisBits | w.startPeriod);
    emit(kParameterTaken);
    emit(kAccelerationWord | axisBits | w.acceleration);
    emit(kParameterTaken);
    emit(kPositionWord | axisBits | w.position);
    emit(kParameterTaken);
}

// Puts the in-position request 10 units after t and starts the buffered wait 10 units later. t
// then moves to the time of the last entry the wait returns, so the words that follow come after
// the wait.
void AppendPlatformWait(int64_t& t, MarkVec& out)
{
    t += 10;
    out.push_back({t, kInPositionRequest});
    t += 10;
    const MarkVec wait = MarkBufWaitData(t, kPlatformWait, true, 1000);
    out.insert(out.end(), wait.begin(), wait.end());
    t = wait.back().time;
}

} // namespace

void MarkMotorStart(int en1, double pos1, double vel1, double acc1, int en2, double pos2, double vel2,
                    double acc2, int en3, double pos3, double vel3, double acc3, int en4, double pos4,
                    double vel4, double acc4)
{
    logInfo.text("MarkMotorStart", YLog::Info, "");
    PushMarkData(10, 10, kInPositionRequest);
    MarkBufWait(kPlatformWait, true, 1000);
    const int enables[4] = {en1, en2, en3, en4};
    const double positions[4] = {pos1, pos2, pos3, pos4};
    const double velocities[4] = {vel1, vel2, vel3, vel4};
    const double accelerations[4] = {acc1, acc2, acc3, acc4};
    // The configured axis count is clamped to 0..kMaxAxes, so the four-element arrays and
    // g_AxisData are never indexed past their end. A count of 0 emits no parameter words.
    const int axes = std::clamp(g_Sys.nAxisCount, 0, kMaxAxes);
    uint32_t started = 0;
    for (int a = 0; a < axes; ++a) {
        if (!enables[a])
            continue;
        const SAxisData& axis = g_AxisData[a];
        // Only the velocity is capped at the axis maximum; the acceleration is passed as given.
        const double vel = std::min(velocities[a], axis.dbMaxVel);
        const AxisWords words = WordsFor(axis, vel, accelerations[a], positions[a]);
        // The axis index lands in bit 26 and above of each word; for example, axis index 2 gives
        // 0x08000000.
        AppendParameters(static_cast<uint32_t>(a) << 26, words, [](uint32_t w) { PushMarkData(1, 0, w); });
    }
    // The start mask is built from all four enables, not from the clamped count. With en1 and en3
    // set the mask is 0b101, and the start word is 0x84000005.
    for (int a = 0; a < 4; ++a) {
        if (enables[a])
            started |= 1u << a;
    }
    PushMarkData(1, 0, kAxisStart | started);
    PushMarkData(1, 0, kAxisStarted);
}

// Drives only axis index 0, which is why its axis bits are 0. With start set it emits the platform
// wait, the parameters and the start. With wait set it emits a trailing platform wait. With both
// false it appends nothing.
void MarkAxisRun(int64_t& t, MarkVec& out, double vel, double acc, double pos, bool start, bool wait)
{
    if (start) {
        AppendPlatformWait(t, out);
        // The first parameter word lies one unit after the wait's last entry. emit then advances t
        // before every later word, so the ten words (eight parameter words, start, started) take
        // the consecutive times t..t+9.
        t += 1;
        const AxisWords words = WordsFor(g_AxisData[0], vel, acc, pos);
        bool first = true;
        const auto emit = [&](uint32_t w) {
            if (!first)
                ++t;
            first = false;
            out.push_back({t, w});
        };
        AppendParameters(0, words, emit);
        emit(kAxisStart | 1u);
        emit(kAxisStarted);
    }
    if (wait)
        AppendPlatformWait(t, out);
}

void WaitPos(int64_t& t, MarkVec& out, int axis, double pos)
{
    // The axis is clamped to 0..kMaxAxes-1, so an out-of-range axis number uses the nearest axis's
    // scaling. The wait compares the counter, masked to 24 bits, with that axis's position word.
    const int a = std::clamp(axis, 0, kMaxAxes - 1);
    const MarkVec wait = MarkBufWaitData(t, 0xFFFFFF, g_AxisData[a].PositionWord(pos), true, 1000,
                                         WAIT_AXIS_POSITION);
    out.insert(out.end(), wait.begin(), wait.end());
    t = wait.back().time;
}
