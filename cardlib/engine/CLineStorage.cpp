/*
 * Collects polyline points and turns them into scanner steps and laser switches. PushLines joins
 * polylines that meet and can bridge gaps with dark points. AddContinueLine drops near-duplicate
 * points, records segment lengths and corner angles, may refuse a sharp corner, and marks half the
 * store once it passes m_nPortion. DealPartLine adds run-in and run-out points for layers with a
 * pre-run and calls MarkLineMain. MarkLineMain emits the head on its first call (m_nState 0 to 1)
 * and closes the polyline's level at the last point. The LaserSwitch functions use the global
 * flags to join a hand-switched laser to polylines.
 */
#include "CLineStorage.h"

#include "calibration/CScan.h"
#include "engine/CPowerFun.h"
#include "engine/ClaserFun.h"
#include "engine/LaserGroup.h"
#include "engine/LayerAdmin.h"
#include "engine/LayerTables.h"
#include "engine/LineSteps.h"
#include "engine/MarkDocInfoRecord.h"
#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "engine/YLog.h"
#include "motion/ScrollMarking.h"
#include "peripherals/LightPath.h"
#include "services/CardHelpers.h"
#include "services/SystemPara.h"

#include <algorithm>
#include <cmath>
#include <iterator>

bool g_bContinueLineForHead = false;
bool g_bContinueLineForTail = false;
bool g_bLaserOpenedManual = false;
CLineStorage g_lineSave;

namespace {

constexpr int kErrNan = 6;
constexpr int kErrTooFewPoints = 11;
constexpr int kErrStoreNotEmpty = 34;
constexpr uint32_t kVectorMarker = 0x51200001;
constexpr uint32_t kFlyRangeWord = 0x06000001;
constexpr uint32_t kFlyRangeWait = 0x51640001;
constexpr double kNoPreRun = 1e-7;

uint32_t DashedLayer()
{
    return static_cast<uint32_t>(g_Sys.nDashedlineLayNo);
}

double PreRunOf(uint32_t layer)
{
    // Layers out of range have no pre-run.
    return layer < static_cast<uint32_t>(kLayerCount) ? m_LayPlus[layer].dbPreRun : 0.0;
}

} // namespace

void CLineStorage::ResetForTask()
{
    m_points.clear();
    m_nState = 0;
    m_nGapJoin = 0;
    m_nGapJoinHold = 0;
}

void CLineStorage::SetGapJoin(bool on)
{
    m_nGapJoin = on ? 1 : 0;
    // The hold keeps the first PushLines after switching joining on from bridging to what was
    // stored before; PushLines clears it.
    if (on)
        m_nGapJoinHold = 1;
}

void CLineStorage::EmptyStore(const char* function)
{
    // Only the label differs by caller.
    logInfo.w(function, YLog::Info, "%s=%d  nState_0Idle_1Busy=%d",
              std::string(function) == "PushLines" ? "vecLastLine size()" : "size()",
              static_cast<int>(m_points.size()), m_nState);
    m_points.clear();
}

int CLineStorage::PushLines(const DOT3* pts, int n, unsigned layer)
{
    // NaN points are error 6 and fewer than two points error 11, both before anything is stored.
    if (!DataValide(pts, n))
        SetMarkErrorAndThrow(kErrNan);
    if (n < 2)
        SetMarkErrorAndThrow(kErrTooFewPoints);
    int first = 0;
    if (!m_points.empty()) {
        const LinePoint& last = m_points.back();
        const double p0[2] = {pts[0].x, pts[0].y};
        const double end[2] = {last.x, last.y};
        if (NearPoint(p0, end)) {
            // A polyline that starts where the stored one ends continues it when the stored layer
            // is 0xFFFFFFFF, the new layer is the dashed layer, or the layers match. Otherwise the
            // stored one is ended first.
            const bool continues = last.layer == 0xFFFFFFFFu || layer == DashedLayer() || layer == last.layer;
            if (!continues)
                DealPartLine(0, true);
        } else if (m_nGapJoin && !m_nGapJoinHold) {
            first = 1;
            const double p1[2] = {pts[1].x, pts[1].y};
            const double preRun = PreRunOf(layer);
            if (preRun > kNoPreRun) {
                m_dbPreRun = preRun;
                AddRunAfterLine();
                double runIn[2];
                GetPreRunPos(p0, p1, runIn, preRun);
                AddContinueLine(runIn, DashedLayer());
            }
            AddContinueLine(p0, DashedLayer());
        } else {
            DealPartLine(0, true);
        }
    }
    m_nGapJoinHold = 0;
    for (int i = first; i < n && !MarkHalted(); ++i) {
        const double pt[2] = {pts[i].x, pts[i].y};
        if (AddContinueLine(pt, layer))
            continue;
        DealPartLine(0, true);
        if (i > 0) {
            const double corner[2] = {pts[i - 1].x, pts[i - 1].y};
            AddContinueLine(corner, layer);
        }
        AddContinueLine(pt, layer);
    }
    // A lone point with no head emitted draws nothing and is dropped.
    if (m_points.size() <= 1 && m_nState == 0)
        EmptyStore("PushLines");
    return 0;
}

