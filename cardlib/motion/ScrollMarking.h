#pragma once

#include "engine/MarkUnit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Scroll marking: a picture longer than the scanner field along one axis
// is marked by carrying the workpiece with axis 1. While it is on, the
// scanner's steps along that axis (the motor axis) are blanked, the scanned
// lines are grouped into pictures, and each picture gets an axis run at
// constant speed that meets every line's laser-on, with scanner ramps that
// follow the workpiece during a line and return after it.
//
// The line producer (the line store) marks each marked stretch in the
// scanner stream: 0x05000001 where the scanner leaves for it, 0x05000002 at
// its laser-on and 0x05000003 at its laser-off; the transformation turns
// them into fillers, so no kind-0x05 word reaches the card. Only old-box
// cards do scroll marking.

constexpr uint32_t kLineStartMarker = 0x05000001;
constexpr uint32_t kLineLaserOnMarker = 0x05000002;
constexpr uint32_t kLineLaserOffMarker = 0x05000003;

// bScan2Motor is 1.
bool ScrollMarkingOn();
// Millimetres per field step of the motor axis; a field-step speed per us in mm/s.
double scan2mm();
double scanUS2mmS();

class CScan2Motor
{
public:
    // The lines of one picture (or those collected between two task
    // markers), list by list; the k-th entries belong to the k-th line.
    struct Lines {
        std::vector<int64_t> startIdx, startPos, onIdx, offIdx, endIdx, endPos;
        size_t Count() const { return startIdx.size(); }
        void Clear();
    };

    // At every task start: the motor axis, its home coordinate, no time shift,
    // and whether the task marks scrolled (it stays so for the whole task).
    void ResetScan2Motor();
    bool Active() const { return m_bActive; }
    // The transformation of a flush that takes everything: merged events go
    // to scroll with the axis runs inserted. Every merged event is handed
    // over (the caller empties merged afterwards). A picture that cannot be
    // placed is marking error 18.
    void MotorInsertRelateBuf(bool bEnd, MarkVec& merged, MarkVec& scroll);

    int nMoAxis = 0;
    uint16_t sMotorScanHomePos = 32767;
    int64_t tmAddForMotor = 0;
    int tmForCaliBack = 0;
    Lines pic;
    MarkVec g_vecMotorUnit;

    void ResetPic();
    void addNewDirectLine(const Lines& from, size_t k);
    int64_t getLastLineDistance(const Lines& from, size_t k) const;
    void updateLastLine(const Lines& from, size_t k);
    void markOnePicture(int64_t& picStart, MarkVec& merged, MarkVec& scroll);
    double GetMinSpeed(const MarkVec& merged, double vMax);
    void GetMotorPosVec(MarkVec& merged, int accLen, int dir, double v);
    static double GetAccBySpeedLen(double speed, double length);
    void InsertMotorPos(double v, int64_t& t, MarkVec& merged);
    void GetMotorCaliVec(const MarkVec& merged, double v, MarkVec& ramps);
    void InsertMotorCaliPos(MarkVec& ramps, double from, double to, int64_t t0, int64_t duration) const;
    void TransOrgToNew(int64_t a, int64_t b, MarkVec& out, MarkVec& merged) const;
    static void TransOrgAndMotorToNew(MarkVec& out, const MarkVec& a, size_t i0, size_t i1, const MarkVec& b,
                                      size_t j0, size_t j1);

private:
    bool m_bActive = false;

    void BuildPictures(const Lines& lines, int64_t& picStart, MarkVec& merged, MarkVec& scroll);
    uint32_t RampWord(int64_t p) const;
    // Axis 1's unit per mm: its degrees per mm when it turns, else 1.
    static double AxisFactor();
};

extern CScan2Motor g_scan2Motor;

void ResetScan2Motor();
void MotorInsertRelateBuf(bool bEnd, MarkVec& merged, MarkVec& scroll);
