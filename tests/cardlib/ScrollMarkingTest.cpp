// Scroll marking's transformation on merged sequences of its own: the motor
// axis blanked, lines grouped into pictures, the axis run and the ramps, and
// the pictures it refuses.

#include "EngineUnitFixture.h"
#include "calibration/CScan.h"
#include "motion/AxisInterface.h"
#include "motion/ScrollMarking.h"
#include "services/MyException.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// Each picture puts two of these words into the transformed sequence, a move to the start and a
// run, so the grouping test counts them to learn how many pictures were formed.
constexpr uint32_t kAxisStart = 0x84000001;
constexpr uint32_t kTaskMarker = 0x51200006;

// Puts x in the low half under a fixed prefix; the tests treat any word whose upper 16 bits are
// 0x0100 as a motor-axis step, so x must stay below 0x10000 or the word stops matching.
// MotorStep(1200) is 0x010004B0.
uint32_t MotorStep(uint32_t x)
{
    return 0x01000000 | x;
}

// A merged sequence built line by line.
struct Merged {
    MarkVec events;
    // Running absolute time: each Add moves it forward by dt before the event is stored, so dt is
    // relative to the previous event.
    int64_t t = 0;

    void Add(int64_t dt, uint32_t word)
    {
        // A dt of 0 gives two events with the same time, which the refusal case with two laser-ons
        // at one time depends on.
        t += dt;
        events.push_back({t, word});
    }
    // A line along Y at x: the scanner leaves, steps to x, lights for length us.
    void Line(uint32_t x, int64_t length = 1000)
    {
        // From t = 0 with the default length, the events fall at: start 10, motor step 20, second
        // word 30, laser-on 130, lit words 230 to 1130, and laser-off also at 1130.
        Add(10, kLineStartMarker);
        Add(10, MotorStep(x));
        // The upper half here is 0x0101, not 0x0100, so the motor-axis checks in the tests leave
        // this word in place.
        Add(10, 0x01011000);
        Add(100, kLineLaserOnMarker);
        // A length that is not a multiple of 100 rounds up: 150 gives two lit words.
        for (int64_t done = 0; done < length; done += 100)
            Add(100, 0x01012000);
        Add(0, kLineLaserOffMarker);
    }
    void TaskMarker() { Add(10, kTaskMarker); }
};

// Counts exact matches of the whole word, not of a prefix.
int CountWord(const MarkVec& seq, uint32_t word)
{
    return static_cast<int>(std::count_if(seq.begin(), seq.end(), [word](const MarkUnit& u) { return u.word == word; }));
}

// Every value SetUp changes is saved first. ResetScan2Motor runs only after the new settings are
// in place, so the engine picks them up.
class ScrollMarking : public EngineUnit
{
protected:
    void SetUp() override
    {
        EngineUnit::SetUp();
        // Taken before any change, so Restore puts back what the previous test left.
        m_saved = Settings::Now();
        g_Sys.bScan2Motor = 1;
        g_Sys.bNewBoxCali = 0;
        g_Sys.nMotorScanAxis = 0;
        g_Sys.MarkEnd_X = 0.0;
        g_Sys.MarkEnd_Y = 0.0;
        g_Sys.dbMotorSpeed = 30.0;
        g_Sys.dbMotorScale = 1.0;
        g_Sys.dbMotorAccLenMM = 5.0;
        // One field step is 1 um: a step per us is 1000 mm/s.
        g_scan.m_cali.SetMarkRect(65.535, 65.535, 17.0);
        // Coordinate 0 gives motor axis 0 and home 32767, as HomeOnTheMotorAxis checks.
        g_scan.m_cali.SetCoord(0);
        SAxisData& axis = g_AxisData[0];
        // Clears the axis first so no field from an earlier test carries over into the three
        // values set below.
        axis = SAxisData{};
        axis.dbPulsePerUnit = 1000.0;
        axis.dbMaxVel = 100.0;
        axis.dbMaxAcc = 10000.0;
        ResetScan2Motor();
    }

