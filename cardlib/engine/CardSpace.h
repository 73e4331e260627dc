#pragma once

#include <cstdint>

// The model of the card's data memory (a ring of 2^24 bytes counted in
// 512-byte pages) and the host ring size derived from the settings.
class SCardSpace
{
public:
    // Reads the card-space thresholds (with bRead false the defaults) and
    // derives the levels; returns the usable page count.
    double Config(bool bRead);

    uint32_t nLastCheckTime = 0;
    uint32_t nQueries = 0;
    uint32_t nLowestLevel = 0;
    uint32_t nDataLevel = 0;
    double dbValidSpace = 0.0;
    double dbTransfer = 0.0;
    uint32_t nFullLevel = 0;
    uint32_t nSleepLevel = 0;
    uint32_t nEmptySleepMs = 0;
    // Slots of the host pack ring in use (20 to 2045).
    int nRingSize = 0;
};

extern SCardSpace g_cardSpace;
