#pragma once

#include <cstdint>
#include <string>

// Timing of a marking task's phases, recorded when Main/bPrintTime is 1.
enum TimeSlot { SlotDownPre = 0, SlotDown, SlotDownAfter, SlotMark, SlotEnd, SlotCount };

struct STimeSlot {
    double start = 0.0;  // ms
    double total = 0.0;  // ms
};

extern STimeSlot g_vvTimeReco[SlotCount];
// Time the transfer spent sleeping for room on the card, ms.
extern double g_dbSleepLen;

void ResetTimeSlots();

// Send timing of one task's packs.
struct SMarkTimeRecord {
    bool bFirstPending = true;
    uint32_t nFirstSend = 0;
    uint32_t nLastSend = 0;
    uint32_t nLongestGap = 0;

    void UpdateSendTimeStart(uint32_t sendTime);
};

// Appends the five accumulated times when Main/bPrintTime is 1.
void printTime(std::string& text);
