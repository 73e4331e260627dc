/*
 * Decodes the host's raw layer records into the m_Lay, g_LasP and m_LayPlus tables and serves them
 * to the marking code. Fields are read at fixed byte offsets, pulse frequency and duty are turned
 * into period ticks, and ramp lists are split at marker x values. SetMarkPara fills the first
 * laser and writes defaults into the plus table, so SetMarkParaPlus must run after it for its
 * values to stay. Each exported TQ_ function runs its work inside MarkGuardFrame.
 */
#include "LayerTables.h"

#include "engine/MarkFrame.h"
#include "engine/MarkTask.h"
#include "services/AfxMessage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TQ1000Lay m_Lay[kLayerCount];
TQ1000LayLaser g_LasP[2][kLayerCount];
TQ1000LayPlus m_LayPlus[kLayerCount];

namespace {

constexpr int kErrLayerOver = 5;
constexpr double kPi = 3.141592653589793;

// Offsets of the host layer record.
enum LayerOffset {
    kOffZ = 8, kOffPower = 16, kOffFrequency = 28, kOffDuty = 36, kOffWaveNo = 44, kOffAnalog = 48,
    kOffKept52 = 52, kOffKept60 = 60, kOffMarkSpeed = 432, kOffJumpSpeed = 440, kOffJumpDelay = 448,
    kOffLineEndDelay = 452, kOffCornerDelay = 456, kOffOnDelay = 460, kOffOffDelay = 464,
    kOffCornerAngle = 480, kOffLineWaveOn = 484, kOffLineWave = 488, kOffDotWaveOn = 888, kOffDotWave = 892,
};

// Offsets of the host plus record.
enum PlusOffset {
    kPlusMinJumpDelay = 0, kPlusJumpLength = 4, kPlusFlags = 12, kPlusPreRun = 16, kPlusFrequency = 24,
    kPlusDuty = 32, kPlusOnDelay = 40, kPlusOffDelay = 44, kPlusPower = 48, kPlusLineWaveOn = 56,
    kPlusDotWaveOn = 60,
};

// memcpy reads a value at any alignment, which matters because some offsets, such as 4 for a
// double, are not aligned.
template <class T>
T Read(const uint8_t* record, int offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// Where a record keeps the values of one laser: the layer record those of
// the first, the plus record those of the second.
struct LaserOffsets {
    int offDelay, onDelay, frequency, duty, power, lineWaveOn, dotWaveOn;
};
constexpr LaserOffsets kLayerLaser{kOffOffDelay, kOffOnDelay, kOffFrequency, kOffDuty,
                                   kOffPower, kOffLineWaveOn, kOffDotWaveOn};
constexpr LaserOffsets kPlusLaser{kPlusOffDelay, kPlusOnDelay, kPlusFrequency, kPlusDuty,
                                  kPlusPower, kPlusLineWaveOn, kPlusDotWaveOn};

// The laser's delays, pulse timing, power and wave switches (not its ramp lists).
void ReadLaserValues(const uint8_t* record, const LaserOffsets& at, TQ1000LayLaser& laser);

// The returned pointer may be unaligned, which is why FindMarker and CopyRange read each point
// through memcpy.
const LinePowerRampingPoint* RampListAt(const uint8_t* record, int offset)
{
    return reinterpret_cast<const LinePowerRampingPoint*>(record + offset);
}

// Null input or a count below 1 leaves the list empty.
void CopyPoints(const void* points, int n, RampList& out)
{
    out.clear();
    if (n < 1 || !points)
        return;
    const auto* list = static_cast<const LinePowerRampingPoint*>(points);
    out.assign(list, list + n);
}

// First index in [from, to) whose x equals the marker, else -1.
int FindMarker(const LinePowerRampingPoint* list, int from, int to, double marker)
{
    for (int i = std::max(from, 0); i < to; ++i) {
        LinePowerRampingPoint p;
        std::memcpy(&p, &list[i], sizeof p);
        if (p.x == marker)
            return i;
    }
    return -1;
}

void CopyRange(const LinePowerRampingPoint* list, int first, int end, RampList& out)
{
    for (int i = first; i < end; ++i) {
        LinePowerRampingPoint p;
        std::memcpy(&p, &list[i], sizeof p);
        out.push_back(p);
    }
}

int LayerOver(const char* function)
{
    ReportCode(function, kErrLayerOver);
    return kErrLayerOver;
}

} // namespace

// period = round(1000/kHz·48), capped at 0xFFFFFF. high = round(period·duty/100), clamped to
// 0..period, and low is the rest. Example: 20 kHz at 50 % gives 2400, 1200 and 1200. A frequency
// below 1e-8, or NaN, gives 1000, 1000 and 0.
void PulseTiming(double frequencyKHz, double dutyPercent, uint32_t& period, uint32_t& high, uint32_t& low)
{
    if (!(frequencyKHz >= 1e-8)) {
        period = high = 1000;
        low = 0;
        return;
    }
    const double ticks = std::round(1000.0 / frequencyKHz * 48.0);
    period = ticks > 16777214.0 ? 0xFFFFFFu : static_cast<uint32_t>(ticks);
    const double h = std::round(period * dutyPercent / 100.0);
    high = h <= 0.0 ? 0u : static_cast<uint32_t>(std::min<double>(period, h));
    low = period - high;
}

namespace {

void ReadLaserValues(const uint8_t* record, const LaserOffsets& at, TQ1000LayLaser& laser)
{
    laser.nLaserOffDelay = Read<uint32_t>(record, at.offDelay);
    laser.nLaserOnDelay = Read<uint32_t>(record, at.onDelay);
    PulseTiming(Read<double>(record, at.frequency), Read<double>(record, at.duty), laser.nPwmPeriod,
                laser.nPwmHigh, laser.nPwmLow);
    laser.dbPower = Read<double>(record, at.power);
    laser.nLineWaveOn = Read<uint32_t>(record, at.lineWaveOn);
    laser.nDotWaveOn = Read<uint32_t>(record, at.dotWaveOn);
}

} // namespace

void ReadLineRampLists(const LinePowerRampingPoint* list, RampList& rampIn, RampList& rampOut)
{
    rampIn.clear();
    rampOut.clear();
    const int open = FindMarker(list, 0, kRampListLength - 1, -2.0);
    if (open < 0)
        return;
    // The ramp-in list ends at its -1.0 entry or at the -3.0 entry that
    // opens the ramp-out (the host writes that one at a fixed place, which a
    // full ramp-in list reaches).
    int end = kRampListLength;
    int outOpen = -1;
    for (int i = open + 1; i < kRampListLength; ++i) {
        LinePowerRampingPoint p;
        std::memcpy(&p, &list[i], sizeof p);
        if (p.x == -1.0) {
            end = i;
            break;
        }
        if (p.x == -3.0) {
            end = i;
            outOpen = i;
            break;
        }
    }
    CopyRange(list, open + 1, end, rampIn);
    // When ramp-in ended at -1.0, the -3.0 is searched for further on. A -3.0 in the final slot
    // opens no ramp-out.
    if (outOpen < 0 && end < kRampListLength)
        outOpen = FindMarker(list, end - 1, kRampListLength - 1, -3.0);
    if (outOpen < 0 || outOpen >= kRampListLength - 1)
        return;
    const int outEnd = FindMarker(list, outOpen + 1, kRampListLength, -1.0);
    CopyRange(list, outOpen + 1, outEnd < 0 ? kRampListLength : outEnd, rampOut);
}

// The points run up to the first -1.0, or through the whole list if there is none.
void ReadDotRampList(const LinePowerRampingPoint* list, RampList& points)
{
    points.clear();
    const int end = FindMarker(list, 0, kRampListLength, -1.0);
    CopyRange(list, 0, end < 0 ? kRampListLength : end, points);
}

// With n above kLayerCount, error 5 is reported and nothing is written. With n ≤ 0 nothing is
// written and 0 is returned.
int SetMarkPara(const void* records, int n)
{
    if (n > kLayerCount)
        return LayerOver("SetMarkPara");
    const auto* bytes = static_cast<const uint8_t*>(records);
    for (int i = 0; i < n; ++i) {
        const uint8_t* r = bytes + static_cast<size_t>(i) * kLayerRecordSize;
        TQ1000Lay& lay = m_Lay[i];
        const double mark = Read<double>(r, kOffMarkSpeed);
        const double jump = Read<double>(r, kOffJumpSpeed);
        // A mark or jump speed below 1e-12 clears valid. Both speeds are stored divided by 1e6.
        if (mark < 1e-12 || jump < 1e-12)
            lay.valid = 0;
        lay.dbMarkSpeed = mark / 1000000.0;
        lay.dbJumpSpeed = jump / 1000000.0;
        lay.nLineEndDelay = Read<uint32_t>(r, kOffLineEndDelay);
        lay.nJumpDelay = Read<uint32_t>(r, kOffJumpDelay);
        lay.nCornerDelay = Read<uint32_t>(r, kOffCornerDelay);
        lay.dbKept52 = Read<double>(r, kOffKept52);
        lay.dbKept60 = Read<double>(r, kOffKept60);
        lay.dbZ = Read<double>(r, kOffZ);
        lay.nWaveNo = Read<int32_t>(r, kOffWaveNo);
        lay.nAnalog = Read<uint32_t>(r, kOffAnalog);
        // The corner angle is read as whole degrees and stored in radians.
        lay.dbCornerAngle = Read<int32_t>(r, kOffCornerAngle) / 180.0 * kPi;

        TQ1000LayLaser& laser = g_LasP[0][i];
        ReadLaserValues(r, kLayerLaser, laser);
        ReadLineRampLists(RampListAt(r, kOffLineWave), laser.rampIn, laser.rampOut);
        ReadDotRampList(RampListAt(r, kOffDotWave), laser.dotPoints);

        // These defaults last only until SetMarkParaPlus overwrites them.
        m_LayPlus[i].nMinJumpDelay = lay.nJumpDelay;
        m_LayPlus[i].dbJumpLength = 1.0;
    }
    return 0;
}

// The minimum jump delay and jump length are always taken. The other fields are read only when the
// top byte of flags is 0xA5: bit 0 adds the pre-run, and bit 1 adds the second laser's values
// without its ramp lists.
int SetMarkParaPlus(const void* records, int n)
{
    if (n > kLayerCount)
        return LayerOver("SetMarkParaPlus");
    const auto* bytes = static_cast<const uint8_t*>(records);
    for (int i = 0; i < n; ++i) {
        const uint8_t* r = bytes + static_cast<size_t>(i) * kLayerPlusRecordSize;
        TQ1000LayPlus& plus = m_LayPlus[i];
        plus.nMinJumpDelay = Read<uint32_t>(r, kPlusMinJumpDelay);
        plus.dbJumpLength = Read<double>(r, kPlusJumpLength);
        const uint32_t flags = Read<uint32_t>(r, kPlusFlags);
        if ((flags >> 24) != 0xA5)
            continue;
        if (flags & 1)
            plus.dbPreRun = Read<double>(r, kPlusPreRun);
        if (!(flags & 2))
            continue;
        ReadLaserValues(r, kPlusLaser, g_LasP[1][i]);
    }
    return 0;
}

// Replaces the whole dot list of the given record; an empty input clears it.
int SetMarkParaDotPowWave(int layer, TQ1000LayLaser& record, const void* points, int n)
{
    if (layer < 0 || layer >= kLayerCount)
        return LayerOver("SetMarkParaDotPowWave");
    CopyPoints(points, n, record.dotPoints);
    return 0;
}

int SetMarkParaLinePowWave(int layer, TQ1000LayLaser& record, const void* inPoints, int nIn,
                           const void* outPoints, int nOut)
{
    if (layer < 0 || layer >= kLayerCount)
        return LayerOver("SetMarkParaLinePowWave");
    CopyPoints(inPoints, nIn, record.rampIn);
    CopyPoints(outPoints, nOut, record.rampOut);
    return 0;
}

// Unlike the setters, which return error 5, this throws it through SetMarkErrorAndThrow.
int CheckedLayer(int64_t layer)
{
    if (layer < 0 || layer >= kLayerCount)
        SetMarkErrorAndThrow(kErrLayerOver);
    return static_cast<int>(layer);
}

namespace {

// The laser's record of a layer for the L exports; an invalid laser or
// layer is error 5 like a layer out of range.
int WithLaserRecord(const char* function, int laser, int layer, TQ1000LayLaser*& record)
{
    if (laser < 0 || laser > 1 || layer < 0 || layer >= kLayerCount)
        return LayerOver(function);
    record = &g_LasP[laser][layer];
    return 0;
}

} // namespace

extern "C" {

// The record-based setters are logged and then run inside MarkGuardFrame.
int TQ_SetMarkPara(void* records, int count)
{
    logInfo.text("TQ_SetMarkPara", YLog::Info, "");
    return MarkGuardFrame("TQ_SetMarkPara", [&] { return SetMarkPara(records, count); });
}

int TQ_SetMarkParaPlus(void* records, int count)
{
    logInfo.text("TQ_SetMarkParaPlus", YLog::Info, "");
    return MarkGuardFrame("TQ_SetMarkParaPlus", [&] { return SetMarkParaPlus(records, count); });
}

// The forms without L always address laser 0.
int TQ_SetMarkParaDotPowWave(int layer, void* points, int count)
{
    return TQ_SetMarkParaDotPowWaveL(0, layer, points, count);
}

int TQ_SetMarkParaDotPowWaveL(int laser, int layer, void* points, int count)
{
    return MarkGuardFrame("TQ_SetMarkParaDotPowWaveL", [&] {
        TQ1000LayLaser* record = nullptr;
        const int check = WithLaserRecord("SetMarkParaDotPowWave", laser, layer, record);
        return check != 0 ? check : SetMarkParaDotPowWave(layer, *record, points, count);
    });
}

int TQ_SetMarkParaLinePowWave(int layer, void* inPoints, int inCount, void* outPoints, int outCount)
{
    return TQ_SetMarkParaLinePowWaveL(0, layer, inPoints, inCount, outPoints, outCount);
}

int TQ_SetMarkParaLinePowWaveL(int laser, int layer, void* inPoints, int inCount, void* outPoints,
                               int outCount)
{
    return MarkGuardFrame("TQ_SetMarkParaLinePowWaveL", [&] {
        TQ1000LayLaser* record = nullptr;
        const int check = WithLaserRecord("SetMarkParaLinePowWave", laser, layer, record);
        return check != 0 ? check
                          : SetMarkParaLinePowWave(layer, *record, inPoints, inCount, outPoints, outCount);
    });
}

} // extern "C"
