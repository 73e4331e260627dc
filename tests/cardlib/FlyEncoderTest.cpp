// The encoder model of fly marking and the immediate fly exports against
// the simulated card.

#include "CardTestSupport.h"

#include "motion/CFlyEncode.h"
#include "services/SystemPara.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// A model of range 1000 (marks at 250 and 500) right after a reset.
CFlyEncode ModelOf1000()
{
    CFlyEncode model;
    model.nRange = 1000;
    model.nRangeHalf = 500;
    model.nRangeHalf2 = 250;
    model.nEmptyStep = 200;
    model.state = 2;
    model.nCountEnc = -2.0;
    return model;
}

int Wrapped(long long position, int range)
{
    // The C++ remainder keeps the sign of the left side, so a negative result is moved up by
    // range: -1 with range 1000 gives 999.
    const long long r = position % range;
    return static_cast<int>(r < 0 ? r + range : r);
}

// The counter the card would report: a crossing record whenever a mark is
// passed, a sample at every other count; the model must give the true
// position after each sample.
void Walk(CFlyEncode& model, long long& position, long long to, std::vector<std::string>& mismatches)
{
    // Collects whatever the model complains about; a correct walk must produce no notes.
    CFlyEncode::Notes notes;
    const int step = to > position ? 1 : -1;
    while (position != to) {
        // The counter moves one count at a time, so no mark can be jumped over.
        position += step;
        const int counter = Wrapped(position, model.nRange);
        // At either mark the card gives a crossing record instead of a sample, flagged downward
        // when the walk runs backwards. Only samples are compared.
        if (counter == model.nRangeHalf || counter == model.nRangeHalf2) {
            model.updateEncPos(counter, false, step < 0, notes);
            continue;
        }
        model.updateEncPos(counter, true, false, notes);
        // Positions are whole counts, held exactly in a double, so the comparison can be exact.
        if (model.nEncPosAbs != static_cast<double>(position))
            mismatches.push_back(std::to_string(position) + " modelled as " + std::to_string(model.nEncPosAbs));
    }
    // A message after << is built only when the check fails, which is when notes has an entry to
    // show.
    EXPECT_TRUE(notes.empty()) << notes.front().second;
}

} // namespace

TEST(FlyEncoderModel, UnwrapsTheReportedCounter)
{
    struct Step {
        int pos;
        bool sample;
        bool down;
        int state;
        double count;
        double abs;
    };
    // In every crossing row the absolute position is nCountEnc × 250, for example 5 × 250 = 1250.
    // Samples add the counter to whole ranges: 100 after the 500 mark going up gives 1000 + 100,
    // and 100 going down gives -1000 + 100.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"counting up",
         {{250, false, false, 1, 1.0, 250},
          {300, true, false, 1, 1.0, 300},
          {500, false, false, 2, 2.0, 500},
          {100, true, false, 2, 2.0, 1100},
          {250, false, false, 1, 5.0, 1250},
          {260, true, false, 1, 5.0, 1260}}},
        {"counting down",
         {{500, false, true, 2, -2.0, -500}, {250, false, true, 1, -3.0, -750}, {100, true, false, 1, -3.0, -900}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFlyEncode model = ModelOf1000();
        CFlyEncode::Notes notes;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.pos);
            model.updateEncPos(s.pos, s.sample, s.down, notes);
            EXPECT_EQ(model.state, s.state);
            EXPECT_EQ(model.nCountEnc, s.count);
            EXPECT_EQ(model.nEncPosAbs, s.abs);
            EXPECT_EQ(model.nEncPos, s.pos);
        }
        EXPECT_TRUE(notes.empty());
    }
}

TEST(FlyEncoderModel, FollowsAWalkAcrossManyWrapsBothWays)
{
    // Range 40 puts the marks 10 counts apart, so the walk wraps many times. Targets scale with
    // the range: 3400 × 40 / 1000 = 136.
    for (int range : {40, 1000}) {
        SCOPED_TRACE(range);
        CFlyEncode model;
        model.nRange = range;
        model.nRangeHalf = range / 2;
        model.nRangeHalf2 = range / 4;
        // The walk starts at position 0, so after ResetRunState the model must agree with that
        // start.
        model.ResetRunState();
        std::vector<std::string> mismatches;
        long long position = 0;
        // Turns of the counter back and forth, reversing between the marks.
        for (long long to : {3400LL, 2100LL, -2600LL, -1900LL, 4200LL})
            Walk(model, position, to * range / 1000, mismatches);
        EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " mismatches, first " << mismatches.front();
    }
}

