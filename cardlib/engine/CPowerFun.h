#pragma once

#include "engine/LayerTables.h"
#include "engine/MarkUnit.h"
#include "engine/SMarkOnceInfo.h"

#include <cstdint>

class ClaserFun;

// Duration in us of one ramp step: x ms (unit 0) or x mm at speed mm/us.
double GetLineTimeUs(uint32_t unit, double x, double speed);

// One power output: the power words of a task, constant per layer or as a
// wave (ramps at the start and end of a polyline, a profile over a dot).
// Power values are thousandths of a percent (100000.0 is full power).
class CPowerFun
{
public:
    enum Mode : uint32_t { kConstant = 0, kDotWave = 1, kLineWave = 2 };

    void BindLevel(CPowerOnceInfo& once, MarkVec& stream);
    CPowerOnceInfo& Once();
    MarkVec& Stream();

    // The DA value of a power (thousandths of a percent) for this output.
    uint32_t DaValue(double power) const;
    // Null stream: into the stream of other words at the mark time;
    // otherwise into the stream at the absolute time.
    void PushPower(MarkVec* stream, int64_t time, double power);
    void PushEpPower(MarkVec* stream, int64_t time, double power);
    void UpdatePowerWaveBeforeLaser(const TQ1000LayLaser& layerLaser, bool forDot, bool& changed);
    void OutputFirstPowerWave(const TQ1000LayLaser& layerLaser, bool forDot);
    void DecidePowerInOutLen(double speed);
    bool isTimeEnoughInOut(int64_t lineTime, bool adjust);
    void GetPowInData(double speed, int64_t t0);
    void GetPowOutData(double speed);
    void PowerLineWave(double speed, int laserState);
    void PowerSynWithLaser(double speed);
    double GetDotPowTm() const;
    void GetDotPowData(double speed, bool ep);

    ClaserFun* m_pLaser = nullptr;
    double m_dbCurPower = -1.0;
    uint32_t nDaChannel = 0;
    double m_dbPendingPower = 0.0;
    uint32_t m_nLineWaveOn = 0;
    RampList m_rampIn;
    RampList m_rampOut;
    uint32_t m_nMode = kConstant;
    int32_t m_nStep = 50;
    int32_t m_nInSteps = 0;
    int32_t m_nOutStepsToSend = 0;
    int32_t m_nOutSteps = 0;
    int64_t m_nSteadySteps = 0;
    uint32_t m_nDotWaveOn = 0;
    RampList m_dotPoints;

private:
    // The current layer's mark speed (the speed arguments are not read).
    static double MarkSpeed();
    int32_t StepsOf(double durationUs) const;

    CPowerOnceInfo* m_pOnce = nullptr;
    MarkVec* m_pStream = nullptr;
};

extern CPowerFun g_power[2];