    void TearDown() override
    {
        // Restore runs before the reset, so the reset takes the restored settings rather than this
        // test's settings.
        m_saved.Restore();
        // The engine takes the switch at a task's start: without this, the
        // next test's tasks would still mark scrolled.
        ResetScan2Motor();
        EngineUnit::TearDown();
    }

    // What these tests change of the settings, the field and the motor axis.
    struct Settings {
        int scan2Motor, newBox, motorAxis, coord;
        double endX, endY, speed, scale, accLen, fieldX, fieldY, fieldZ;
        SAxisData axis;

        static Settings Now()
        {
            Settings s{g_Sys.bScan2Motor, g_Sys.bNewBoxCali, g_Sys.nMotorScanAxis, g_scan.m_cali.GetCoord(),
                       g_Sys.MarkEnd_X, g_Sys.MarkEnd_Y, g_Sys.dbMotorSpeed, g_Sys.dbMotorScale,
                       g_Sys.dbMotorAccLenMM, 0.0, 0.0, 0.0, g_AxisData[0]};
            // The three field sizes start at 0 in the initialiser and are filled here, because
            // GetMarkRect returns them through pointers.
            g_scan.m_cali.GetMarkRect(&s.fieldX, &s.fieldY, &s.fieldZ);
            return s;
        }
        void Restore() const
        {
            g_Sys.bScan2Motor = scan2Motor;
            g_Sys.bNewBoxCali = newBox;
            g_Sys.nMotorScanAxis = motorAxis;
            g_Sys.MarkEnd_X = endX;
            g_Sys.MarkEnd_Y = endY;
            g_Sys.dbMotorSpeed = speed;
            g_Sys.dbMotorScale = scale;
            g_Sys.dbMotorAccLenMM = accLen;
            g_scan.m_cali.SetCoord(coord);
            g_scan.m_cali.SetMarkRect(fieldX, fieldY, fieldZ);
            g_AxisData[0] = axis;
        }
    };
    Settings m_saved{};

    // Passes true as the flush flag; with false, as the first test shows, the input is left
    // untouched and the output stays empty.
    MarkVec Transform(Merged& m)
    {
        MarkVec scroll;
        g_scan2Motor.MotorInsertRelateBuf(true, m.events, scroll);
        return scroll;
    }

    // The transformation's refusal, or "" when it placed the picture.
    std::string Refusal(Merged& m)
    {
        // Cleared so that a message left over from earlier is not mistaken for a refusal. Only
        // MyException is caught, so any other exception still fails the test.
        g_szError[0] = '\0';
        try {
            Transform(m);
        } catch (const MyException&) {
        }
        return g_szError;
    }

    static bool InTimeOrder(const MarkVec& seq)
    {
        // Uses a strict less-than comparison, so events that share a time still count as ordered.
        return std::is_sorted(seq.begin(), seq.end(), [](const MarkUnit& a, const MarkUnit& b) { return a.time < b.time; });
    }
};

} // namespace

// A flush that does not take everything must leave both the time and the word of every event
// unchanged; they are compared field by field.
TEST_F(ScrollMarking, OnlyAFlushThatTakesEverythingTransforms)
{
    Merged m;
    m.Line(1000);
    m.TaskMarker();
    const MarkVec before = m.events;
    MarkVec scroll;
    g_scan2Motor.MotorInsertRelateBuf(false, m.events, scroll);
    EXPECT_TRUE(scroll.empty());
    EXPECT_EQ(m.events.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), m.events.begin(),
                           [](const MarkUnit& a, const MarkUnit& b) { return a.time == b.time && a.word == b.word; }));
}

// The output keeps one word for each input word, at the same times, even after the task marker.
// Only motor-axis words become kFillerWord; 0x01010700 keeps its word because its upper half
// differs.
TEST_F(ScrollMarking, WithoutLinesOnlyTheMotorAxisIsBlanked)
{
    Merged m;
    m.Add(5, MotorStep(500));
    m.Add(5, 0x01010700);
    m.Add(5, 0x20001001);
    m.TaskMarker();
    m.Add(5, MotorStep(600));
    const MarkVec before = m.events;
    const MarkVec scroll = Transform(m);
    ASSERT_EQ(scroll.size(), before.size());
    for (size_t i = 0; i < scroll.size(); ++i) {
        EXPECT_EQ(scroll[i].time, before[i].time);
        const bool motor = (before[i].word & 0xFFFF0000) == 0x01000000;
        EXPECT_EQ(scroll[i].word, motor ? kFillerWord : before[i].word);
    }
}

