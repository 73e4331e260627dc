/*
 * Holds the single fly-marking encoder model: its configuration derived from g_Sys, and its marked
 * position, which is set under g_mutexFlyEncode.
 */
#include "CFlyEncode.h"

#include "services/SystemPara.h"

CFlyEncode g_FlyEncode;
std::mutex g_mutexFlyEncode;

// A range of 1000 gives halves of 500 and 250 and an empty step of 200. Distances become pulses by
// multiplying millimetres by pulses per millimetre.
void CFlyEncode::Configure()
{
    nRange = g_Sys.nEncRange;
    nRangeHalf = g_Sys.nEncRange / 2;
    nRangeHalf2 = g_Sys.nEncRange / 4;
    nEmptyStep = g_Sys.nEncRange / 5;
    dbMeasMarkDisPulse = g_Sys.dbMeasMarkDisMM * g_Sys.nEncPPM;
    dbEncMaxSpeedPulse = g_Sys.nEncPPM * g_Sys.dbEncMaxSpeedMMPS;
}

void CFlyEncode::setMarkPosAbs()
{
    std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
    dbMarkPosAbs = dbFlyPosPulse;
}
