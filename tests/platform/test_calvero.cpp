// The box-calibration stand-in: identity correction, the optional scale, the
// box size from the record, and its call counts.

#include "SimCardControl.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Entry points looked up by name in the shared library; each stays null until SetUp resolves it.
struct CalveroFunctions {
    int (*setCaliPara)(int, void*) = nullptr;
    int (*getBoxSize)(double*) = nullptr;
    int (*cali)(double (*)[2], double*) = nullptr;
};

// The static local opens the library once, on first call, with every symbol resolved at load;
// later calls return that same handle.
void* calveroHandle()
{
    static void* handle = dlopen(ORBISK_BUILT_PROGRAM_DIR "/libCalvero.so", RTLD_NOW | RTLD_LOCAL);
    return handle;
}

class CalveroTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(calveroHandle(), nullptr) << dlerror();
        f.setCaliPara = reinterpret_cast<decltype(f.setCaliPara)>(dlsym(calveroHandle(), "SetCaliPara"));
        f.getBoxSize = reinterpret_cast<decltype(f.getBoxSize)>(dlsym(calveroHandle(), "GetBoxSize"));
        f.cali = reinterpret_cast<decltype(f.cali)>(dlsym(calveroHandle(), "Cali"));
        ASSERT_TRUE(f.setCaliPara && f.getBoxSize && f.cali);
        ASSERT_TRUE(control.isValid());
        // Clears the library's counters so counts from an earlier test do not carry over into this
        // one.
        control.Reset();
    }

    // Builds a zeroed 2048-byte calibration record whose only set value is the largest area,
    // stored as a double at byte offset 96.
    static std::vector<uint8_t> record(double maxArea)
    {
        std::vector<uint8_t> r(2048, 0);
        std::memcpy(r.data() + 96, &maxArea, sizeof maxArea);
        return r;
    }

    CalveroFunctions f;
    CalveroControl control{calveroHandle()};
};

// Cali reads the point in pair 0 and writes its correction into pair 2, so with identity
// correction pair 2 equals pair 0 while pair 1 and the second buffer stay as given; after two
// calls counter 2 reads 2 and counter 0 stays 0.
TEST_F(CalveroTest, IdentityWritesTheResultPairOnlyAndCountsCalls)
{
    double pts[3][2] = {{12.5, -7.25}, {99.0, 99.0}, {0.0, 0.0}};
    double scratch[2] = {42.0, 43.0};
    EXPECT_EQ(0, f.cali(pts, scratch));
    EXPECT_EQ(12.5, pts[2][0]);
    EXPECT_EQ(-7.25, pts[2][1]);
    EXPECT_EQ(99.0, pts[1][0]) << "pair 1 is the caller's";
    EXPECT_EQ(42.0, scratch[0]);
    f.cali(pts, scratch);
    EXPECT_EQ(2, control.CallCount(2));
    EXPECT_EQ(0, control.CallCount(0));
}

TEST_F(CalveroTest, ScaleHookScalesTheCorrectedPoint)
{
    control.SetScale(2.0, 0.5);
    double pts[3][2] = {{10.0, 10.0}, {0, 0}, {0, 0}};
    // Worked: (10, 10) scaled by (2.0, 0.5) gives (20, 5); a null second buffer is accepted.
    f.cali(pts, nullptr);
    EXPECT_EQ(20.0, pts[2][0]);
    EXPECT_EQ(5.0, pts[2][1]);
}

TEST_F(CalveroTest, BoxSizeIsHalfTheRecordsLargestArea)
{
    double half = 10.0;
    EXPECT_EQ(0, f.getBoxSize(&half));
    EXPECT_EQ(80.0, half) << "the default record's 160 mm";

    std::vector<uint8_t> r = record(110.0);
    EXPECT_EQ(0, f.setCaliPara(1, r.data()));
    EXPECT_EQ(0, f.getBoxSize(&half));
    // Half of 110 is 55; SetCaliPara also keeps its mode and the record, which comes back byte for
    // byte.
    EXPECT_EQ(55.0, half);
    EXPECT_EQ(1, control.LastMode());
    std::vector<uint8_t> back(2048);
    ASSERT_EQ(0, control.LastRecord(back.data()));
    EXPECT_EQ(r, back);
}