TEST(FlyEncoderModel, SamplesBeforeAResetOnlyRecordTheCounter)
{
    CFlyEncode model;
    model.nRange = 1000;
    model.nRangeHalf = 500;
    model.nRangeHalf2 = 250;
    CFlyEncode::Notes notes;
    model.updateEncPos(700, true, false, notes);
    EXPECT_EQ(model.nEncPos, 700);
    EXPECT_EQ(model.nEncPosAbs, 0.0);
}

TEST(FlyEncoderModel, DoubtfulEntriesAreReportedAndStillUsed)
{
    CFlyEncode model = ModelOf1000();
    CFlyEncode::Notes notes;
    // 600 is not a mark, so a crossing record there is noted as unexpected and then treated as a
    // sample in state 2.
    model.updateEncPos(600, false, false, notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].second, "updateEncPos unExpect");
    EXPECT_EQ(model.nEncPosAbs, -500.0 + 100.0) << "used as a sample";

    notes.clear();
    // A sample sitting exactly on the 250 mark is noted as well.
    model.updateEncPos(250, true, false, notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].second, "nEncPos == nRangeHalf2");
}

TEST(FlyEncoderModel, ComparisonNeverDividesByZero)
{
    CFlyEncode model = ModelOf1000();
    // Distance 900 - 100 = 800 pulses at 400 gives tmLeft 800 / 400 = 2.00. With a speed of 0,
    // tmLeft must read 0.00 instead of coming from a division.
    model.dbMarkPosAbs = 900.0;
    model.nEncPosAbs = 100.0;
    model.dbEncMaxSpeedPulse = 400.0;
    EXPECT_NE(model.CompareInOut().find("dif=800.00 tmLeft=2.00"), std::string::npos) << model.CompareInOut();
    model.dbEncMaxSpeedPulse = 0.0;
    EXPECT_NE(model.CompareInOut().find("tmLeft=0.00"), std::string::npos) << model.CompareInOut();
}

using FlyEncoder = CardFixture;

TEST_F(FlyEncoder, FlyParametersGoToTheCard)
{
    OpenAndLoad();
    g_FlyEncode.ResetRunState();
    g_FlyEncode.dbFlyPosPulse = 123.0;
    Env().SetKey("FLY", "FlyXTrans", 0.5);
    Env().SetKey("FLY", "FlyYTrans", -0.25);
    Env().SetKey("FLY", "bEncEx", 0);
    Env().SetKey("FLY", "bEnEncInner", 1);
    Env().SetKey("FLY", "nEncInnerPeriodUS", 20);
    Env().SetKey("FLY", "nEncInnerDirectNeg", 1);
    Env().SetKey("FLY", "nEncOutnerDirectNeg", 1);
    Env().SetKey("FLY", "bEncRange", 1);
    Env().SetKey("FLY", "nEncRange", 4000);
    Env().SetKey("FLY", "nEncPPM", 100);
    Env().SetKey("FLY", "dbMeasMarkDisMM", 3.0);
    Env().SetKey("SCAN", "bScanLimitErrEn", 1);
    // Only commands sent after this index belong to TQ_SetFlyPara.
    const int first = Sim().CommandCount();
    ASSERT_EQ(TQ_SetFlyPara(), 0);

    std::vector<SimCardCommand> sent;
    for (const SimCardCommand& c : MyCommands(first))
        sent.push_back(c);
    ASSERT_EQ(sent.size(), 6u);
    const auto at = [&](size_t i, unsigned number, uint32_t p1, uint32_t p2) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].number, number);
        EXPECT_EQ(sent[i].p1, p1);
        EXPECT_EQ(sent[i].p2, p2);
    };
    // The trans values go out with 24 fraction bits: 0.5 × 2^24 = 0x00800000 and -0.25 × 2^24 =
    // -0x00400000.
    at(0, 97, 0x00800000u, static_cast<uint32_t>(-0x00400000));
    at(1, 98, 0u, (1u << 28) | (1u << 24) | (60u << 4));
    // Command 99 carries bEncRange 1 and nEncRange 4000. Commands 9 and 10 follow, and 10 is sent
    // twice.
    at(2, 99, 1u, 4000u);
    EXPECT_EQ(sent[3].number, 9u);
    at(4, 10, 1u, 1u);
    EXPECT_EQ(sent[5].number, 10u);

    // 800 is a fifth of 4000, as 200 is of 1000 in ModelOf1000. dbMeasMarkDisMM 3 × nEncPPM 100
    // gives the 300 pulses.
    EXPECT_EQ(g_FlyEncode.nRange, 4000);
    EXPECT_EQ(g_FlyEncode.nEmptyStep, 800);
    EXPECT_EQ(g_FlyEncode.dbMeasMarkDisPulse, 300.0);
    EXPECT_EQ(g_FlyEncode.dbFlyPosPulse, 123.0) << "the run state survives a configuration";
}

