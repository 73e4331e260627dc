/*
 * Converts marking coordinates between millimetres and 16-bit field units, and routes points
 * through the calibration module. The field transform applies the coordinate type first, then the
 * rotation from SetOffset, then the offset; the reverse functions undo these steps in the opposite
 * order. Create reads a box file into m_model and takes the field sizes from it. It then registers
 * the grid or super parameters and the difference correction with g_CaliModuleLink under
 * m_nCardIndex, so SetCardIndex must come first. DoCaliZ also needs iniCaliZPara to have run.
 */
#include "CCalibrate.h"

#include "calibration/CCaliModuleLink.h"
#include "calibration/CMyFileArchive.h"
#include "services/CardHelpers.h"
#include "services/MessageTable.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <utility>

namespace {

constexpr double kDefaultFieldXY = 100.0;
constexpr double kDefaultFieldZ = 17.0;
constexpr int kHighPrecisionEntries = 257 * 257;

// A field size the conversions can divide by.
bool UsableSize(double size)
{
    // Rejects NaN, infinities and anything up to 0.1 mm.
    return std::isfinite(size) && size > 0.1;
}

double FieldXY(double size)
{
    if (UsableSize(size))
        return size;
    // A box-file field that fails the check is logged and replaced by 100 mm.
    OutputDebugString("SUPER DATA ERR!");
    return kDefaultFieldXY;
}

double ToBit(double v, double size)
{
    if (!(size > 0.0))
        return 0.0;
    // With size 100: v = -50 gives 0, v = 0 gives 32767.5 (32767 once truncated to int), and v =
    // 50 gives 65535. Points beyond the field are clamped to its edge.
    return std::clamp((v + 0.5 * size) * 65535.0 / size, 0.0, 65535.0);
}

double ToMm(double b, double size)
{
    const double half = size / 2.0;
    // With size 100: b = 0 gives -50, b = 65535 gives 50, and b = 32768 gives about 0.0008.
    return std::clamp(b / 65535.0 * size - half, -half, half);
}

} // namespace

int CCalibrate::SetOffset(double x, double y, double angleDeg)
{
    m_dbOffX = x;
    m_dbOffY = y;
    m_dbSin = std::sin(angleDeg * M_PI / 180.0);
    m_dbCos = std::cos(angleDeg * M_PI / 180.0);
    return 0;
}

int CCalibrate::GetMarkRect(double* x, double* y, double* z) const
{
    *x = m_dbSizeX;
    *y = m_dbSizeY;
    *z = m_dbSizeZ;
    return 0;
}

void CCalibrate::SetMarkRect(double x, double y, double z)
{
    m_dbSizeX = x;
    m_dbSizeY = y;
    m_dbSizeZ = z;
}

void CCalibrate::Coord(double& x, double& y) const
{
    // Types 1 to 7 are mirrorings (across the axes and both diagonals) and quarter turns; any
    // other value leaves the point unchanged.
    switch (m_nCoordType) {
    case 1: x = -x; break;
    case 2: y = -y; break;
    case 3: x = -x; y = -y; break;
    case 4: std::swap(x, y); break;
    case 5: { const double t = x; x = -y; y = t; break; }
    case 6: { const double t = x; x = y; y = -t; break; }
    case 7: { const double t = x; x = -y; y = -t; break; }
    default: break;
    }
}

void CCalibrate::RevCoord(double& x, double& y) const
{
    // Inverse of Coord: cases 5 and 6 are opposite quarter turns, so they trade places here, while
    // every other case is its own inverse.
    switch (m_nCoordType) {
    case 1: x = -x; break;
    case 2: y = -y; break;
    case 3: x = -x; y = -y; break;
    case 4: std::swap(x, y); break;
    case 5: { const double t = x; x = y; y = -t; break; }
    case 6: { const double t = x; x = -y; y = t; break; }
    case 7: { const double t = x; x = -y; y = -t; break; }
    default: break;
    }
}

void CCalibrate::CoordTrans(double& x, double& y) const
{
    Coord(x, y);
    // Rotation by the SetOffset angle, then translation. With an angle of 90 (sin 1, cos 0), the
    // point (1, 0) becomes (offX, offY - 1).
    const double nx = m_dbOffX + x * m_dbCos + y * m_dbSin;
    const double ny = m_dbOffY + y * m_dbCos - x * m_dbSin;
    x = nx;
    y = ny;
}

void CCalibrate::CoordRevTrans(double& x, double& y) const
{
    // Reverse of CoordTrans: the offset is removed first, the rotation is undone with sin's sign
    // flipped, and the coordinate type is undone last.
    x -= m_dbOffX;
    y -= m_dbOffY;
    const double nx = x * m_dbCos - y * m_dbSin;
    const double ny = y * m_dbCos + x * m_dbSin;
    x = nx;
    y = ny;
    RevCoord(x, y);
}

void CCalibrate::MmToBit(double x, double y, double z, int& bx, int& by, int& bz) const
{
    bx = static_cast<int>(ToBit(x, m_dbSizeX));
    by = static_cast<int>(ToBit(y, m_dbSizeY));
    bz = static_cast<int>(ToBit(z, m_dbSizeZ));
}

void CCalibrate::MmToBit(double x, double y, double z, double& bx, double& by, double& bz) const
{
    bx = ToBit(x, m_dbSizeX);
    by = ToBit(y, m_dbSizeY);
    bz = ToBit(z, m_dbSizeZ);
}

void CCalibrate::BitToMm(int bx, int by, int bz, double& x, double& y, double& z) const
{
    x = ToMm(bx, m_dbSizeX);
    y = ToMm(by, m_dbSizeY);
    z = ToMm(bz, m_dbSizeZ);
}

