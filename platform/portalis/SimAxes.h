#pragma once

#include "SimCardApi.h"

#include <array>
#include <cstdint>

// The four motor axes the card drives. Moves complete at once unless a test
// asks the status to report motion for a number of polls; a jog runs until
// stopped. Positions are the card's 24-bit counters, 0x7FFFFF being 0.
class SimAxes
{
public:
    static constexpr uint32_t kZero = 0x7FFFFF;
    static constexpr uint32_t kIdle = 0x400;   // bit 10: axis ready
    static constexpr uint32_t kMoving = 0x10;  // bit 4: motion in progress

    void reset();
    void setBusyPolls(int polls) { m_busyPolls = polls; }
    void setStatusOverride(int axis, int64_t status);
    void setHomeStates(uint32_t raw) { m_homeStates = raw & 0xFFFF; }

    // Immediate axis command n (0x20..0x35) with its parameters; fills the reply.
    void command(uint32_t n, uint32_t p1, uint32_t p2, uint32_t& r1, uint32_t& r2);

    // Buffered words 0x40-0x43 (parameters) and 0x84 (start).
    void bufferedParameter(uint32_t word);
    void bufferedStart(uint32_t word);

    bool get(int axis, SimCardAxis& out) const;

private:
    struct Axis {
        SimCardAxis rec{};
        bool jogging = false;
        int busyLeft = 0;
        int64_t statusOverride = -1;
        uint32_t pendingTarget = kZero;
    };

    void startMotion(Axis& axis);
    uint32_t status(Axis& axis);
    static uint32_t index(uint32_t p1) { return (p1 >> 28) & 3; }

    std::array<Axis, 4> m_axes{};
    int m_busyPolls = 0;
    uint32_t m_homeStates = 0x2222;
    uint32_t m_homeModes = 0, m_homeOrder = 0xFFFF;
};
