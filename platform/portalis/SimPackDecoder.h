#pragma once

#include "SimTask.h"

#include <array>
#include <cstdint>

// Checks one 2048-byte marking pack by the task's check type and decodes its
// stream words into the task:
//   type 0: 512 stream words; the task's first word must be 0x5110A55A;
//   type 1: four 512-byte blocks, each led by ((n & 15) << 16) | 0x5110A55A
//           with n the pack block counter, then 127 stream words;
//   type 2: sixteen 128-byte blocks of 31 stream words and a trailer
//           0x5A000000 | CRC-16 of the block's 124 bytes (initial value the
//           block counter).
// 0x57000000 | d advances card time by d us, 0x50000000 is a filler; every
// other word is recorded with its time and queued for execution.
class SimPackDecoder
{
public:
    // Returns false when a check failed (the card then aborts the task).
    static bool decode(SimTask& task, const uint8_t* pack, bool keepRaw);

    using Payload = std::array<uint32_t, 512>;
    // The stream words of a pack (type 0: all 512), framing words removed;
    // returns how many there are.
    static size_t unframe(int checkType, const uint8_t* pack, Payload& words);

private:
    static void checkFraming(SimTask& task, const uint8_t* pack, bool& ok);
    static void check(SimTask& task, uint32_t block, uint32_t expected, uint32_t found, bool& ok);
};
