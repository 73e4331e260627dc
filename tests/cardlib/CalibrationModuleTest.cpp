// The old-box calibration object on the calibration module of the
// box-calibration stand-in: what it hands over and what comes back.

#include "BoxFileText.h"
#include "CardTestSupport.h"
#include "calibration/CCaliModuleLink.h"
#include "calibration/CCalibrate.h"

#include <cstdlib>

namespace {

// Fixture that loads the module link before each test, writes a box file to ini/Test.box, builds
// m_cali from it, and reads back the last call of a given kind that the module recorded.
class CalibrationModule : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        // The link must load before any Create, and an ASSERT here ends the test at once if it
        // does not.
        ASSERT_TRUE(g_CaliModuleLink.Load());
    }

    void Create(const BoxFileText& file)
    {
        // An ASSERT in this void helper returns only from the helper, so the test goes on after a
        // failed write or create and its later checks fail.
        ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("ini/Test.box"), QByteArray::fromStdString(file.Text())));
        ASSERT_EQ(m_cali.Create(Env().Path(QStringLiteral("ini/Test.box")).toStdString()), 0);
    }

    CalveroModuleCall Last(int which)
    {
        // If the query fails, the zero-filled call is returned and the EXPECT records the failure.
        CalveroModuleCall call{};
        EXPECT_EQ(Env().Calvero()->LastModuleCall(which, &call), 0);
        return call;
    }

    CCalibrate m_cali;
};

} // namespace

TEST_F(CalibrationModule, BoxFileReachesTheModule)
{
    BoxFileText grid = BoxFileText::Field(0.0); // no field: the module gets the constructed one
    grid.diffEnable = 1;
    grid.diffCount = 2;
    grid.diffEntries.assign(10, 0.5);
    Create(grid);
    EXPECT_EQ(Last(CALVERO_MODULE_CREATE).type, 0);
    // With a field of 0 in the file, the module is created with a size of 100.
    EXPECT_EQ(Last(CALVERO_MODULE_CREATE).size, 100.0);
    EXPECT_EQ(Last(CALVERO_MODULE_ENABLE_DIFF).size, 100.0) << "the field taken, not a size of 0";
    EXPECT_EQ(Last(CALVERO_MODULE_ENABLE_DIFF).count, 2);

    BoxFileText super;
    super.type = 1;
    super.superN = 2;
    super.superValues[0] = 70.0;
    super.sizeX = 120.0;
    super.sizeY = 60.0;
    super.rows = super.columns = 2;
    super.superGrid.assign(8, 1.0);
    Create(super);
    const CalveroModuleCall create = Last(CALVERO_MODULE_CREATE);
    EXPECT_EQ(create.type, 1);
    EXPECT_EQ(create.size, 120.0);
    EXPECT_EQ(create.sizeY, 60.0);
    // The count is rows times columns, 2 by 2.
    EXPECT_EQ(create.count, 4);
    // Only the second Create left difference correction off, so exactly one disable call has been
    // recorded so far.
    EXPECT_EQ(Env().Calvero()->ModuleCallCount(CALVERO_MODULE_DISABLE_DIFF), 1) << "no difference correction";
    super.diffEnable = 1;
    Create(super);
    EXPECT_EQ(Last(CALVERO_MODULE_ENABLE_DIFF).size, 70.0) << "super-grid value #1";

    // Millimetres to field units over that field, after the field's own offset.
    m_cali.SetOffset(6.0, 0.0, 0.0);
    int bx = 0, by = 0;
    // Worked example for x: (0 + 6 + 60) / 120 × 65535 = 36044.25, truncated to 36044. For y: (0 +
    // 0 + 30) / 60 × 65535 = 32767.5, truncated to 32767.
    EXPECT_EQ(m_cali.Do(0.0, 0.0, bx, by), 0);
    EXPECT_EQ(bx, 36044) << "(0 + 6 + 60) / 120";
    EXPECT_EQ(by, 32767);
    // Red preview mode only changes the type passed in the 2D correction call.
    m_cali.SetRedPreview(1);
    m_cali.Do(0.0, 0.0, bx, by);
    EXPECT_EQ(Last(CALVERO_MODULE_DO_2D).type, 1) << "the red pointer's correction asked for";
}

TEST_F(CalibrationModule, ThreeDimensionalCorrectionRoundTrip)
{
    Create(BoxFileText::Field(100.0));
    // oz starts at 7 so the check can show it is overwritten.
    unsigned short ox = 0, oy = 0, oz = 7;
    // With the coordinate transformation off, the values pass through unchanged.
    m_cali.EnableCoord(0);
    EXPECT_EQ(m_cali.Do3DCali(1000, 2000, 300, ox, oy, oz), 0);
    EXPECT_EQ(ox, 1000);
    EXPECT_EQ(oy, 2000);
    EXPECT_EQ(oz, 300);
    // With the field's transformation: out of it and back, to within the
    // truncation of the field units.
    m_cali.EnableCoord(1);
    m_cali.SetOffset(10.0, -5.0, 0.0);
    EXPECT_EQ(m_cali.Do3DCali(30000, 40000, 300, ox, oy, oz), 0);
    // Allows for up to 2 units lost to truncation on the way out and back.
    EXPECT_LE(std::abs(ox - 30000), 2);
    EXPECT_LE(std::abs(oy - 40000), 2);
}

TEST_F(CalibrationModule, ZLensModelAtTheCentre)
{
    // At the centre the result is 32768 whatever the distance, and raising the third argument by
    // 1000 moves it by 3200.
    m_cali.iniCaliZPara(300.0, 0.0, 5000.0);
    int bz = 0;
    m_cali.DoCaliZ(0.0, 0.0, bz);
    EXPECT_EQ(bz, 32768);
    m_cali.DoCaliZ(40.0, 0.0, bz);
    EXPECT_GT(bz, 32768) << "off the axis the lens focuses further away";
    m_cali.iniCaliZPara(300.0, 0.0, 6000.0);
    m_cali.DoCaliZ(0.0, 0.0, bz);
    EXPECT_EQ(bz, 32768 + 3200);
}