double CCalibrate::BitToMm(int axis, int b) const
{
    if (axis == 0)
        return ToMm(b, m_dbSizeX);
    if (axis == 1)
        return ToMm(b, m_dbSizeY);
    return 0.0;
}

int CCalibrate::Create(const std::string& path)
{
    CMyFileArchive archive;
    // The read goes into a copy, so a file that cannot be read or has an unknown type leaves
    // m_model untouched.
    BoxFileModel model = m_model;
    if (!archive.Open(path) || !model.Read(archive))
        return TQ_ERR_BOX_FILE;
    if (model.nType > 1)
        return TQ_ERR_CALI_TYPE;
    m_model = std::move(model);
    const double x = FieldXY(m_model.FieldX());
    const double y = FieldXY(m_model.FieldY());
    const double z = UsableSize(m_model.FieldZ()) ? m_model.FieldZ() : kDefaultFieldZ;
    // The module maps over the same field as the conversions here.
    if (m_model.nType == 0) {
        // A grid file reaches the module with its first value replaced by the checked X field.
        BoxGridPara grid = m_model.grid;
        grid.db[0] = x;
        g_CaliModuleLink.Create(m_nCardIndex, 0, &grid, &m_model.red);
    } else {
        BoxSuperPara super = m_model.SuperPara();
        super.sizeX = x;
        super.sizeY = y;
        g_CaliModuleLink.Create(m_nCardIndex, 1, &super, &m_model.red);
    }
    SetMarkRect(x, y, z);
    // Grid value #1 is the field of a grid file: the correction gets the field taken.
    const double diffSize = m_model.nType == 0 ? x : m_model.superValues[0];
    Enable_DirrCorr(m_model.nDiffEnable, diffSize, m_model.nDiffCount,
                    m_model.diffEntries.empty() ? nullptr : m_model.diffEntries.data());
    return 0;
}

int CCalibrate::Do(double x, double y, int& bx, int& by) const
{
    if (m_nCoordEnabled)
        CoordTrans(x, y);
    return g_CaliModuleLink.Do2DCali(m_nCardIndex, x, y, bx, by, m_nRedPreview);
}

int CCalibrate::Do3DCali(unsigned short bx, unsigned short by, unsigned short bz, unsigned short& ox,
                         unsigned short& oy, unsigned short& oz) const
{
    // With the field transform on, the point is taken back to untransformed field units and
    // corrected by the module. The corrected X and Y are then transformed again, while Z comes
    // from the module as it is.
    if (!m_nCoordEnabled)
        return g_CaliModuleLink.Do3DCali(m_nCardIndex, bx, by, bz, ox, oy, oz);
    double x = 0.0, y = 0.0, z = 0.0;
    BitToMm(bx, by, bz, x, y, z);
    CoordRevTrans(x, y);
    int ix = 0, iy = 0, iz = 0;
    MmToBit(x, y, z, ix, iy, iz);
    unsigned short mx = 0, my = 0;
    const int answer = g_CaliModuleLink.Do3DCali(m_nCardIndex, static_cast<unsigned short>(ix),
                                                 static_cast<unsigned short>(iy), static_cast<unsigned short>(iz),
                                                 mx, my, oz);
    BitToMm(mx, my, oz, x, y, z);
    CoordTrans(x, y);
    MmToBit(x, y, z, ix, iy, iz);
    ox = static_cast<unsigned short>(ix);
    oy = static_cast<unsigned short>(iy);
    return answer;
}

int CCalibrate::Enable_DirrCorr(int enable, double size, int count, const double* entries) const
{
    if (enable != 0)
        return g_CaliModuleLink.EnableDiffCorr(m_nCardIndex, size, count, entries);
    return g_CaliModuleLink.DisableDiffCorr(m_nCardIndex);
}

void CCalibrate::iniCaliZPara(double f, double zOffset, double p)
{
    // For f = 400, a is (400 + sqrt(205000)) / 2, about 426.4; below 400, a is 1.066 f.
    const double a = f >= 400.0 ? (f + std::sqrt(f * f + 45000.0)) / 2.0 : 1.066 * f;
    m_dbZa2 = a * a;
    m_dbZOffset = zOffset;
    m_dbZaOffset = a + zOffset;
    // p = 5000 gives no adjustment; each 1000 above that adds 1 to the term that DoCaliZ scales by
    // 3200.
    m_dbZAdjust = (p - 5000.0) / 1000.0;
    const double d = (a + 252.0) * 369.3 - 52687.0;
    m_dbZGain = 2903023407.4 / (d * d);
}

void CCalibrate::DoCaliZ(double x, double y, int& bz) const
{
    if (m_nCoordEnabled)
        CoordTrans(x, y);
    // At (0, 0) after the transform, with a and a + zOffset positive, u equals m_dbZaOffset and
    // the gain term vanishes. With p = 5000 the result is then 32768, provided TruncToInt32 keeps
    // 0 as 0.
    const double t = std::sqrt(y * y + m_dbZa2) + m_dbZOffset;
    const double u = std::sqrt(t * t + x * x);
    // The sum is formed in 64 bits so adding 32768 cannot overflow; only the upper end is capped
    // at INT32_MAX.
    const int64_t v = int64_t{TruncToInt32(3200.0 * (m_dbZGain * (u - m_dbZaOffset) + m_dbZAdjust))} + 32768;
    bz = static_cast<int>(std::min<int64_t>(v, INT32_MAX));
}

void CCalibrate::HighPrecisionCaliTableRevCoord(double (*table)[2]) const
{
    // The table must hold 257 * 257 = 66049 pairs.
    for (int k = 0; k < kHighPrecisionEntries; ++k)
        Coord(table[k][0], table[k][1]);
}