// Lines moving one way (1000, 1200, 1400) stay in one picture. A step back (1200 then 1100) starts
// a new picture, and that picture's endPos holds only 1100.
TEST_F(ScrollMarking, LinesFormPicturesWhileTheyKeepOneDirection)
{
    struct Row {
        const char* name;
        std::vector<uint32_t> ends;
        int pictures;
        std::vector<int64_t> lastPicture;
    };
    const Row rows[] = {
        {"one way, a continued line", {1000, 1001, 1200, 1400}, 1, {1001, 1200, 1400}},
        {"turning back", {1000, 1200, 1100}, 2, {1100}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Reset for each row, so the picture state from the previous row is not carried over.
        ResetScan2Motor();
        Merged m;
        for (uint32_t end : row.ends)
            m.Line(end);
        m.TaskMarker();
        const MarkVec scroll = Transform(m);
        EXPECT_EQ(CountWord(scroll, kAxisStart), 2 * row.pictures) << "a move to the start and a run per picture";
        EXPECT_EQ(g_scan2Motor.pic.endPos, row.lastPicture);
        EXPECT_TRUE(InTimeOrder(scroll));
        // Words whose top byte is 0x05 are the line markers, and the transformation must drop all
        // of them.
        EXPECT_TRUE(std::none_of(scroll.begin(), scroll.end(), [](const MarkUnit& u) { return u.word >> 24 == 0x05; }))
            << "no marker reaches the card";
        // 1200 is one line's x in both rows, so any surviving scanner step to it would show up
        // here.
        EXPECT_EQ(CountWord(scroll, MotorStep(1200)), 0) << "the motor axis is blanked";
    }
}

TEST_F(ScrollMarking, OneLinePictureRunsAtFourFifthsOfTheSetSpeed)
{
    Merged m;
    m.Line(1000, 1000);
    m.TaskMarker();
    const MarkVec scroll = Transform(m);
    EXPECT_EQ(g_scan2Motor.tmForCaliBack, 100);
    // 0.8 x 30 mm/s is the run's period.
    EXPECT_EQ(CountWord(scroll, 0x42000000 | g_AxisData[0].Period(24.0)), 1);
    // The return ramp starts 25 us after the line's last event, 5 words in 50 us.
    std::vector<MarkUnit> ramps;
    // The scanner's own X steps are blanked, so the motor-axis words left here are the ramps that
    // were inserted.
    for (const MarkUnit& u : scroll)
        if ((u.word & 0xFFFF0000) == 0x01000000)
            ramps.push_back(u);
    ASSERT_GE(ramps.size(), 5u);
    const int64_t lineEnd = m.events[m.events.size() - 2].time; // the laser-off, before the task marker
    // With the laser-off at time T, the last five ramp words are expected at T+35, T+45, T+55,
    // T+65 and T+75.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ramps[ramps.size() - 5 + static_cast<size_t>(i)].time, lineEnd + 25 + 10 * (i + 1));
    // 32767 is the home position for coordinate 0.
    EXPECT_EQ(ramps.back().word, MotorStep(32767)) << "back home";
    // While lit, the ramp follows the workpiece: 1000 us at 0.024 steps per us.
    const auto top = std::max_element(ramps.begin(), ramps.end(),
                                      [](const MarkUnit& a, const MarkUnit& b) { return a.word < b.word; });
    // At 1 um per step, 24 mm/s is 0.024 steps per us, and 1000 us lit gives 24 steps above home:
    // 32791.
    EXPECT_EQ(top->word, MotorStep(32767 + 24));
    EXPECT_TRUE(InTimeOrder(scroll));
}

TEST_F(ScrollMarking, RampsAndAccelerations)
{
    // The expected 1000 equals 100² / (2 × 5).
    EXPECT_EQ(CScan2Motor::GetAccBySpeedLen(100.0, 5.0), 1000.0);
    MarkVec ramps;
    // Going from home to 33000, starting at 500 with 5, yields a single word at time 510 that is
    // already at the target.
    g_scan2Motor.InsertMotorCaliPos(ramps, 32767, 33000, 500, 5);
    ASSERT_EQ(ramps.size(), 1u);
    EXPECT_EQ(ramps[0].time, 510);
    EXPECT_EQ(ramps[0].word, MotorStep(33000));
}

TEST_F(ScrollMarking, HomeOnTheMotorAxis)
{
    EXPECT_EQ(g_scan2Motor.nMoAxis, 0);
    EXPECT_EQ(g_scan2Motor.sMotorScanHomePos, 32767);
    // Coordinate 5 moves the scan onto motor axis 1. At 1 um per step, 6.5535 mm is 6553.5 steps,
    // and only 6553 are added: 32767 + 6553 = 39320.
    g_scan.m_cali.SetCoord(5);
    g_Sys.MarkEnd_Y = 6.5535;
    ResetScan2Motor();
    EXPECT_EQ(g_scan2Motor.nMoAxis, 1);
    EXPECT_EQ(g_scan2Motor.sMotorScanHomePos, 39320);
    // 1000 mm would go far past 65535, so home is clamped to the maximum.
    g_Sys.MarkEnd_Y = 1000.0;
    ResetScan2Motor();
    EXPECT_EQ(g_scan2Motor.sMotorScanHomePos, 65535) << "kept at the field's edge";
}

TEST_F(ScrollMarking, PicturesThatCannotBePlacedAreError18)
{
    const std::string refused = MsgText(18);
    struct Row {
        const char* name;
        std::function<void(Merged&)> build;
        std::function<void()> settings;
    };
    const Row rows[] = {
        {"two laser-ons at one time",
         [](Merged& m) {
             // Traced: laser-on at 20, laser-off at 20, and the second line's laser-on also at 20,
             // so two laser-ons share one time.
             m.Add(10, kLineStartMarker);
             m.Add(0, MotorStep(1000));
             m.Add(10, kLineLaserOnMarker);
             m.Add(0, kLineLaserOffMarker);
             m.Add(0, kLineStartMarker);
             m.Add(0, MotorStep(2000));
             m.Add(0, kLineLaserOnMarker);
             m.Add(10, kLineLaserOffMarker);
         },
         [] {}},
        {"axis speed zero", [](Merged& m) { m.Line(1000); }, [] { g_Sys.dbMotorSpeed = 0.0; }},
        {"axis speed negative", [](Merged& m) { m.Line(1000); }, [] { g_Sys.dbMotorSpeed = -30.0; }},
        {"axis speed no number", [](Merged& m) { m.Line(1000); }, [] { g_Sys.dbMotorSpeed = std::nan(""); }},
        {"markers missing",
         [](Merged& m) {
             m.Line(1000);
             // The second line has a start and a step but no laser-on or laser-off.
             m.Add(10, kLineStartMarker);
             m.Add(10, MotorStep(2000));
         },
         [] {}},
        {"laser-on times too far apart",
         [](Merged& m) {
             m.Line(1000);
             // Adds 2^33 us between the two lines' laser-ons.
             m.t += int64_t{1} << 33;
             m.Line(2000);
         },
         [] {}},
        {"ramp beyond the field", [](Merged& m) { m.Line(1000); }, [] { g_Sys.dbMotorScale = 1e6; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Speed and scale are put back for each row, because earlier rows change them; the reset
        // then runs after this row's own settings.
        g_Sys.dbMotorSpeed = 30.0;
        g_Sys.dbMotorScale = 1.0;
        row.settings();
        ResetScan2Motor();
        Merged m;
        row.build(m);
        m.TaskMarker();
        EXPECT_EQ(Refusal(m), refused);
    }
}
