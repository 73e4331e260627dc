// The scanner checks of the calibration marks: immediate moves over the
// field and what the card reports back, on a new-box card with the identity
// tables of the calibration stand-in.

#include "CardTestSupport.h"
#include "calibration/TestMarks.h"

#include <regex>

using ScannerChecks = CardFixture;

TEST_F(ScannerChecks, TwentyFivePointsOneLineEach)
{
    OpenAndLoad();
    const DebugOutput debug;
    EXPECT_EQ(ScanBox25DianTest(), 0);
    const std::regex line(R"(\d+\.\d\d \d+\.\d\d -?\d+ -?\d+)");
    std::vector<std::string> points;
    for (const std::string& l : debug.Lines())
        if (std::regex_match(l, line))
            points.push_back(l);
    ASSERT_EQ(points.size(), 25u);
    EXPECT_EQ(points.front(), "0.00 0.00 -30000 -30000");
    EXPECT_EQ(points[12], "0.00 0.00 0 0");
    EXPECT_EQ(points.back(), "0.00 0.00 30000 30000");
    EXPECT_EQ(Sim().commandsNumbered(4).size(), 25u);
}

TEST_F(ScannerChecks, FieldWalkStopsAtTheFirstDifference)
{
    OpenAndLoad();
    Sim().SetPositionOffset(1, 0);
    EXPECT_EQ(ScanBoxCalculateTest(), 0);
    ASSERT_EQ(Messages::Texts().size(), 1u);
    EXPECT_EQ(Messages::Texts()[0].rfind("误差 1 ,1.1", 0), 0u) << Messages::Texts()[0];
    EXPECT_EQ(Sim().commandsNumbered(4).size(), 1u);
}

TEST(TestMarkGlyphs, ShapesInUnits)
{
    Glyph glyph;
    GetNum(2, 375.0, glyph);
    EXPECT_EQ(glyph, (Glyph{{{-112, 750}, {-112, -750}}, {{112, 750}, {112, -750}}}));
    GetNum(101, 10.0, glyph);
    EXPECT_EQ(glyph, (Glyph{{{20, 20}, {0, 0}, {-20, 20}}, {{0, 0}, {0, -20}}}));
    GetNum(0, 10.0, glyph);
    EXPECT_EQ(glyph, (Glyph{{}})) << "an empty stroke";
}
