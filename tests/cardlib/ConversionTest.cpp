// Millimetres, field units, drive units and table lookups.

#include "calibration/CCaliLink.h"
#include "calibration/CCalibrate.h"
#include "calibration/CFastCali.h"
#include "calibration/DriveUnits.h"
#include "services/CardHelpers.h"
#include "services/Crc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Sets the box half-size for one test and puts the previous one back.
class HalfSize
{
public:
    // Saves the global half-size, because g_caliLink is shared by every test and the drive-unit
    // conversions scale by it.
    explicit HalfSize(double h) : m_previous(g_caliLink.dbHalfSize) { g_caliLink.dbHalfSize = h; }
    ~HalfSize() { g_caliLink.dbHalfSize = m_previous; }

private:
    double m_previous;
};

} // namespace

TEST(FieldConverter, MillimetresToFieldUnitsOnATableOfPoints)
{
    // With the 100 mm field and the 17 mm depth, each axis maps its range onto 0..65535.
    const CCalibrate cali; // field 100 x 100 x 17 mm as constructed
    struct Row {
        double x, y, z;
        int bx, by, bz;
    };
    // For example, 25 mm gives (25 + 50) / 100 × 65535 = 49151.25, stored as 49151; −25 mm gives
    // 16383.75, stored as 16383. Points outside the field (60, −70, 20) are pinned at 65535 or 0.
    const Row rows[] = {
        {0, 0, 0, 32767, 32767, 32767},   {-50, -50, -8.5, 0, 0, 0},
        {50, 50, 8.5, 65535, 65535, 65535}, {60, -70, 20, 65535, 0, 65535},
        {25, -25, 0, 49151, 16383, 32767},
    };
    for (const Row& row : rows) {
        int bx = -1, by = -1, bz = -1;
        cali.MmToBit(row.x, row.y, row.z, bx, by, bz);
        EXPECT_EQ(bx, row.bx) << row.x;
        EXPECT_EQ(by, row.by) << row.y;
        EXPECT_EQ(bz, row.bz) << row.z;
    }
    double dx = 0, dy = 0, dz = 0;
    // The double overload keeps the fraction, 32767.5, where the int overload above gives 32767.
    cali.MmToBit(0, 0, 0, dx, dy, dz);
    EXPECT_DOUBLE_EQ(dx, 32767.5);
}

TEST(FieldConverter, FieldUnitsBackToMillimetres)
{
    const CCalibrate cali;
    EXPECT_DOUBLE_EQ(cali.BitToMm(0, 65535), 50.0);
    EXPECT_DOUBLE_EQ(cali.BitToMm(1, 0), -50.0);
    EXPECT_DOUBLE_EQ(cali.BitToMm(2, 100), 0.0) << "only axes 0 and 1";
    EXPECT_DOUBLE_EQ(cali.BitToMm(0, 70000), 50.0) << "clamped to the field";
    double x = 0, y = 0, z = 0;
    // 32767 comes back 0.5 unit short of the centre, about −0.0008 mm, which lies within the 0.001
    // tolerance. On z, 65535 reaches the 8.5 mm edge of the 17 mm depth.
    cali.BitToMm(32767, 0, 65535, x, y, z);
    EXPECT_NEAR(x, 0.0, 0.001);
    EXPECT_DOUBLE_EQ(y, -50.0);
    EXPECT_DOUBLE_EQ(z, 8.5);
}

TEST(FieldConverter, CoordinateTypesAndTheirInverses)
{
    struct Row {
        int type;
        double x, y;
    };
    // Starting from (1, 2), type 4 swaps the axes, and types 5 to 7 swap and then negate. For
    // example, type 5 gives (2, 1) and then (−2, 1). Type 9 is not a known type and leaves the
    // point unchanged.
    const Row rows[] = {{0, 1, 2}, {1, -1, 2}, {2, 1, -2}, {3, -1, -2}, {4, 2, 1},
                        {5, -2, 1}, {6, 2, -1}, {7, -2, -1}, {9, 1, 2}};
    for (const Row& row : rows) {
        CCalibrate cali;
        cali.SetCoord(row.type);
        double x = 1, y = 2;
        cali.Coord(x, y);
        EXPECT_EQ(x, row.x) << row.type;
        EXPECT_EQ(y, row.y) << row.type;
        // RevCoord has to undo Coord exactly for every type, the swapped ones included.
        cali.RevCoord(x, y);
        EXPECT_EQ(x, 1) << row.type;
        EXPECT_EQ(y, 2) << row.type;
    }
}