TEST_F(FlyEncoder, RotaryFlySendsScaleAndCentre)
{
    OpenAndLoad();
    Env().SetKey("FLY", "nFlyType", 1);
    Env().SetKey("FLY", "nEncPPM", 32768);
    Env().SetKey("FLY", "FlyAngelTrans", 1.0);
    const int first = Sim().CommandCount();
    ASSERT_EQ(TQ_SetFlyPara(), 0);
    const auto sent = MyCommands(first);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].number, 97u);
    // For rotary fly the first word is π × 2^24 cut to an integer, and command 106 follows.
    EXPECT_EQ(sent[0].p1, static_cast<uint32_t>(std::trunc(M_PI * 16777216.0)));
    EXPECT_EQ(sent[1].number, 106u);
}

TEST_F(FlyEncoder, ImmediateEncoderCommands)
{
    OpenAndLoad();
    const int first = Sim().CommandCount();
    // The counter goes out as command 101 with 4567, and the read-back as command 100 must return
    // it.
    ASSERT_EQ(TQ_SetFlyEncInitPos(4567), 0);
    int position = 0;
    ASSERT_EQ(TQ_GetEncPos(&position), 0);
    EXPECT_EQ(position, 4567) << "the card's counter was set and read back";
    // The offsets are sent as multiples of 1/8192 with the second argument first: -0.25 × 8192 =
    // -2048, then 0.5 × 8192 = 4096.
    ASSERT_EQ(TQ_SetOffsetCompensation(0.5, -0.25), 0);
    // Both switches send command 103 with 1 as the first word. Switch 1 sends 0 as the second word
    // and switch 0 sends 1.
    ASSERT_EQ(TQ_SetEncPosBufSwitch(1), 0);
    ASSERT_EQ(TQ_SetEncPosBufSwitch(0), 0);
    std::vector<std::vector<uint32_t>> seen;
    for (const SimCardCommand& c : MyCommands(first))
        seen.push_back({c.number, c.p1, c.p2});
    const std::vector<std::vector<uint32_t>> expected = {{101, 0, 4567},
                                                         {100, 0, 0},
                                                         {105, static_cast<uint32_t>(-2048), 4096},
                                                         {103, 1, 0},
                                                         {103, 1, 1}};
    EXPECT_EQ(seen, expected);

    // A buffer count set inside a mark list must be what TQ_GetBufferCnt reads back, with flag 0.
    TQ_MarkStart(0, 0, 0);
    TQ_MarkBufferCnt(0x1234);
    TQ_MarkEnd(0);
    int flag = -1;
    unsigned short count = 0;
    ASSERT_EQ(TQ_GetBufferCnt(&flag, &count), 0);
    EXPECT_EQ(count, 0x1234);
    EXPECT_EQ(flag, 0);
}

