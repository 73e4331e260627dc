#pragma once

#include <cstdint>
#include <vector>

class CCalibrate;

constexpr int kFastNodes = 257;
constexpr int kFastTableBytes = kFastNodes * kFastNodes * 4;

// The old-box fast correction tables (laser and red pointer): 257 x 257
// nodes of corrected (y, x) field units, looked up with integer bilinear
// interpolation.
class CFastCali
{
public:
    CFastCali();
    virtual ~CFastCali() = default;

    void EnCali(int enable) { bEnable = enable; }
    void MATX_SRC1(unsigned short x, unsigned short y, unsigned short& ox, unsigned short& oy,
                   bool red, int force) const;
    void SetNode(bool red, int i, int j, uint16_t y, uint16_t x);
    // The raw table as stored in flash (u16 y, u16 x per node, little-endian).
    const uint16_t* Raw(bool red) const;

    int bEnable = 1;

private:
    std::vector<uint16_t> m_laser;
    std::vector<uint16_t> m_red;
};