TEST(FieldConverter, OffsetAndRotationAndTheirInverse)
{
    CCalibrate cali;
    // The expected result pins the combined offset of (1, 2) and the 90° rotation: the point (1,
    // 0) ends at (1, 1).
    cali.SetOffset(1, 2, 90);
    double x = 1, y = 0;
    cali.CoordTrans(x, y);
    EXPECT_NEAR(x, 1.0, 1e-12);
    EXPECT_NEAR(y, 1.0, 1e-12);
    // Switching to a swapping coordinate type checks that CoordRevTrans also undoes the axis swap,
    // not only the offset and rotation.
    cali.SetCoord(5);
    double u = 3.5, v = -1.25;
    cali.CoordTrans(u, v);
    cali.CoordRevTrans(u, v);
    EXPECT_NEAR(u, 3.5, 1e-12);
    EXPECT_NEAR(v, -1.25, 1e-12);
}

TEST(DriveUnits, MillimetresToDriveAndFieldUnits)
{
    // A half-size of 50 spreads ±50 mm over 0..0x1FFFFF, with 0 mm at 2^20 and 2^20 / 50 units per
    // mm.
    const HalfSize h(50);
    EXPECT_EQ(REAL_mmPos2DriveOrgPos(0), 1048576u);
    EXPECT_EQ(REAL_mmPos2DriveOrgPos(-50), 0u);
    EXPECT_EQ(REAL_mmPos2DriveOrgPos(50), 0x1FFFFFu);
    // Values beyond the field, and NaN, are clamped to the ends of the range.
    EXPECT_EQ(REAL_mmPos2DriveOrgPos(-60), 0u);
    EXPECT_EQ(REAL_mmPos2DriveOrgPos(std::numeric_limits<double>::quiet_NaN()), 0u);
    EXPECT_DOUBLE_EQ(REAL_mmPos2DriveOrgPosDB(50), 2097151.0);
    // 12.5 mm gives 2^20 + 12.5 × 20971.52 = 1310720. At 50 mm the exact value, 2^21, is held at
    // 2097151.
    EXPECT_DOUBLE_EQ(REAL_mmPos2DriveOrgPosDB(12.5), 1310720.0);
    // This conversion does not clamp: +50 mm reaches 65536, and −60 mm falls below zero.
    EXPECT_EQ(mmPos2DB65535(50), 65536);
    EXPECT_LT(mmPos2DB65535(-60), 0);
    EXPECT_DOUBLE_EQ(REAL_65535Pos2mmPos(32768), 0.0);
    EXPECT_DOUBLE_EQ(REAL_65535Pos2mmPos(0), -50.0);
    // Field units scale by 32 into drive units, so 65535 × 32 = 2097120. Out-of-range inputs are
    // clamped at both ends.
    EXPECT_EQ(REAL_65535Pos2DriveOrgPos(65535), 2097120u);
    EXPECT_EQ(REAL_65535Pos2DriveOrgPos(-1), 0u);
    EXPECT_EQ(REAL_65535Pos2DriveOrgPos(70000), 0x1FFFFFu);
}