TEST_F(FlyEncoder, PositionBufferIsModelledAcrossWraps)
{
    // Range 1000 at 100 pulses per millimetre, so 250 counts read as 2.5 mm.
    Env().SetKey("FLY", "nEncRange", 1000);
    Env().SetKey("FLY", "bEncRange", 1);
    Env().SetKey("FLY", "nEncPPM", 100);
    OpenAndLoad();
    ASSERT_EQ(TQ_SetEncPosBufSwitch(1), 0);
    // Status 0 is a crossing and 1 a sample. Past the 500 mark, sample 100 is 1100 counts, or 11.0
    // mm. 0x200 is an empty read that keeps 12.6. 0x101 is a sample that also raises the one
    // full-buffer message.
    const struct {
        uint32_t status, value;
        double mm;
    } entries[] = {{0x0, 250, 2.5}, {0x1, 300, 3.0}, {0x0, 500, 5.0}, {0x1, 100, 11.0}, {0x0, 250, 12.5},
                   {0x1, 260, 12.6}, {0x200, 0, 12.6}, {0x101, 270, 12.7}};
    for (const auto& e : entries)
        Sim().PushPositionEntry(e.status, e.value);
    for (const auto& e : entries) {
        SCOPED_TRACE(e.value);
        unsigned status = 0;
        double mm = -1.0;
        ASSERT_EQ(TQ_GetEncBufPosAbs(&status, &mm), 0);
        EXPECT_EQ(status, e.status);
        EXPECT_NEAR(mm, e.mm, 1e-9);
    }
    EXPECT_EQ(Messages::Texts(), std::vector<std::string>{"EncPosBuf Full Error!"});

    unsigned status = 0;
    int position = -1;
    ASSERT_EQ(TQ_GetEncPosBuf(&status, &position), 0);
    EXPECT_EQ(status, 0x200u) << "an empty buffer";

    // Switching the buffer on again resets the model, so sample 40 reads as absolute 40.
    ASSERT_EQ(TQ_SetEncPosBufSwitch(1), 0);
    Sim().PushPositionEntry(0x1, 40);
    ASSERT_EQ(TQ_GetEncPosBuf2(&status, &position), 0);
    EXPECT_EQ(position, 40);
    EXPECT_EQ(g_FlyEncode.EncPosAbs(), 40.0) << "after a reset the count starts again";
}

TEST_F(FlyEncoder, NoPositionInMillimetresWithoutPulsesPerMillimetre)
{
    // With nEncPPM 0 pulses cannot become millimetres. The call returns 2 and leaves mm untouched,
    // but still sets the status.
    Env().SetKey("FLY", "nEncPPM", 0);
    OpenAndLoad();
    TQ_SetEncPosBufSwitch(1);
    Sim().PushPositionEntry(0x1, 100);
    unsigned status = 0;
    double mm = -7.0;
    EXPECT_EQ(TQ_GetEncBufPosAbs(&status, &mm), 2);
    EXPECT_EQ(mm, -7.0);
    EXPECT_EQ(status, 1u);
}

TEST_F(FlyEncoder, OperatorMessagesAreShownOutsideTheModelLock)
{
    OpenAndLoad();
    // A host that reads the encoder from inside its message display would
    // deadlock if the message were shown under the model's lock.
    Messages::SetHook([](const std::string&) { (void)g_FlyEncode.EncPosAbs(); });
    // The hook reads the model from inside the display. Entry 0x100 is a crossing record flagged
    // full at 12345, which is not a mark, so it raises two messages.
    Sim().PushPositionEntry(0x100, 12345);
    auto poll = std::async(std::launch::async, [] {
        unsigned status = 0;
        int position = 0;
        return TQ_GetEncPosBuf2(&status, &position);
    });
    // A deadlocked task would make the future's destructor wait forever, so the process exits at
    // once instead.
    if (poll.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the poll deadlocked";
        std::_Exit(1);
    }
    EXPECT_EQ(poll.get(), 0);
    EXPECT_EQ(Messages::Texts().size(), 2u) << "overflow and an unexpected crossing";
}

TEST_F(FlyEncoder, ExportsNeedTheCard)
{
    int position = 0;
    unsigned status = 0;
    double mm = 0.0;
    short unsigned count = 0;
    int flag = 0;
    // No card is open in this test, so each export returns 1.
    EXPECT_EQ(TQ_SetFlyPara(), 1);
    EXPECT_EQ(TQ_SetFlyEncInitPos(1), 1);
    EXPECT_EQ(TQ_GetEncPos(&position), 1);
    EXPECT_EQ(TQ_GetBufferCnt(&flag, &count), 1);
    EXPECT_EQ(TQ_SetOffsetCompensation(1, 1), 1);
    EXPECT_EQ(TQ_GetEncPosBuf2(&status, &position), 1);
    EXPECT_EQ(TQ_GetEncBufPosAbs(&status, &mm), 1);
    EXPECT_EQ(TQ_SetEncPosBufSwitch(1), 1);
}

