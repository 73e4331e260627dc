/*
 * Maps millimetre positions on the box [-h, h] linearly onto 21-bit drive units (0 to 2^21) and
 * 16-bit field units (0 to 65536), and back. h is read from g_caliLink on every call, so results
 * follow any change to it at once. Drive conversions come in clamped integer and double forms,
 * each also for an X/Y pair. LookUpTable bilinearly interpolates the calibration table at a drive
 * position and turns the result into corrected field units through
 * CCaliLink::PulsePosWithoutTailDB.
 */
#include "DriveUnits.h"

#include "calibration/CCaliLink.h"

#include <algorithm>
#include <cmath>

namespace {

double HalfSize()
{
    return g_caliLink.dbHalfSize;
}

// Example with h = 50: mm = -25 gives 25 / 100 * 2097152 = 524288. +h gives 2097152, one past
// kDriveMax, so every caller clamps the result.
double DriveUnitsUnclamped(double mm)
{
    const double h = HalfSize();
    return (h + mm) / (2.0 * h) * 2097152.0;
}

} // namespace

uint32_t REAL_mmPos2DriveOrgPos(double mm)
{
    const double d = DriveUnitsUnclamped(mm);
    // Written as !(d >= 0) so that a NaN, as from h = 0, also gives 0.
    if (!(d >= 0.0))
        return 0;
    if (d > static_cast<double>(kDriveMax))
        return kDriveMax;
    // Rounds to nearest; the double form below keeps the fraction.
    return static_cast<uint32_t>(std::round(d));
}

void REAL_mmPos2DriveOrgPos(const double* mm, unsigned int* out)
{
    // mm and out each hold two elements, X then Y.
    out[0] = REAL_mmPos2DriveOrgPos(mm[0]);
    out[1] = REAL_mmPos2DriveOrgPos(mm[1]);
}

double REAL_mmPos2DriveOrgPosDB(double mm)
{
    const double d = DriveUnitsUnclamped(mm);
    if (!(d >= 0.0))
        return 0.0;
    if (d > static_cast<double>(kDriveMax))
        return static_cast<double>(kDriveMax);
    return d;
}

void REAL_mmPos2DriveOrgPosDB(const double* mm, double* out)
{
    out[0] = REAL_mmPos2DriveOrgPosDB(mm[0]);
    out[1] = REAL_mmPos2DriveOrgPosDB(mm[1]);
}

int mmPos2DB65535(double mm)
{
    const double h = HalfSize();
    // Example with h = 50: mm = 25 gives 75 / 100 * 65536 = 49152.
    const double v = (h + mm) / (2.0 * h) * 65536.0;
    // No number gives 0 and values beyond the int range saturate; the rest truncate toward zero,
    // so -0.5 becomes 0.
    if (!std::isfinite(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

double REAL_65535Pos2mmPos(double p)
{
    const double h = HalfSize();
    // Exact inverse of the field mapping without truncation: 49152 with h = 50 gives 75 - 50 = 25
    // mm.
    return p / 65536.0 * 2.0 * h - h;
}

uint32_t REAL_65535Pos2DriveOrgPos(int p)
{
    if (p < 0)
        return 0;
    // One field unit is 32 drive units; the 64-bit product cannot overflow, and 65536 gives
    // 2097152, clamped to kDriveMax.
    const uint64_t d = static_cast<uint64_t>(p) * 32u;
    return d > kDriveMax ? kDriveMax : static_cast<uint32_t>(d);
}

void LookUpTable(const unsigned int* drive, unsigned int* out, double* outDB)
{
    int cell[2];
    int64_t fraction[2];
    for (int axis = 0; axis < 2; ++axis) {
        const uint32_t p = drive[axis];
        // Each table cell spans 32768 drive units: 1064960 gives cell 32 with fraction 16384.
        // Capping at 63 keeps the +1 neighbour index at 64 or below.
        cell[axis] = static_cast<int>(std::min<uint32_t>(p >> 15, 63));
        fraction[axis] = p & 0x7FFF;
    }
    const int ix = cell[0];
    const int iy = cell[1];
    const int64_t fx = fraction[0];
    const int64_t fy = fraction[1];
    // The four weights always sum to 32768 squared; with both fractions at 16384 each weight is a
    // quarter of that.
    const int64_t w00 = (32768 - fx) * (32768 - fy);
    const int64_t w10 = fx * (32768 - fy);
    const int64_t w01 = (32768 - fx) * fy;
    const int64_t w11 = fx * fy;
    for (int c = 0; c < 2; ++c) {
        const auto t = [c](int i, int j) {
            // Table entries are read as signed 32-bit values, row iy and column ix, for component
            // c (0 for X, 1 for Y).
            return static_cast<double>(static_cast<int32_t>(g_caliLink.Entry(false, i, j, c)));
        };
        double s = w00 * t(iy, ix) + w10 * t(iy, ix + 1) + w01 * t(iy + 1, ix) +
                   w11 * t(iy + 1, ix + 1);
        // Divides out the weight sum, leaving the interpolated table value.
        s = s * (1.0 / 32768.0) * (1.0 / 32768.0);
        const double v = CCaliLink::PulsePosWithoutTailDB(s);
        // outDB keeps the unclamped value; out is rounded and held to 0..65535.
        outDB[c] = v;
        if (v < 0.0)
            out[c] = 0;
        else if (v > 65535.0)
            out[c] = 65535;
        else
            out[c] = static_cast<unsigned int>(std::round(v));
    }
}

void LookUpTable(const double* mm, unsigned int* out, double* outDB)
{
    unsigned int drive[2];
    // The millimetres are clamped into drive range before the lookup.
    REAL_mmPos2DriveOrgPos(mm, drive);
    LookUpTable(drive, out, outDB);
}