bool CLineStorage::AddContinueLine(const double* pt, uint32_t layer, bool mayBreak)
{
    const size_t k = m_points.size();
    if (k > 0) {
        const LinePoint& last = m_points.back();
        // Points whose x and y differences sum to under 0.001 count as the same point. E.g. (0,0)
        // then (0.0004, 0.0005) gives 0.0009, so the new point is skipped and the call returns
        // true.
        if (std::fabs(pt[0] - last.x) + std::fabs(pt[1] - last.y) < 0.001)
            return true;
    }
    if (k >= 2) {
        LinePoint& before = m_points[k - 2];
        LinePoint& last = m_points[k - 1];
        const double a[2] = {before.x, before.y};
        const double b[2] = {last.x, last.y};
        const double angle = CalculateVectorAngle(a, b, pt);
        // A refusal stores nothing. It needs mayBreak, polygon breaking on and an angle above the
        // set limit.
        if (mayBreak && g_Sys.bPolygonBreak && angle > g_Sys.dbPolygonBreakAng)
            return false;
        last.segmentLength = GetLength(a, b);
        last.cornerAngle = angle;
    }
    LinePoint point;
    point.x = pt[0];
    point.y = pt[1];
    point.layer = layer;
    // laserOn tells whether the segment into the point is lit, so the first point is never lit and
    // dashed-layer points stay dark.
    point.laserOn = k == 0 ? false : layer != DashedLayer();
    m_points.push_back(point);
    // Example: with m_nPortion 100, the 101st point marks 50 points and keeps the rest stored.
    if (static_cast<int>(m_points.size()) > m_nPortion)
        DealPartLine(m_nPortion / 2, false);
    return true;
}

void CLineStorage::AddRunPreLine()
{
    if (m_points.size() < 2)
        return;
    const double p0[2] = {m_points[0].x, m_points[0].y};
    const double p1[2] = {m_points[1].x, m_points[1].y};
    double runIn[2];
    // The run-in point comes from the first two points and m_dbPreRun, and it takes the first
    // point's layer.
    GetPreRunPos(p0, p1, runIn, m_dbPreRun);
    LinePoint point;
    point.x = runIn[0];
    point.y = runIn[1];
    point.layer = m_points[0].layer;
    m_points.insert(m_points.begin(), point);
}

void CLineStorage::AddRunAfterLine()
{
    if (m_points.size() < 2)
        return;
    const LinePoint& last = m_points[m_points.size() - 1];
    const LinePoint& before = m_points[m_points.size() - 2];
    const double a[2] = {last.x, last.y};
    const double b[2] = {before.x, before.y};
    double runOut[2];
    // Same call as the run-in but from the last point toward the one before it.
    GetPreRunPos(a, b, runOut, m_dbPreRun);
    LinePoint point;
    point.x = runOut[0];
    point.y = runOut[1];
    point.layer = m_points[0].layer;
    m_points.push_back(point);
}

void CLineStorage::DealPartLine(int n, bool bEnd)
{
    if (!bEnd) {
        // Only a portion that starts a polyline gets a run-in point.
        if (m_nState == 0) {
            m_dbPreRun = PreRunOf(m_points.empty() ? 0 : m_points[0].layer);
            if (m_dbPreRun > kNoPreRun)
                AddRunPreLine();
        }
        MarkLineMain(n);
        return;
    }
    if (m_points.size() <= 1) {
        // A polyline whose head went out still needs its end: the last
        // point is stepped to and the polyline's level closed.
        if (m_nState == 1 && m_points.size() == 1) {
            MarkLineMain(1);
            m_nState = 0;
            return;
        }
        EmptyStore("DealPartLine");
        return;
    }
    if (m_nState == 0) {
        m_dbPreRun = PreRunOf(m_points[0].layer);
        if (m_dbPreRun > kNoPreRun)
            AddRunPreLine();
    }
    if (m_dbPreRun > kNoPreRun)
        AddRunAfterLine();
    MarkLineMain(static_cast<int>(m_points.size()));
    // Points left over without a halt are error 34.
    if (!m_points.empty() && !MarkHalted())
        SetMarkErrorAndThrow(kErrStoreNotEmpty);
    m_points.clear();
    m_nState = 0;
}

