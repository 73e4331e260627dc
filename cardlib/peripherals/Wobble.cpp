/*
 * Stores up to sixteen host-given closed paths with optional power profiles and builds them into
 * one looping card program. WobStart works from a copy of the store, so hosts can keep storing
 * meanwhile. It queues the setup outputs and start label 3, then one slot per unit through RunDoc
 * and an empty slot for each remaining index through RunEmptyDoc, so all sixteen slot labels
 * exist. A unit slot jumps back to its own loop label, and an empty slot jumps back to the start.
 */
#include "Wobble.h"

#include "calibration/CScan.h"
#include "engine/BufferedIO.h"
#include "engine/CPowerFun.h"
#include "engine/LineSteps.h"
#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "engine/YLog.h"
#include "include/TQMarkCardLib.h"
#include "services/AfxMessage.h"
#include "services/CardHelpers.h"
#include "services/ExportFrame.h"
#include "services/SystemPara.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr int kErrTooFewPoints = 7;
constexpr int kErrNan = 6;
constexpr uint32_t kLabelWord = 0x51800000;
constexpr uint32_t kJumpWord = 0x51A00000;
constexpr uint32_t kStartLabel = 3;
constexpr int kLoopLabelOffset = 64;
constexpr int kWobPortion = 10000;
constexpr int64_t kEmptySlotDelayUs = 2000000;

// The stored units, guarded: a host may store units from one thread while
// a program is built in another.
class WobUnitStore
{
public:
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        vvecWobUnit.clear();
        g_vecWobPow.clear();
    }
    // False (nothing stored) when sixteen units are stored already.
    bool Add(std::vector<LinePoint> unit, SWobPow pow)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (vvecWobUnit.size() >= kWobSlots)
            return false;
        vvecWobUnit.push_back(std::move(unit));
        g_vecWobPow.push_back(std::move(pow));
        return true;
    }
    void Copy(std::vector<std::vector<LinePoint>>& units, std::vector<SWobPow>& pows) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        units = vvecWobUnit;
        pows = g_vecWobPow;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::vector<LinePoint>> vvecWobUnit;
    std::vector<SWobPow> g_vecWobPow;
};

WobUnitStore g_wobUnits;

uint32_t SlotLabel(int slot)
{
    // Slot k gets label 2k, and its loop label is 64 higher; slot 3 uses labels 6 and 70. The slot
    // is taken modulo 16.
    return static_cast<uint32_t>((slot & 15) * 2);
}

void PushOutput(int64_t before, int64_t after, int output, int level)
{
    PushMarkData(before, after, BufferOutNoValue(output, level));
}

// The line store as one unit needs it: empty, in one portion, unjoined;
// its portion size is put back afterwards.
class UnitLineStore
{
public:
    explicit UnitLineStore(size_t points) : m_portion(g_lineSave.m_nPortion)
    {
        g_lineSave.ResetForTask();
        // The portion is at least 10000, or the point count plus 2; 12000 points give 12002, so a
        // unit never spans two portions.
        g_lineSave.m_nPortion = std::max<int>(kWobPortion, static_cast<int>(points) + 2);
        g_bContinueLineForTail = false;
        g_bLaserOpenedManual = false;
        g_bContinueLineForHead = false;
    }
    // The saved portion size is restored when the guard leaves scope, even if marking throws.
    ~UnitLineStore() { g_lineSave.m_nPortion = m_portion; }

private:
    int m_portion;
};

// One unit from the host's points, closed when its ends differ.
std::vector<LinePoint> WobUnit(const DOT3* points, int count, unsigned layer)
{
    std::vector<LinePoint> unit;
    for (int i = 0; i < count; ++i) {
        LinePoint p;
        p.x = points[i].x;
        p.y = points[i].y;
        p.layer = layer;
        p.laserOn = true;
        unit.push_back(p);
    }
    const LinePoint& first = unit.front();
    const LinePoint& last = unit.back();
    // Ends more than 0.001 apart in x or y add a copy of the first point, so an open triangle of 3
    // points becomes 4.
    if (std::fabs(first.x - last.x) > 0.001 || std::fabs(first.y - last.y) > 0.001)
        unit.push_back(first);
    return unit;
}

