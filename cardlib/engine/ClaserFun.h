#pragma once

#include <cstdint>

class CPowerFun;

constexpr int kNoOutput = -1;

// One laser's switching features: which outputs drive its master
// oscillator, amplifier, red pointer and CW mode, and how they follow the
// laser. Set from the settings for each laser when they are read.
class ClaserFun
{
public:
    void SetLaserFeature(bool bRead, int index, int bYLS, int topControl);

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

private:
    void SetMoMode(int moOutput);
};

extern ClaserFun g_laser[2];