TEST_F(CalveroTest, RecordWithoutUsableAreaLeavesTheCallersSize)
{
    // Zero, negative and NaN areas each make GetBoxSize fail and leave the caller's 10 untouched;
    // null arguments fail on every entry point.
    for (double bad : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        std::vector<uint8_t> r = record(bad);
        f.setCaliPara(1, r.data());
        double half = 10.0;
        EXPECT_NE(0, f.getBoxSize(&half));
        EXPECT_EQ(10.0, half);
    }
    EXPECT_NE(0, f.getBoxSize(nullptr));
    EXPECT_NE(0, f.setCaliPara(1, nullptr));
    EXPECT_NE(0, f.cali(nullptr, nullptr));
}

// The old-box module: field units over the field of the last box file, and
// its calls counted.
TEST_F(CalveroTest, BoxModuleMapsOverTheFieldOfTheLastBoxFile)
{
    using Do2D = int (*)(unsigned, double, double, int*, int*, int);
    using Create = int (*)(unsigned, unsigned, const void*, const void*);
    const auto do2d = reinterpret_cast<Do2D>(dlsym(calveroHandle(), "BoxDo2DCali"));
    const auto create = reinterpret_cast<Create>(dlsym(calveroHandle(), "BoxCreate"));
    ASSERT_TRUE(do2d && create);
    int bx = 0, by = 0;
    // Before any box file the field is 100 mm across and centred on zero, so x 0 maps to the
    // middle code 32767 and y 50, the upper edge, to 65535.
    EXPECT_EQ(0, do2d(0, 0.0, 50.0, &bx, &by, 0));
    EXPECT_EQ(32767, bx) << "100 mm before any box file";
    EXPECT_EQ(65535, by);

    // Record handed to BoxCreate; only the leading count and the two sizes are set, and the grid
    // pointer is null.
    struct {
        uint32_t n;
        double db[5];
        int32_t rows, columns;
        double sizeX, sizeY;
        const double* grid;
    } super{2, {}, 0, 0, 200.0, 0.05, nullptr};
    const double red[4] = {};
    struct {
        uint32_t version;
        double db[4];
    } redPara{1, {red[0], red[1], red[2], red[3]}};
    EXPECT_EQ(0, create(3, 1, &super, &redPara));
    // With sizeX 200 the X field spans -100 to 100, so x -100 lands on code 0, while y 60 lies
    // outside the 100 mm Y field.
    EXPECT_EQ(0, do2d(3, -100.0, 60.0, &bx, &by, 1));
    EXPECT_EQ(0, bx);
    EXPECT_EQ(65535, by) << "a size of 0.05 mm is taken as 100 mm, and clamped";
    control.SetScale(0.5, 1.0);
    // Worked: x -100 scaled by 0.5 is -50, and (-50 + 100) / 200 * 65535 = 16383.75, which comes
    // back as 16383.
    EXPECT_EQ(0, do2d(3, -100.0, 0.0, &bx, &by, 1));
    EXPECT_EQ(16383, bx) << "the test scale first";
    EXPECT_EQ(3, control.ModuleCallCount(CALVERO_MODULE_DO_2D));
    CalveroModuleCall call{};
    // The last BoxCreate call is logged with its card and the sizes after adjustment, Y already
    // raised to 100.
    ASSERT_EQ(0, control.LastModuleCall(CALVERO_MODULE_CREATE, &call));
    EXPECT_EQ(3u, call.card);
    EXPECT_EQ(200.0, call.size);
    EXPECT_EQ(100.0, call.sizeY);
    EXPECT_NE(0, create(3, 2, &super, &redPara)) << "no third box type";
}

} // namespace
