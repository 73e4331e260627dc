#pragma once

#include <cstdint>

// The power output of one laser.
class CPowerFun
{
public:
    // Analog channel of the output: 0 for the first laser, 2 for the second.
    uint32_t nDaChannel = 0;
};

extern CPowerFun g_power[2];
