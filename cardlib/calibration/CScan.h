#pragma once

#include "calibration/CCalibrate.h"
#include "calibration/CFastCali.h"
#include "engine/SScanDelay.h"

#include <cstdint>

// The scanner state: the field converter and the fast tables, and the
// calibration set-up and flash update for the card's box generation.
class CScan
{
public:
    // Reads the calibration of the card's generation.
    void SetCaliPara();
    // Builds the tables and writes them to flash when they differ; 0.
    int ConformCaliTableOnFalsh();
    // Writes the new-box images of the current tables where the flash
    // differs; a failed write throws as every flash write does.
    void WriteNewBoxImages();
    // The old-box set-up: the box file named in the settings, the field's
    // offset, rotation and coordinate type, and the fast tables. 0, or the
    // code of a box file that could not be used (reported and shown); the
    // tables are then left as they were, and so is the card's correction.
    int SetCalibratePara();
    // The old-box image of one table: the fast table, zeros, 0xA5 last; the
    // table also goes raw to "Box.xls" (laser) or "BoxR.xls" (red).
    void GetBoxData(bool red, uint8_t* image, int pages) const;

    CCalibrate m_cali;
    CFastCali m_fastCali;
    // The fast tables come from a box file the last set-up could use.
    bool m_bOldBoxTables = false;
    // Built by that set-up and not yet written: the flash step takes them as they are.
    bool m_bOldBoxTablesFresh = false;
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
