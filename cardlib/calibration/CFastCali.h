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
    // Builds one table from the calibration object's corrections (with the
    // high-precision offsets when the settings ask for them). False, with the
    // table as it was, when a node gets no correction from the module.
    bool SetCaliTable(CCalibrate& cali, bool red);
    // The red table (in red-pointer mode), then the laser table.
    bool SetCaliTable(CCalibrate& cali);
    // The raw table as stored in flash (u16 y, u16 x per node, little-endian).
    const uint16_t* Raw(bool red) const;

    int bEnable = 1;

private:
    bool BuildTable(CCalibrate& cali, bool red, std::vector<uint16_t>& table);

    std::vector<uint16_t> m_laser;
    std::vector<uint16_t> m_red;
};
