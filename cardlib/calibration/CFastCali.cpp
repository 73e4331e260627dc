#include "CFastCali.h"

#include <cstddef>

CFastCali::CFastCali()
    : m_laser(kFastNodes * kFastNodes * 2, 0), m_red(kFastNodes * kFastNodes * 2, 0)
{
}

void CFastCali::SetNode(bool red, int i, int j, uint16_t y, uint16_t x)
{
    std::vector<uint16_t>& table = red ? m_red : m_laser;
    const size_t at = (static_cast<size_t>(i) * kFastNodes + static_cast<size_t>(j)) * 2;
    table[at] = y;
    table[at + 1] = x;
}

const uint16_t* CFastCali::Raw(bool red) const
{
    return red ? m_red.data() : m_laser.data();
}

void CFastCali::MATX_SRC1(unsigned short x, unsigned short y, unsigned short& ox,
                          unsigned short& oy, bool red, int force) const
{
    if (force == 0 && bEnable == 0) {
        ox = x;
        oy = y;
        return;
    }
    const std::vector<uint16_t>& table = red ? m_red : m_laser;
    const uint32_t ix = x >> 8;
    const uint32_t iy = y >> 8;
    const uint32_t fx = x - 256 * ix;
    const uint32_t fy = y - 256 * iy;
    const uint32_t gx = 256 - fx;
    const uint32_t gy = 256 - fy;
    const auto node = [&table](uint32_t i, uint32_t j, int member) {
        return static_cast<uint32_t>(table[(i * kFastNodes + j) * 2 + static_cast<uint32_t>(member)]);
    };
    // member 0 is y, member 1 is x
    oy = static_cast<unsigned short>((node(iy + 1, ix, 0) * gx * fy + node(iy, ix, 0) * gx * gy +
                                      node(iy + 1, ix + 1, 0) * fx * fy +
                                      node(iy, ix + 1, 0) * fx * gy) >> 16);
    ox = static_cast<unsigned short>((node(iy + 1, ix, 1) * gx * fy + node(iy, ix, 1) * gx * gy +
                                      node(iy + 1, ix + 1, 1) * fx * fy +
                                      node(iy, ix + 1, 1) * fx * gy) >> 16);
}
