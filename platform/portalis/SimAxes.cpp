/*
 * Simulates the four motor axes behind the card's axis commands. Immediate commands 0x20-0x35 set
 * parameters, move, home, jog, stop or query. Buffered parameter words stage a target, and a start
 * word then moves the axes named by its bit mask. A move sets the position at once; startMotion
 * only arms a count of status reads that still report motion, and each status query through
 * status() uses one. A test override replaces the computed status while it is 0 or more.
 */
#include "SimAxes.h"

void SimAxes::reset()
{
    for (Axis& axis : m_axes) {
        axis = Axis{};
        axis.rec.position = kZero;
        axis.rec.status = kIdle;
    }
    m_busyPolls = 0;
    m_homeStates = 0x2222;
    m_homeModes = 0;
    // A home order of 0xFFFF names no axis, so homing does nothing until command 0x2B sets an
    // order.
    m_homeOrder = 0xFFFF;
}

void SimAxes::setStatusOverride(int axis, int64_t status)
{
    if (axis >= 1 && axis <= 4)
        m_axes[axis - 1].statusOverride = status;
}

void SimAxes::startMotion(Axis& axis)
{
    axis.busyLeft = m_busyPolls;
}

uint32_t SimAxes::status(Axis& axis)
{
    if (axis.statusOverride >= 0)
        return static_cast<uint32_t>(axis.statusOverride);
    bool moving = axis.jogging;
    // With 2 busy polls, the first two status reads after a move report moving and the third
    // reports idle. A jog reports moving until it is stopped.
    if (axis.busyLeft > 0) {
        --axis.busyLeft;
        moving = true;
    }
    axis.rec.status = moving ? (kIdle | kMoving) : kIdle;
    return axis.rec.status;
}

// Numbered codes 0x120 + n carry the same n as the plain form (n << 8) | 0x55;
// the caller passes n - 0x100 of either form.
void SimAxes::command(uint32_t n, uint32_t p1, uint32_t p2, uint32_t& r1, uint32_t& r2)
{
    r1 = 0;
    r2 = 0;
    // Bits 28-29 of p1 pick the axis. Homing and stop (0x2D) ignore it and use their own lists.
    Axis& axis = m_axes[index(p1)];
    switch (n) {
    case 0x20: // velocity: start period, period
        axis.rec.velocityP1 = p1 & 0xFFFFFF;
        axis.rec.velocityP2 = p2;
        break;
    case 0x21: // acceleration
        axis.rec.accP1 = p1 & 0xFFFFFF;
        break;
    case 0x25: // move, homing, jog, or position query
        // With bit 24 clear, the command is a query: r1 returns the position and r2 the home
        // states.
        if (!(p1 & 0x1000000)) {
            r1 = axis.rec.position;
            r2 = m_homeStates;
            break;
        }
        if (p2 == 1) {
            // Homing runs the axes of the card's homing order list.
            for (int slot = 0; slot < 4; ++slot) {
                // Each nibble of the order names an axis from 0 to 3, and any larger nibble skips
                // that slot. An order of 0xFF10 homes axes 0 and 1.
                const uint32_t a = (m_homeOrder >> (4 * slot)) & 0xF;
                if (a < 4) {
                    m_axes[a].rec.position = kZero;
                    ++m_axes[a].rec.homings;
                    startMotion(m_axes[a]);
                }
            }
        } else if (p2 == 2) {
            axis.jogging = true;
            ++axis.rec.jogs;
        } else {
            axis.rec.position = p1 & 0xFFFFFF;
            ++axis.rec.moves;
            startMotion(axis);
        }
        break;
    case 0x26:
        r1 = status(axis);
        break;
    case 0x27:
        axis.rec.gearP1 = p1 & 0x0FFFFFFF;
        axis.rec.gearP2 = p2;
        break;
    case 0x2B:
        m_homeModes = p1;
        m_homeOrder = p2 & 0xFFFF;
        break;
    case 0x2C:
        axis.rec.stopAcc = p1 & 0xFFFFFF;
        break;
    case 0x2D: // stop the axes whose bits are set
        // Bits 0-3 of p1 pick the axes to stop. Stopping ends a jog and any remaining busy polls.
        for (int a = 0; a < 4; ++a) {
            if (p1 & (1u << a)) {
                m_axes[a].jogging = false;
                m_axes[a].busyLeft = 0;
                ++m_axes[a].rec.stops;
            }
        }
        break;
    case 0x2F:
        axis.rec.softHome = p2;
        break;
    case 0x35:
        axis.rec.position = p2 & 0xFFFFFF;
        break;
    default:
        break;
    }
}

void SimAxes::bufferedParameter(uint32_t word)
{
    // Bits 26-27 pick the axis and bits 24-25 the parameter: 0 the target, 1 and 2 the velocities,
    // 3 the acceleration.
    Axis& axis = m_axes[(word >> 26) & 3];
    const uint32_t value = word & 0xFFFFFF;
    switch ((word >> 24) & 3) {
    case 0:
        axis.pendingTarget = value;
        break;
    case 1:
        axis.rec.velocityP1 = value;
        break;
    case 2:
        axis.rec.velocityP2 = value;
        break;
    default:
        axis.rec.accP1 = value;
        break;
    }
}

void SimAxes::bufferedStart(uint32_t word)
{
    for (int a = 0; a < 4; ++a) {
        if (word & (1u << a)) {
            // Each axis named in the mask moves to its staged target. An axis never staged goes to
            // zero (0x7FFFFF).
            m_axes[a].rec.position = m_axes[a].pendingTarget;
            ++m_axes[a].rec.moves;
            startMotion(m_axes[a]);
        }
    }
}

bool SimAxes::get(int axis, SimCardAxis& out) const
{
    // Axes are numbered 1-4 here but stored from 0. Any other number gives false and leaves out
    // unchanged.
    if (axis < 1 || axis > 4)
        return false;
    out = m_axes[axis - 1].rec;
    return true;
}
