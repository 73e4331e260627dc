#pragma once

// What the benchmarks share: a host that answers every message, and the one
// layer they mark with (mark 2000 mm/s, jump 5000 mm/s, 100 us delays).

#include "TQMarkCardLib.h"

#include <cstdint>
#include <cstring>
#include <vector>

inline int QuietDisplay(const char*, int, int)
{
    return 0;
}

inline int LoadBenchLayer()
{
    std::vector<uint8_t> record(1696, 0);
    const auto put = [&record](size_t at, auto value) { std::memcpy(&record[at], &value, sizeof value); };
    put(16, 50.0);           // power, %
    put(28, 20.0);           // frequency, kHz
    put(36, 50.0);           // duty, %
    put(44, int32_t{-1});    // no waveform number
    put(432, 2000.0);        // mark speed, mm/s
    put(440, 5000.0);        // jump speed, mm/s
    put(448, uint32_t{300}); // jump delay, us
    put(452, uint32_t{100}); // line end delay
    put(456, uint32_t{100}); // corner delay
    put(460, uint32_t{100}); // laser on delay
    put(464, uint32_t{100}); // laser off delay
    for (int i = 0; i < 20; ++i) {
        put(488 + 20 * i + 4, -1.0);
        put(892 + 20 * i + 4, -1.0);
    }
    return TQ_SetMarkPara(record.data(), 1);
}
