/*
 * Keeps the table of five phase times and the send timing of one task's packs. ResetTimeSlots
 * clears the table. UpdateSendTimeStart keeps the first send time and, from the second call on,
 * the longest gap between sends. With Main/bPrintTime at 1, the first send also closes the
 * download-preparation phase and opens the download phase, and printTime appends the five totals.
 */
#include "TimeRecord.h"

#include "services/CardHelpers.h"
#include "services/SystemPara.h"

#include <algorithm>

STimeSlot g_vvTimeReco[SlotCount];
double g_dbSleepLen = 0.0;

void ResetTimeSlots()
{
    for (STimeSlot& slot : g_vvTimeReco)
        slot = STimeSlot{};
}

void SMarkTimeRecord::UpdateSendTimeStart(uint32_t sendTime)
{
    if (bFirstPending) {
        nFirstSend = sendTime;
        if (g_Sys.bPrintTime == 1) {
            const double now = appTimeMS();
            g_vvTimeReco[SlotDownPre].total += now - g_vvTimeReco[SlotDownPre].start;
            g_vvTimeReco[SlotDown].start = now;
        }
        bFirstPending = false;
    } else {
        // Example: sends at 10, 15 and 40 give gaps of 5 and 25, so nLongestGap ends at 25.
        nLongestGap = std::max(sendTime - nLastSend, nLongestGap);
    }
    nLastSend = sendTime;
}

void printTime(std::string& text)
{
    if (g_Sys.bPrintTime != 1)
        return;
    AppendFormat(text, "downPre = %.1f\r\ndown = %.1f\r\ndownAfter = %.1f\r\nmark = %.1f\r\nend = %.1f\r\n ",
                 g_vvTimeReco[SlotDownPre].total, g_vvTimeReco[SlotDown].total,
                 g_vvTimeReco[SlotDownAfter].total, g_vvTimeReco[SlotMark].total,
                 g_vvTimeReco[SlotEnd].total);
}
