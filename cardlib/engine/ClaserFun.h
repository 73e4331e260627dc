#pragma once

#include "engine/MarkUnit.h"
#include "engine/SMarkOnceInfo.h"

#include <cstdint>

class CPowerFun;
struct TQ1000LayLaser;

constexpr int kNoOutput = -1;

// One laser: its switching features (which outputs drive its master
// oscillator, amplifier, red pointer and CW mode, set from the settings),
// and, during a task, when it is switched on and off in card time and what
// words that takes. The streams it writes are those of the current nesting
// level (bound by SetMarkInfo).
class ClaserFun
{
public:
    void SetLaserFeature(bool bRead, int index, int bYLS, int topControl);

    // Binds the laser to a level's timing record and streams.
    void BindLevel(CLaserOnceInfo& once, MarkVec& laserStream, MarkVec& outStream);
    // As at a task start: no PWM layer, off, delays active.
    void ResetSwitching();

    void UpdateDelay(const TQ1000LayLaser& layer);
    void Qupdate(int layer, const TQ1000LayLaser& record);
    bool isQupdated(int layer, const TQ1000LayLaser& record) const;
    void tryUpdateLaserQ(const TQ1000LayLaser& record, int layer, bool& changed);

    int64_t getLaserOnTime(int64_t t) const;
    int64_t getLaserOffTime(int64_t t) const;
    int64_t LaserLessScan() const;
    // off from t; true when the stretch from on is too short to light.
    bool getLaserOffTime(int64_t t, int64_t on, int64_t& off) const;
    void getCurOffTime(int64_t t, int64_t& off) const;
    void AdjustLaserOffTimeByQ(int64_t on, int64_t& off) const;

    void Try2SwitchLaserOn(int64_t onScan, int64_t offScan);
    void Try2SwitchLaserOff(int64_t offScan);
    void LaserOn(MarkVec& laserStream, MarkVec& outStream, int64_t t);
    void LaserOff(MarkVec& laserStream, int64_t t);
    void BUF_PWM_ON(MarkVec& stream, int64_t t, uint32_t high, uint32_t low, bool dummy) const;
    void EP_changePow(MarkVec& stream, int64_t t, uint32_t high, uint32_t low) const;
    void PushPwmOn() const;
    void PushPwmOff(uint32_t high, uint32_t low, int64_t dtAfter) const;
    void SetLaserOn(int64_t t);
    void SetLaserOff(int64_t t);

    // Word of a family for this laser (the second laser has its own).
    uint32_t HighWord(uint32_t ticks) const;
    uint32_t LowWord(uint32_t ticks) const;
    uint32_t IdleHighWord(uint32_t ticks) const;
    uint32_t IdleLowWord(uint32_t ticks) const;
    uint32_t GateWord(bool on) const;

    // The bound level's parts; error 26 before any level was bound.
    CLaserOnceInfo& Once();
    MarkVec& LaserStream();
    MarkVec& OutStream();

    int nIndex = 0;
    int bIdlePwm = 0;
    int bMoPerTask = 0;
    int bMoPerSwitch = 0;
    int bCloseMoEachLaser = 0;
    int nMoOutput = 0;
    double dbReadyTimeMs = 0.0;
    int bManualPa = 0;
    int bPaSwitched = 0;
    int nPaOutput = 0;
    int nRedOutput = kNoOutput;
    int bRedBySerial = 0;
    int nCwOutput = 0;
    int bCwBySerial = 0;
    int bFirstQKill = 0;
    int nFirstQKillTimeUS = 0;
    int nFirstQKillTimeBeforePwm = 0;
    double dbDaCurrentRange = 0.0;
    double dbLaserCurrentRange = 0.0;
    CPowerFun* pPower = nullptr;

    int m_nPwmLayer = -1;
    uint32_t m_nPwmLow = 0;
    uint32_t m_nPwmHigh = 0;
    bool m_bRedWasOn = false;
    bool m_bLaserOn = false;
    int64_t m_nOnTime = 0;
    int64_t m_nOffTime = 0;
    int m_nOnDelay = 0;
    int m_nOffDelay = 0;
    int m_nFineOn = 0;
    int m_nFineOff = 0;
    bool m_bDelaysActive = true;

private:
    void SetMoMode(int moOutput);
    // The word itself, or a filler in a switch that must not light.
    uint32_t Live(uint32_t word, bool dummy) const;

    CLaserOnceInfo* m_pOnce = nullptr;
    MarkVec* m_pLaserStream = nullptr;
    MarkVec* m_pOutStream = nullptr;
};

extern ClaserFun g_laser[2];
