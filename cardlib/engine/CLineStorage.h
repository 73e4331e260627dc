#pragma once

#include "include/TQMarkCardLib.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One stored point of a polyline.
struct LinePoint {
    double x = 0.0;
    double y = 0.0;
    double segmentLength = 0.0; // of the segment ending here, filled when the next point arrives
    double cornerAngle = 0.0;   // between the segment ending here and the next, radians
    uint32_t layer = 0;
    bool laserOn = false;       // the segment ending here is marked
};

// The laser was switched on by hand and the next polyline continues it.
extern bool g_bContinueLineForHead;
// The polyline being finished is followed by a manual switch and keeps the laser on.
extern bool g_bContinueLineForTail;
extern bool g_bLaserOpenedManual;

// The line store: joins polylines that continue each other, breaks them at
// sharp corners, adds run-in and run-out moves and hands the points to the
// step generator in portions, so a polyline of any length streams with
// bounded memory.
class CLineStorage
{
public:
    void ResetForTask();
    bool HasPoints() const { return !m_points.empty(); }
    int State() const { return m_nState; }

    int PushLines(const DOT3* pts, int n, unsigned layer);
    // Appends a point; false when the polyline must be broken before it
    // (a corner sharper than the break angle, unless mayBreak is false).
    bool AddContinueLine(const double* pt, uint32_t layer, bool mayBreak = true);
    const std::vector<LinePoint>& Points() const { return m_points; }
    // Processes n stored points, or (bEnd) finishes the stored polyline.
    void DealPartLine(int n, bool bEnd);
    void AddRunPreLine();
    void AddRunAfterLine();
    void MarkLineMain(int n);
    // Joining of polylines across gaps (TQ_MarkBufSmallTask -6 and -7).
    void SetGapJoin(bool on);

    // Points processed per portion are half of this.
    int m_nPortion = 10;

private:
    void EmptyStore(const char* function);
    // Scroll marking's line markers: a marked stretch starts where the
    // scanner leaves for it, then its laser-on and laser-off.
    void StretchLit(int64_t laserOn);
    void StretchDark(int64_t laserOff);

    int m_nState = 0;
    std::vector<LinePoint> m_points;
    double m_dbPreRun = 0.0;
    int m_nGapJoin = 0;
    int m_nGapJoinHold = 0;
    int64_t m_nStretchStart = 0;
};

extern CLineStorage g_lineSave;

void OneContinueLinesMarkStart(unsigned layer);
void OneContinueLinesMarkEnd();

// Manual laser switching (laser-module programs): on at a position and
// left on, so the next polyline continues the lit laser; on where the
// scanner is; off.
void LaserSwitch(const DOT3* pos, unsigned unused, unsigned layer);
void LaserSwitch(unsigned layer);
void LaserSwitchOff();
