#pragma once

#include <mutex>

// The encoder model of fly marking: the configuration taken from the fly
// settings, and the run state of the encoder position.
class CFlyEncode
{
public:
    // Takes the configuration from the fly settings of g_Sys; the run state stays.
    void Configure();
    // The position scheduled so far becomes the one the data sent reaches.
    void setMarkPosAbs();

    double dbMeasMarkDisPulse = 0.0;
    double dbEncMaxSpeedPulse = 0.0;
    int nRange = 0;
    int nRangeHalf = 0;
    int nRangeHalf2 = 0;
    int nEmptyStep = 0;
    int state = 0;
    int bIO = 0;
    double nCountEnc = 0.0;
    int nEncPos = 0;
    double nEncPosAbs = 0.0;
    double dbMarkPosAbs = 0.0;
    double dbFlyPosPulse = 0.0;
};

extern CFlyEncode g_FlyEncode;
extern std::mutex g_mutexFlyEncode;
