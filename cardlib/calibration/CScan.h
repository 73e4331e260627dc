#pragma once

#include "calibration/CCalibrate.h"
#include "calibration/CFastCali.h"
#include "engine/SScanDelay.h"

// The scanner state: the field converter and the fast tables, and the
// calibration set-up and flash update for the card's box generation.
class CScan
{
public:
    // Reads the calibration of the card's generation.
    void SetCaliPara();
    // Builds the tables and writes them to flash when they differ; 0.
    int ConformCaliTableOnFalsh();

    CCalibrate m_cali;
    CFastCali m_fastCali;
    // The scanner's current position, mm.
    double m_dbCurX = 0.0;
    double m_dbCurY = 0.0;

    // Scanner moves of a marking task (engine/CScanMoves.cpp).
    void ResetForTask();
    // Speeds (and with bDelays the delays) of the layer become current.
    void UpdateSpeedDelay(int layer, bool bDelays);
    // A direct move without steps, then the wait for the scanner and the jump delay.
    void AutoGo(const double* pos);
    void AutoGoHome();
    void AutoGo();
    // A jump with the current jump speed and delays; nothing when already there.
    void JumpStd(const double* pos);

    double m_dbSpeedMark = 0.0; // mm/us
    double m_dbSpeedJump = 0.0; // mm/us
    SScanDelay m_delay;
    double m_dbStepRemainder = 0.0;
    double m_dbSegStart[2] = {0.0, 0.0};
    uint16_t m_nCornerByAngle = 1;
    int m_nLineCount = 0;
};

extern CScan g_scan;
