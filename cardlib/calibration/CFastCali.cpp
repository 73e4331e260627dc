/*
 * Keeps two 257 x 257 tables of corrected field units, one for the laser and one for the red
 * pointer, each node stored as y then x. BuildTable samples the CCalibrate corrections at every
 * node into a scratch vector. The SetCaliTable overloads swap finished tables in, so a failed
 * build leaves the stored ones as they were. MATX_SRC1 reads a table by bilinear interpolation.
 */
#include "CFastCali.h"

#include "calibration/CCaliLink.h"
#include "calibration/CCalibrate.h"
#include "engine/YLog.h"
#include "services/SystemPara.h"

#include <algorithm>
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
    // The table is bypassed while bEnable is 0, unless force is nonzero.
    if (force == 0 && bEnable == 0) {
        ox = x;
        oy = y;
        return;
    }
    const std::vector<uint16_t>& table = red ? m_red : m_laser;
    // The high byte picks the cell and the low byte is the position inside it; x = 0x0180 gives
    // cell 1 with weights 128 and 128. Node indices reach at most 256, the last of the 257.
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

bool CFastCali::BuildTable(CCalibrate& cali, bool red, std::vector<uint16_t>& table)
{
    double w = 0.0, h = 0.0, z = 0.0;
    cali.GetMarkRect(&w, &h, &z);
    const int wanted = red ? g_Sys.bHighPrecisionCaliR : g_Sys.bHighPrecisionCali;
    // Offsets are used only when this table's setting is exactly 1 and GetHighPrecisionCaliData
    // reports true.
    const bool offsets = wanted == 1 && GetHighPrecisionCaliData(red);
    table.assign(static_cast<size_t>(kFastNodes) * kFastNodes * 2, 0);
    for (int i = 0; i < kFastNodes; ++i) {
        for (int j = 0; j < kFastNodes; ++j) {
            // Nodes span the field edge to edge: with w = 100, j = 0 is -50 mm, j = 128 is 0 and j
            // = 256 is +50.
            double x = j * w / 256.0 - w / 2.0;
            double y = i * h / 256.0 - h / 2.0;
            if (offsets) {
                double dx = 0.0, dy = 0.0;
                HighPrecisionEntry(i, j, dx, dy);
                x += dx;
                y += dy;
            }
            int a = 0, b = 0;
            // The first node the module rejects ends the build.
            if (cali.Do(x, y, a, b) != 0) {
                logInfo.w("SetCaliTable", YLog::Info, "no correction for node (%d, %d): tables kept", i, j);
                return false;
            }
            const size_t at = (static_cast<size_t>(i) * kFastNodes + static_cast<size_t>(j)) * 2;
            table[at] = static_cast<uint16_t>(std::clamp(b, 0, 65535));
            table[at + 1] = static_cast<uint16_t>(std::clamp(a, 0, 65535));
        }
    }
    return true;
}

bool CFastCali::SetCaliTable(CCalibrate& cali, bool red)
{
    std::vector<uint16_t> table;
    if (!BuildTable(cali, red, table))
        return false;
    (red ? m_red : m_laser).swap(table);
    return true;
}

bool CFastCali::SetCaliTable(CCalibrate& cali)
{
    // Both tables or neither: the card's two images belong together.
    std::vector<uint16_t> red;
    std::vector<uint16_t> laser;
    // The red table is built in red-preview mode; afterwards the preview is left at 0, whatever it
    // was before.
    cali.SetRedPreview(1);
    const bool redBuilt = BuildTable(cali, true, red);
    cali.SetRedPreview(0);
    // Nothing is swapped in unless both builds succeed.
    if (!redBuilt || !BuildTable(cali, false, laser))
        return false;
    m_red.swap(red);
    m_laser.swap(laser);
    return true;
}
