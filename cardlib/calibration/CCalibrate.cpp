#include "CCalibrate.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

double ToBit(double v, double size)
{
    if (!(size > 0.0))
        return 0.0;
    return std::clamp((v + 0.5 * size) * 65535.0 / size, 0.0, 65535.0);
}

double ToMm(double b, double size)
{
    const double half = size / 2.0;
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
    const double nx = m_dbOffX + x * m_dbCos + y * m_dbSin;
    const double ny = m_dbOffY + y * m_dbCos - x * m_dbSin;
    x = nx;
    y = ny;
}

void CCalibrate::CoordRevTrans(double& x, double& y) const
{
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
