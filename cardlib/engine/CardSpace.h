#pragma once

#include <cstdint>
#include <string>

// The model of the card's data memory (a ring of 2^24 bytes counted in
// 512-byte pages) and the host ring size derived from the settings.
class SCardSpace
{
public:
    // Reads the card-space thresholds (with bRead false the defaults) and
    // derives the levels; returns the usable page count.
    double Config(bool bRead);
    // Back to the start of a task: no queries yet, the level taken as full
    // so the first pack asks the card.
    void ResetForTask(uint32_t now);
    // Reads the card's pointers into the data level; false when the card did not answer.
    bool GetDdrMarkDataSum();
    // True when the card has no room for another pack; asks the card only
    // once the counted level reaches the full level.
    bool Full();
    // Refreshes the level and writes it into text, or logs it when text is null.
    void Check(int nWords, std::string* text);
    // Data level in pages from the card's read and write pointers.
    static uint32_t PagesBetween(uint32_t readPointer, uint32_t writePointer);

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

private:
    void CountQuery();
};

extern SCardSpace g_cardSpace;