int StoreUnit(const char* name, const DOT3* points, int count, unsigned layer, SWobPow pow)
{
    return ImmediateFrame(name, [&]() -> int {
        // Fewer than two points gives 7, a non-number gives 6, and a full store gives the general
        // error. The unit only enters the store after these checks.
        if (count <= 1 || !points) {
            ReportCode(name, kErrTooFewPoints);
            return kErrTooFewPoints;
        }
        // A unit with a point that is no number would steer the scanner nowhere.
        if (!DataValide(points, count)) {
            ReportCode(name, kErrNan);
            return kErrNan;
        }
        if (!g_wobUnits.Add(WobUnit(points, count, layer), std::move(pow))) {
            ReportAndShow(name, "Wob unit number Over 16...");
            return TQ_ERR_GENERAL;
        }
        return 0;
    });
}

} // namespace

void RunDoc(std::vector<LinePoint> unit, const SWobPow& pow, int slot, int wait)
{
    // A unit of two equal points is not closed by WobUnit and stays below three, so it is rejected
    // here.
    if (unit.size() < 3)
        SetMarkErrorAndThrow(kErrTooFewPoints);
    PushMarkData(1, 1, kLabelWord | SlotLabel(slot));
    // The slot number goes onto outputs bits 8 to 11; slot 5 sets 0x500 under mask 0xF00.
    PushMarkData(1, 1, BufferOutMaskValue(0xF00, static_cast<uint32_t>(slot) << 8));
    if (wait)
        MarkBufCompare(1, 1, WAIT_INPUTS, kStartLabel);

    // The line store is prepared for this unit and its portion restored when RunDoc ends.
    const UnitLineStore store(unit.size());
    // The unit is marked as given: its corners never break it.
    for (const LinePoint& p : unit) {
        const double pt[2] = {p.x, p.y};
        g_lineSave.AddContinueLine(pt, p.layer, false);
    }
    const std::vector<LinePoint>& points = g_lineSave.Points();
    if (points.size() < 3)
        SetMarkErrorAndThrow(kErrTooFewPoints);
    // The second point once more gives the closing corner its angle.
    const double second[2] = {points[1].x, points[1].y};
    g_lineSave.AddContinueLine(second, points[1].layer, false);

    CScan& scan = g_scan;
    scan.m_dbCurX = 0.0;
    scan.m_dbCurY = 0.0;
    scan.UpdateSpeedDelay(static_cast<int>(points[0].layer), true);
    // The corner delay is set to zero after UpdateSpeedDelay, so the speed update cannot bring it
    // back.
    scan.m_delay.nCornerDelay = 0;
    TempStart();
    const double head[2] = {points[0].x, points[0].y};
    A1_DealJumpAndInitHead(head, scan.m_dbSpeedMark);
    TempEnd();

    const uint32_t loop = SlotLabel(slot) + kLoopLabelOffset;
    PushMarkData(1, 0, kLabelWord | loop);
    const int64_t t0 = GetMarkTime();
    CurrentLevel().m_scan.cursor = t0;
    // The first point serves as the head jump, and the last, repeated point only supplies the
    // closing angle, so both are skipped here.
    for (size_t j = 1; j + 1 < points.size(); ++j) {
        const double pt[2] = {points[j].x, points[j].y};
        DealOneMarkLineNotEnd(pt, points[j].cornerAngle);
    }
    UpdateMarkTime();
    const int64_t t1 = GetMarkTime();
    // Each profile time is start + rate × (t1 − start), with start = t0 + 10, and is capped at t1
    // − 100. For t0=0, t1=1010 and rate 0.5 this gives 510. Power is scaled by 1000, and pairs
    // beyond the shorter vector are ignored.
    if (pow.bPowWave) {
        CPowerFun& power = g_power[0];
        const double start = static_cast<double>(t0 + 10);
        for (size_t i = 0; i < pow.vecTimeRate.size() && i < pow.vecPower.size(); ++i) {
            const double t = std::fma(pow.vecTimeRate[i], static_cast<double>(t1) - start, start);
            const int64_t at = std::min<int64_t>(t1 - 100, static_cast<int64_t>(t));
            power.PushPower(&power.Stream(), at, pow.vecPower[i] * 1000.0);
        }
    }
    PushMarkData(0, 1, kJumpWord | loop);
    // The store is cleared so the next slot starts with no points.
    g_lineSave.ResetForTask();
}

