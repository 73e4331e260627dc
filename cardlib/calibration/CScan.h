#pragma once

#include "calibration/CCalibrate.h"
#include "calibration/CFastCali.h"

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
};

extern CScan g_scan;