void CLineStorage::MarkLineMain(int n)
{
    CScan& scan = g_scan;
    size_t index = 0;
    // The head adds the optional fly-range words, opens the level and jumps to the first point. It
    // uses one of the n points, so n drops by one.
    if (m_nState == 0) {
        if (m_points.empty())
            return;
        if (g_Sys.bFlyMarkRangeEn && g_bOnFLy) {
            PushMarkData(1, 1, kFlyRangeWord);
            PushMarkData(0, 1, kFlyRangeWait);
        }
        m_nState = 1;
        --n;
        OneContinueLinesMarkStart(m_points[0].layer);
        // The first stretch starts at the cursor from before the jump.
        m_nStretchStart = CurrentLevel().m_scan.cursor;
        const double head[2] = {m_points[0].x, m_points[0].y};
        A1_DealJumpAndInitHead(head, scan.m_dbSpeedJump);
        CurrentLevel().m_scan.laserOn = CurrentLevel().m_scan.cursor;
        if (m_points.size() > 1 && m_points[1].laserOn)
            StretchLit(CurrentLevel().m_scan.laserOn);
        index = 1;
    }
    // At most two lasers, and none for a negative count.
    const int lasers = std::min(std::max(g_Sys.nLaserCount, 0), 2);
    size_t processed = index;
    for (int i = 0; i < n && index < m_points.size() && !MarkHalted(); ++i, ++index) {
        const LinePoint p = m_points[index];
        const double pt[2] = {p.x, p.y};
        const bool last = index + 1 == m_points.size();
        bool nextOn = false;
        SMarkOnceInfo& level = CurrentLevel();
        CScanOnceInfo& info = level.m_scan;
        int corr = 0;
        // The last point sets laser-off when its segment is lit and adds the line-end delay unless
        // the tail flag is set.
        if (last) {
            A2_CalcurateStepNumAndOutput(pt, scan.m_dbSpeedMark, corr, true);
            if (p.laserOn)
                info.laserOff = info.cursor + corr;
            if (!g_bContinueLineForTail)
                vecEndAddDelay(level.m_streams[kStreamScan], info.cursor, scan.m_delay.nLineEndDelay);
        } else {
            nextOn = m_points[index + 1].laserOn;
            // With no laser change here, the step goes through DealOneMarkLineNotEnd with the
            // corner angle. With a change, the switch time is the cursor plus A2's correction: lit
            // to dark sets laserOff, dark to lit sets laserOn.
            if (p.laserOn == nextOn) {
                DealOneMarkLineNotEnd(pt, p.cornerAngle);
            } else {
                A2_CalcurateStepNumAndOutput(pt, scan.m_dbSpeedMark, corr, false);
                if (p.laserOn) {
                    info.laserOff = info.cursor + corr;
                } else {
                    info.laserOn = info.cursor + corr;
                    StretchLit(info.laserOn);
                }
            }
        }
        // A lit stretch ends at the last point or before a dark segment.
        if (p.laserOn && (!nextOn || last))
            StretchDark(info.laserOff);
        if (p.laserOn) {
            ++scan.m_nLineCount;
            for (int k = 0; k < lasers; ++k) {
                ClaserFun& laser = g_laser[k];
                laser.Try2SwitchLaserOn(info.laserOn, info.laserOff);
                if (!nextOn || last)
                    laser.Try2SwitchLaserOff(info.laserOff);
                g_power[k].PowerLineWave(scan.m_dbSpeedMark, static_cast<int>(laser.Once().state));
            }
            // Once the laser goes off, the next polyline prepares its laser again.
            if (!nextOn || last)
                g_bContinueLineForHead = false;
        }
        processed = index + 1;
        if (last) {
            OneContinueLinesMarkEnd();
            m_nState = 0;
        } else {
            Flush(false, false);
        }
    }
    // Everything processed is erased, the head included; the rest waits for the next call.
    m_points.erase(m_points.begin(), m_points.begin() + static_cast<std::ptrdiff_t>(std::min(processed, m_points.size())));
}