void RunEmptyDoc(int slot, int wait)
{
    PushMarkData(1, 1, kLabelWord | SlotLabel(slot));
    // Output 6 stays high during the empty slot: until inputs are met, or for 2 000 000 us without
    // wait.
    PushOutput(1, 0, 6, 1);
    if (wait)
        MarkBufWait(1, 1, true, 1000, WAIT_INPUTS);
    else
        PushMarkDelay(kEmptySlotDelayUs);
    PushOutput(1, 0, 6, 0);
    PushMarkData(1, 1, kJumpWord | kStartLabel);
}

void WobStart(int wait, int)
{
    std::vector<std::vector<LinePoint>> units;
    std::vector<SWobPow> pows;
    g_wobUnits.Copy(units, pows);

    // Outputs 0, 5 and 6 start low. After the start label, output 5 goes high between two input
    // waits, and after the settle delay output 0 goes high and 5 low.
    PushOutput(1, 0, 0, 0);
    PushOutput(1, 1, 5, 0);
    PushOutput(1, 1, 6, 0);
    if (g_Sys.bNewBoxCali)
        PushMarkData(1, 0, 0x04000000u | (g_bCurMarkLaserOrRed ? 0u : 1u));
    PushMarkData(1, 1, kLabelWord | kStartLabel);
    g_scan.AutoGoHome();
    PushOutput(1, 0, 0, 0);
    if (wait)
        MarkBufWait(1, 1, true, 1000, WAIT_INPUTS);
    PushOutput(1, 1, 5, 1);
    if (wait)
        MarkBufWait(1, 0, true, 1000, WAIT_INPUTS);
    PushMarkDelay(g_Sys.nWobDocNoStableTmUs);
    PushOutput(1, 0, 0, 1);
    PushOutput(1, 1, 5, 0);
    MarkBufWait(0x1E, 0, false, 0, WAIT_INPUTS);
    PushMarkData(1, 0, 0x59100000);
    PushMarkData(0, 0, 0x5920001E);
    PushMarkData(1, 1, 0x51A20000);
    // Slot i follows the order in which units were stored.
    for (size_t i = 0; i < units.size(); ++i)
        RunDoc(units[i], pows[i], static_cast<int>(i), wait);
    for (int k = static_cast<int>(units.size()); k < kWobSlots; ++k)
        RunEmptyDoc(k, wait);
    PushMarkData(1, 0, 0x51100001);
    PushMarkData(1, 0, kFillerWord);
    Flush(true, true);
}

extern "C" {

int TQ_WobUnitClear(void)
{
    return ImmediateFrame("TQ_WobUnitClear", [] { g_wobUnits.Clear(); });
}

int TQ_WobUnit(DOT3* points, int count, unsigned int layer)
{
    return StoreUnit("TQ_WobUnit", points, count, layer, SWobPow{});
}

int TQ_WobUnitPow(DOT3* points, int count, unsigned int layer, int powWave, double* timePercent, double* power,
                  int profileCount)
{
    SWobPow pow;
    pow.bPowWave = powWave != 0;
    if (pow.bPowWave && timePercent && power) {
        for (int i = 0; i < profileCount; ++i) {
            // Percent becomes a fraction, so 50 gives 0.5. If either array is null, the profile
            // stays empty and no power points are queued.
            pow.vecTimeRate.push_back(timePercent[i] / 100.0);
            pow.vecPower.push_back(power[i]);
        }
    }
    return StoreUnit("TQ_WobUnitPow", points, count, layer, std::move(pow));
}

int TQ_WobStart(int wait, unsigned int type)
{
    // Refused with a message unless g_Sys.wob is nonzero.
    return StartProgram("TQ_WobStart", type, g_Sys.wob != 0, "bWob未设置为1", [&] { WobStart(wait, 0); });
}

int TQ_WobEnd(void)
{
    logInfo.text("TQ_WobEnd", YLog::Info, "");
    return ImmediateFrame("TQ_WobEnd", [] { StopTask(); });
}

} // extern "C"
