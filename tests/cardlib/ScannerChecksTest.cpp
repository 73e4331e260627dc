// The scanner checks of the calibration marks: immediate moves over the
// field and what the card reports back, on a new-box card with the identity
// tables of the calibration stand-in; and a move to raw field values.

#include "CardTestSupport.h"
#include "calibration/TestMarks.h"
#include "services/CardTask.h"
#include "services/SystemPara.h"

#include <climits>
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

// A move to raw field values switches the card's box calibration off for the
// move; a scanner that never arrives must not leave it off, or every later
// run would mark uncorrected.
TEST_F(ScannerChecks, ARawMoveThatTimesOutSwitchesTheBoxCalibrationBack)
{
    OpenAndLoad();
    ASSERT_EQ(g_Sys.bCardNotCaliBox, 0) << "the shipped settings correct by the box calibration";
    auto switchOnCard = [this] {
        SimCardScanner scanner{};
        Sim().GetScanner(&scanner);
        return scanner.noBoxCali;
    };
    struct Row {
        const char* name;
        int busyPolls;
        int result;
    };
    // The card keeps the first 200000 commands: the endless wait comes last.
    const Row rows[] = {{"arrives", 3, 0}, {"never arrives", INT_MAX, 36}};
    const int previous = g_nCardTaskTimeoutMs;
    g_nCardTaskTimeoutMs = 300;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim().SetScannerBusyPolls(row.busyPolls);
        const int first = Sim().CommandCount();
        EXPECT_EQ(TQ_ScanMove2Bit(1000, 2000), row.result);
        Sim().SetScannerBusyPolls(0);
        EXPECT_EQ(switchOnCard(), 0u);
        const std::vector<SimCardCommand> switches = Sim().commandsNumbered(6, first);
        ASSERT_FALSE(switches.empty());
        EXPECT_EQ(switches.front().p1, 1u);
        EXPECT_EQ(switches.front().p2, 1u) << "the move itself is uncorrected";
    }
    g_nCardTaskTimeoutMs = previous;
    EXPECT_TRUE(Messages::Contains("Task_Over_Time!"));
}