namespace {

// Into the scanner stream at its time; never before what the level has
// handed to its parent already.
void PutLineMarker(int64_t t, uint32_t word)
{
    SMarkOnceInfo& level = CurrentLevel();
    MarkVec& stream = level.m_streams[kStreamScan];
    const int64_t at = std::max(t, level.m_nReleasedScanTime);
    auto it = stream.end();
    // Steps back past entries later than at, so the word goes after any at the same time and the
    // stream stays in time order. E.g. times 10, 20, 30 with at 20 put it between 20 and 30.
    while (it != stream.begin() && std::prev(it)->time > at)
        --it;
    stream.insert(it, MarkUnit{at, word});
}

} // namespace

void CLineStorage::StretchLit(int64_t laserOn)
{
    if (!g_scan2Motor.Active())
        return;
    // Markers are written only while g_scan2Motor is active: a stretch start, then the laser-on
    // point.
    PutLineMarker(m_nStretchStart, kLineStartMarker);
    PutLineMarker(laserOn, kLineLaserOnMarker);
}

void CLineStorage::StretchDark(int64_t laserOff)
{
    if (!g_scan2Motor.Active())
        return;
    PutLineMarker(laserOff, kLineLaserOffMarker);
    // The next stretch starts at this laser-off.
    m_nStretchStart = laserOff;
}

void OneContinueLinesMarkStart(unsigned layer)
{
    // With no hand switch before, the laser is prepared and asked for. Otherwise it is already on
    // and only the parameters change after the level opens.
    if (!g_bContinueLineForHead) {
        if (g_Sys.bMarkAllowPause == 1)
            PushMarkData(1, 1, kVectorMarker);
        g_LayerAdmin.UpdatePara_ReadyOneLaser(static_cast<int>(layer), false);
        NeedLaser(2, true, true);
        TempStart();
        return;
    }
    TempStart();
    g_LayerAdmin.UpdateSacnLaserPara(static_cast<int>(layer), false);
    // What the switch put into the new level goes before the polyline.
    SMarkOnceInfo& level = CurrentLevel();
    MarkVec& other = level.m_streams[kStreamOther];
    if (!other.empty()) {
        // The other stream is shifted so its last event is at 0. E.g. events at 0 and 40 move to
        // -40 and 0, and the mark time drops by 40.
        const int64_t shift = other.back().time;
        vecAddTm(other, -shift);
        level.m_nMarkTime -= shift;
    }
}

void OneContinueLinesMarkEnd()
{
    TempEnd();
    NotNeedLaser(2);
    // Energy is summed only while a plan is recorded.
    if (PlanRecording())
        g_MarkInfoPlan.pushEnergySum();
}

namespace {

constexpr int64_t kManualSwitchSettleUs = 10000;

void LaserOnInLevel()
{
    TempStart();
    Mult_LaserPowerOn();
    TempEnd();
}

} // namespace

void LaserSwitch(const DOT3* pos, unsigned, unsigned layer)
{
    g_LayerAdmin.UpdatePara_ReadyOneLaser(static_cast<int>(layer), false);
    const double target[2] = {pos->x, pos->y};
    g_scan.JumpStd(target);
    LaserOnInLevel();
    // The next polyline skips preparing the laser. g_bLaserOpenedManual tells a later
    // LaserSwitch(layer) that the laser was opened by hand.
    g_bContinueLineForHead = true;
    g_bLaserOpenedManual = true;
    PushMarkDelay(kManualSwitchSettleUs);
}

void LaserSwitch(unsigned layer)
{
    if (g_lineSave.HasPoints()) {
        // When the laser was opened by hand, the stored polyline ends without its line-end delay.
        g_bContinueLineForTail = g_bLaserOpenedManual;
        g_lineSave.DealPartLine(0, true);
        g_bContinueLineForTail = false;
    }
    g_LayerAdmin.UpdateSacnLaserPara(static_cast<int>(layer), false);
    g_bContinueLineForHead = true;
    LaserOnInLevel();
    PushMarkDelay(kManualSwitchSettleUs);
}

void LaserSwitchOff()
{
    TempStart();
    Mult_LaserPowerOff(true);
    TempEnd();
    // Both flags drop, so the next polyline prepares its laser again.
    g_bContinueLineForHead = false;
    g_bLaserOpenedManual = false;
}