TEST(DriveUnits, LookUpInterpolatesTheLaserTable)
{
    // The table lookup works on drive units, which the half-size defines, so it is pinned here as
    // well.
    const HalfSize h(50);
    // A table of table units along x: node column j holds 64 * 1024 * j.
    for (int i = 0; i < kCaliNodes; ++i)
        for (int j = 0; j < kCaliNodes; ++j)
            g_caliLink.SetEntry(false, i, j, static_cast<uint32_t>(65536 * j),
                                static_cast<uint32_t>(65536 * i));
    unsigned int out[2] = {};
    double outDB[2] = {};
    const unsigned int origin[2] = {0, 0};
    LookUpTable(origin, out, outDB);
    EXPECT_EQ(out[0], 0u);
    // Each table cell spans 32768 drive units. 16384 is half a cell along x, which gives 0.5 ×
    // 1024 = 512. 98304 is exactly three cells along y, which gives 3072.
    const unsigned int half[2] = {16384, 32768 * 3};
    LookUpTable(half, out, outDB);
    EXPECT_DOUBLE_EQ(outDB[0], 512.0);
    EXPECT_DOUBLE_EQ(outDB[1], 3072.0);
    const unsigned int top[2] = {0x1FFFFF, 0x1FFFFF};
    LookUpTable(top, out, outDB);
    EXPECT_NEAR(outDB[0], 63 * 1024 + 1024 * 32767.0 / 32768.0, 1e-9) << "cell 63, fraction 32767";
    // Values below zero are clamped in the integer result only.
    for (int i = 0; i < kCaliNodes; ++i)
        for (int j = 0; j < kCaliNodes; ++j)
            g_caliLink.SetEntry(false, i, j, static_cast<uint32_t>(-205), 0);
    LookUpTable(origin, out, outDB);
    // The table value of −205 comes out as −205 / 64 in the double result.
    EXPECT_DOUBLE_EQ(outDB[0], -205.0 / 64.0);
    EXPECT_EQ(out[0], 0u);
    // The global table is zeroed again so that later tests start from an empty table.
    for (int i = 0; i < kCaliNodes; ++i)
        for (int j = 0; j < kCaliNodes; ++j)
            g_caliLink.SetEntry(false, i, j, 0, 0);
}

TEST(DriveUnits, FastTableLookupAndPassThrough)
{
    CFastCali fast;
    for (int i = 0; i < kFastNodes; ++i)
        for (int j = 0; j < kFastNodes; ++j)
            fast.SetNode(false, i, j, static_cast<uint16_t>(std::min(65535, 256 * i)),
                         static_cast<uint16_t>(std::min(65535, 256 * j)));
    unsigned short ox = 0, oy = 0;
    // The nodes step by 256 on both axes, so interpolation returns the input point unchanged.
    fast.MATX_SRC1(1000, 2000, ox, oy, false, 0);
    EXPECT_EQ(ox, 1000);
    EXPECT_EQ(oy, 2000);
    fast.MATX_SRC1(65535, 65535, ox, oy, false, 0);
    EXPECT_EQ(ox, 65535 - 1) << "node 256 stands for 65536, truncated";
    // With correction disabled, points pass straight through.
    fast.EnCali(0);
    fast.MATX_SRC1(1000, 2000, ox, oy, false, 0);
    EXPECT_EQ(ox, 1000);
    // Setting the flag makes the call use the red table, which was never filled, so it gives 0.
    fast.MATX_SRC1(1000, 2000, ox, oy, true, 1);
    EXPECT_EQ(ox, 0) << "forced through the (empty) red table";
}

TEST(Helpers, RoundingComparisonAndNaNChecks)
{
    // Halves round away from zero in both directions.
    EXPECT_EQ(GOT5LEFT4(2.5), 3);
    EXPECT_EQ(GOT5LEFT4(-2.5), -3);
    EXPECT_EQ(GOT5LEFT4(0.0), 0);
    // A length of 0 compares nothing and counts as equal.
    EXPECT_TRUE(MemIsSame("a", "b", 0));
    EXPECT_FALSE(MemIsSame("ab", "ac", 2));
    // A NaN in z alone still passes, while a NaN in x fails. An empty list passes.
    const DOT3 ok[] = {{1, 2, std::nan("")}};
    const DOT3 bad[] = {{1, 2, 0}, {std::nan(""), 0, 0}};
    EXPECT_TRUE(DataValide(ok, 1));
    EXPECT_FALSE(DataValide(bad, 2));
    EXPECT_TRUE(DataValide(bad, 0));
}

TEST(Helpers, Crc16OfTheTrailers)
{
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(crc16Ccitt(abc, 3, 0), 0x9DD6);
    // With zero length, the starting value is returned unchanged.
    EXPECT_EQ(crc16Ccitt(abc, 0, 0x1234), 0x1234);
    EXPECT_EQ(crc16(abc, 3, CrcParam{0x1021, 0xFFFF, 0, false, false}), 0x514A);
    // Reflected forms, against the check values of the usual catalogue.
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc16(digits, 9, CrcParam{0x1021, 0, 0, true, true}), 0x2189);
    EXPECT_EQ(crc16(digits, 9, CrcParam{0x1021, 0xFFFF, 0xFFFF, true, true}), 0x906E);
    EXPECT_EQ(crc16(digits, 9, CrcParam{0x8005, 0, 0, true, true}), 0xBB3D);
}
