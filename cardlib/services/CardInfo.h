#pragma once

#include <cstdint>
#include <string>

// The card's state as status command 85 reports it.
struct SCardInfo {
    uint32_t valid = 0;      // 1 when the status was read
    uint32_t event = 0;      // big event the card believes is running
    uint32_t subEvent = 0;
    uint32_t cardTask = 0;   // card-side task that runs, 0 none
    bool offLine = false;
    uint32_t statusBits = 0; // the decoded status bits (bit n = status bit n)
    uint32_t alarmCode = 0;

    bool Bit(int n) const { return (statusBits >> n) & 1; }
    bool Running() const { return Bit(0); }
    // True when any error bit is set or an alarm is reported.
    bool InError() const;

    // Decodes the two reply words; with plain commands only the task and
    // status bits 0, 10 and 11 are reported by the card.
    static SCardInfo Decode(uint32_t status, uint32_t second, bool numberedCommands);
};

// Reads the status; an all-zero record (valid 0) when the link is down.
SCardInfo GetCardBusyInfo();