TEST(FlyRotationCentre, FromAPointBeforeAndAfterARotation)
{
    // Rotates (x, y) about (cx, cy) by the given degrees, anticlockwise for positive angles,
    // giving the image point handed to the export.
    const auto rotate = [](double cx, double cy, double x, double y, double degrees, double& ox, double& oy) {
        const double a = degrees * M_PI / 180.0;
        ox = cx + std::cos(a) * (x - cx) - std::sin(a) * (y - cy);
        oy = cy + std::sin(a) * (x - cx) + std::cos(a) * (y - cy);
    };
    struct Row {
        double cx, cy, x, y, degrees, tolerance;
    };
    // Tolerances widen where the centre is poorly determined, as at 359° and for the 0.001° turn,
    // where point and image nearly coincide. 540 and 810 are 180 and 90 plus whole turns.
    const Row rows[] = {
        {0, 0, 10, 0, 90, 1e-9},        {12.5, -3, 40, 7, 30, 1e-9},   {-5, 8, 1, 1, -45, 1e-9},
        {3, 4, -20, 9, 179.5, 1e-7},    {3, 4, -20, 9, 180, 1e-12},    {3, 4, -20, 9, -180, 1e-12},
        {3, 4, -20, 9, 540, 1e-12},     {100, 50, 0, 0, 359, 1e-6},    {7, 7, 8, 9, 1e-3, 1e-3},
        {-2, 1, 30, -40, 720 + 90, 1e-9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.degrees);
        double x1 = 0, y1 = 0;
        rotate(r.cx, r.cy, r.x, r.y, r.degrees, x1, y1);
        double cx = NAN, cy = NAN;
        // From one point, its image and the angle, the export must recover the centre used to
        // build the image.
        ASSERT_EQ(TQ_GetRotateCent(&cx, &cy, r.x, r.y, x1, y1, r.degrees), 0);
        EXPECT_NEAR(cx, r.cx, r.tolerance);
        EXPECT_NEAR(cy, r.cy, r.tolerance);
    }
}

TEST(FlyRotationCentre, UndefinedCentreIsAnError)
{
    // A whole number of turns maps every point onto itself, so no centre is defined and the
    // outputs must keep their earlier values.
    for (double degrees : {0.0, 360.0, -360.0, 1080.0}) {
        SCOPED_TRACE(degrees);
        double cx = 1.5, cy = 2.5;
        EXPECT_NE(TQ_GetRotateCent(&cx, &cy, 1, 2, 1, 2, degrees), 0);
        EXPECT_EQ(cx, 1.5) << "the caller's values stay";
        EXPECT_EQ(cy, 2.5);
    }
    double cx = 0, cy = 0;
    // A NaN coordinate or an infinite angle is refused as well.
    EXPECT_NE(TQ_GetRotateCent(&cx, &cy, NAN, 0, 1, 1, 90), 0);
    EXPECT_NE(TQ_GetRotateCent(&cx, &cy, 0, 0, 1, 1, INFINITY), 0);
    EXPECT_EQ(cx, 0.0);
}

TEST_F(FlyEncoder, PollingBesideResetsAndScheduling)
{
    // Run under the thread sanitizer this shows the model's fields shared
    // without a lock; in any build the poll keeps its answers whole.
    OpenAndLoad();
    // Atomics, because both the poller thread and this thread read or write them.
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread poller([&] {
        while (!stop) {
            unsigned status = 0;
            double mm = 0.0;
            // A poll fails if it returns non-zero or a position that is not finite.
            if (TQ_GetEncBufPosAbs(&status, &mm) != 0 || !std::isfinite(mm))
                ++failures;
        }
    });
    // No early return while the poller runs: its thread must be joined.
    for (int i = 0; i < 50; ++i) {
        // Each pass pushes an entry and resets the buffer while the poller reads. The mark list
        // then resets the encoder and sets a fly position twenty times.
        Sim().PushPositionEntry(0x1, static_cast<uint32_t>(i));
        EXPECT_EQ(TQ_SetEncPosBufSwitch(1), 0);
    }
    EXPECT_EQ(TQ_MarkStart(0, 0, 0), 0);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(TQ_MarkEncReset(), 0);
        EXPECT_EQ(TQ_MarkFlyMarkPosAbs(10.0 * i), 0);
        EXPECT_EQ(TQ_MarkFlush(), 0);
    }
    EXPECT_EQ(TQ_MarkEnd(0), 0);
    // Setting stop before the join lets the poller's loop end, so the join returns.
    stop = true;
    poller.join();
    EXPECT_EQ(failures.load(), 0);
}
