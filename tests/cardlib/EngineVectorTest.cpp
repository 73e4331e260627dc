// Polylines, dots, layer switches and power waves as the card receives them.

#include "EngineTestSupport.h"

#include <cmath>

#include <algorithm>
#include <cstring>

namespace {

// The laser gate words, as the unit tests see them in the laser stream.
constexpr uint32_t kGateOn = 0x16000001;
constexpr uint32_t kGateOff = 0x16000000;

// An x step word: the prefix 0x01000000 with Drive(mm) in the low bits.
uint32_t StepX(double mm)
{
    return 0x01000000 | Drive(mm);
}

int64_t TimeOf(const std::vector<EngineWord>& words, uint32_t word)
{
    // The time of the first matching word, or −1 when FindWord finds none.
    const int at = FindWord(words, word);
    return at < 0 ? -1 : words[static_cast<size_t>(at)].time;
}

// Time of the first word equal to value after time t, or -1.
int64_t TimeAfter(const std::vector<EngineWord>& words, uint32_t word, int64_t t)
{
    // The word must be strictly later than t, so a word at t itself is passed over.
    for (const EngineWord& w : words)
        if (w.word == word && w.time > t)
            return w.time;
    return -1;
}

// The x step words of the task in order (scanner steps only, not direct moves).
std::vector<EngineWord> XSteps(const std::vector<EngineWord>& words)
{
    // The mask covers bits 21 and up, so the y (0x01400000) and z (0x01800000) step words, which
    // set bit 22 or 23, fall outside it.
    return WordsMatching(words, 0xFFE00000, 0x01000000);
}

std::vector<uint8_t> PlusRecord(uint32_t minJump, double jumpLength, double preRun)
{
    // A 412-byte record: the minimum jump delay at byte 0, the jump length at 4, the flags at 12
    // and the pre-run length at 16. The other bytes stay zero.
    std::vector<uint8_t> plus(412, 0);
    std::memcpy(&plus[0], &minJump, 4);
    std::memcpy(&plus[4], &jumpLength, 8);
    const uint32_t flags = 0xA5000001u;
    std::memcpy(&plus[12], &flags, 4);
    std::memcpy(&plus[16], &preRun, 8);
    return plus;
}

} // namespace

class EngineVector : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        SetLaserType(0); // a plain laser: gate words, no oscillator or amplifier
    }

    // Runs one task with the body between start and end; the decoded words.
    template <class Body>
    std::vector<EngineWord> Task(Body&& body, unsigned type = 0)
    {
        // The checks use EXPECT so the words come back even on failure. An ASSERT inside body
        // returns only from the lambda, so the task is still ended.
        EXPECT_EQ(TQ_MarkStart(type, 0, 0), 0);
        body();
        EXPECT_EQ(TQ_MarkEnd(0), 0);
        // The simulated card must report no block errors for the task and an end report of 0x100.
        const SimCardTaskInfo info = Sim().taskInfo(Sim().CurrentTask());
        EXPECT_EQ(info.blockErrors, 0u);
        EXPECT_EQ(info.endReport, 0x100u);
        return TaskWords(Sim());
    }

    static int Line(double x0, double y0, double x1, double y1, unsigned layer = 0)
    {
        // A two-point polyline on the given layer; returns the engine's code.
        DOT3 points[] = {{x0, y0, 0}, {x1, y1, 0}};
        return TQ_MarkVector(points, 2, layer);
    }
};

TEST_F(EngineVector, LineBecomesJumpStepsMarkStepsAndLaserSwitching)
{
    OpenForMarking();
    const auto words = Task([] { ASSERT_EQ(Line(2, 0, 3, 0), 0); });
    const std::vector<EngineWord> steps = XSteps(words);
    // Jump of 2 mm at 4000 mm/s: 50 steps of 10 us; line of 1 mm at 1000 mm/s: 100 steps.
    // (The park jump at the end passes these positions again.)
    const std::vector<int64_t> atStart = TimesOf(words, StepX(2.0));
    const std::vector<int64_t> atEnd = TimesOf(words, StepX(3.0));
    ASSERT_FALSE(atStart.empty());
    ASSERT_FALSE(atEnd.empty());
    int jumpSteps = 0, markSteps = 0;
    for (const EngineWord& s : steps) {
        // Steps up to the first arrival at x = 2 belong to the jump, and those up to the first
        // arrival at x = 3 belong to the line.
        if (s.time <= atStart[0])
            ++jumpSteps;
        else if (s.time <= atEnd[0])
            ++markSteps;
    }
    EXPECT_EQ(jumpSteps, 50);
    EXPECT_EQ(markSteps, 100);
    // The mark steps start one step after the jump delay (300 us).
    const int64_t laserOnScan = atStart[0] + 300;
    EXPECT_EQ(steps[static_cast<size_t>(jumpSteps)].time, laserOnScan + 10);
    // The laser follows the scanner by its delays (100 us on, 100 us off).
    EXPECT_EQ(TimeOf(words, kGateOn), laserOnScan + 100);
    EXPECT_EQ(TimeOf(words, kGateOff), atEnd[0] + 100);
    // The two pulse-time words go out before the gate opens, and the gate closes after it opens.
    EXPECT_TRUE(InOrder(words, {0x11000000 | 1200, 0x12000000 | 1200, kGateOn, kGateOff}));
    EXPECT_EQ(TimeOf(words, OutputWord(1, 1)), TimeOf(words, kGateOn)) << "output 1 follows the laser";
}

TEST_F(EngineVector, RunInAndRunOutExtendTheLineWithoutLight)
{
    OpenForMarking();
    // Minimum jump delay 300, full-delay jump length 1 mm, and a run-in and run-out of 0.5 mm.
    const std::vector<uint8_t> plus = PlusRecord(300, 1.0, 0.5);
    ASSERT_EQ(TQ_SetMarkParaPlus(const_cast<uint8_t*>(plus.data()), 1), 0);
    const auto words = Task([] { ASSERT_EQ(Line(2, 0, 3, 0), 0); });
    const std::vector<EngineWord> steps = XSteps(words);
    uint32_t furthest = 0;
    for (const EngineWord& s : steps)
        furthest = std::max(furthest, s.word);
    EXPECT_EQ(furthest, StepX(3.5)) << "the run-out goes 0.5 mm on";
    // The jump ends at the run-in point (the park jump at the end passes it again).
    const std::vector<int64_t> runIn = TimesOf(words, StepX(1.5));
    ASSERT_FALSE(runIn.empty());
    const int64_t atStart = TimesOf(words, StepX(2.0)).at(0);
    const int64_t atEnd = TimesOf(words, StepX(3.0)).at(0);
    // 0.5 mm of run-in at 1000 mm/s is 500 µs, or 50 steps, after the 300 µs jump delay.
    EXPECT_EQ(atStart - runIn[0], 300 + 500) << "jump delay, then 50 steps of run-in";
    // The gate still opens only at the line's start, 100 µs after the scanner gets there, and
    // closes 100 µs after the line's end, so the run-in and run-out stay dark.
    EXPECT_EQ(TimeOf(words, kGateOn), atStart + 100);
    EXPECT_EQ(TimeOf(words, kGateOff), atEnd + 100);
}

TEST_F(EngineVector, CornerDelayAndVariableJumpDelay)
{
    HostLayer layer;
    layer.cornerDelay = 200;
    layer.jumpDelay = 500;
    m_layers[0] = layer;
    OpenForMarking();
    // Minimum jump delay 100 and full-delay length 10 mm, the rule GetVarJumpDelay applies in the
    // unit tests.
    const std::vector<uint8_t> plus = PlusRecord(100, 10.0, 0.0);
    ASSERT_EQ(TQ_SetMarkParaPlus(const_cast<uint8_t*>(plus.data()), 1), 0);
    const auto words = Task([] {
        DOT3 corner[] = {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}};
        ASSERT_EQ(TQ_MarkVector(corner, 3, 0), 0);
    });
    const std::vector<EngineWord> steps = XSteps(words);
    const int64_t jumpEnd = TimesOf(words, StepX(5.0)).at(0);
    // A 5 mm jump below the 10 mm of the full delay: 100 + (500 - 100) * 5 / 10.
    const auto first = std::find_if(steps.begin(), steps.end(), [&](const EngineWord& s) { return s.time > jumpEnd; });
    ASSERT_NE(first, steps.end());
    EXPECT_EQ(first->time - jumpEnd, 300 + 10);
    // At the right angle the scanner waits the full corner delay.
    const int64_t cornerTime = TimesOf(words, StepX(6.0)).at(0);
    const std::vector<EngineWord> ys = WordsMatching(words, 0xFFE00000, 0x01400000);
    // The first y step after the scanner reaches the corner comes after the 200 µs delay of a
    // right angle plus one step.
    const auto next = std::find_if(ys.begin(), ys.end(), [&](const EngineWord& s) { return s.time > cornerTime; });
    ASSERT_NE(next, ys.end());
    EXPECT_EQ(next->time - cornerTime, 200 + 10);
    EXPECT_EQ(CountWord(words, kGateOn), 1) << "one stretch round the corner";
}

TEST_F(EngineVector, ContinuingPolylinesJoinAndSharpCornersBreak)
{
    OpenForMarking();
    // The second line starts where the first ended, so it needs no new gate.
    auto joined = Task([] {
        ASSERT_EQ(Line(0, 0, 1, 0), 0);
        ASSERT_EQ(Line(1, 0, 2, 0), 0);
    });
    EXPECT_EQ(CountWord(joined, kGateOn), 1) << "the second line continues the first";

    Env().SetKey(QStringLiteral("SCAN"), QStringLiteral("bPolygonBreak"), 1);
    ASSERT_EQ(TQ_SetCardParaFile(""), 0);
    auto broken = Task([] {
        DOT3 corner[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
        ASSERT_EQ(TQ_MarkVector(corner, 3, 0), 0);
    });
    EXPECT_EQ(CountWord(broken, kGateOn), 2) << "a right angle is beyond the 45 degrees";
}

TEST_F(EngineVector, ShortStretchDoesNotLight)
{
    HostLayer layer;
    layer.laserOnDelay = 300;
    layer.laserOffDelay = 100;
    m_layers[0] = layer;
    OpenForMarking();
    // 0.1 mm at 1000 mm/s is 100 us: not more than on delay minus off delay.
    const auto words = Task([] { ASSERT_EQ(Line(0, 0, 0.1, 0), 0); });
    EXPECT_EQ(CountWord(words, kGateOn), 0);
    EXPECT_EQ(CountWord(words, kGateOff), 1) << "only the pulse switch-off of the task end";
}

TEST_F(EngineVector, DotJumpsAndDwells)
{
    OpenForMarking();
    DOT3 dots[] = {{4, 4, 0}};
    const auto words = Task([&] { ASSERT_EQ(TQ_MarkDot(dots, 1, 500.0, 0), 0); });
    const int64_t arrival = TimesOf(words, StepX(4.0)).at(0);
    // The gate opens no earlier than the jump delay after arrival and stays open for the 500 µs
    // dwell.
    const int64_t on = TimeOf(words, kGateOn);
    const int64_t off = TimeOf(words, kGateOff);
    EXPECT_GE(on, arrival + 300) << "after the jump delay";
    EXPECT_EQ(off - on, 500);

    // Dwell times of 0.5, NaN and minus infinity are refused with 30. After that the task answers
    // 19 even to a valid dot until TQ_MarkEnd, which still returns 0.
    for (double bad : {0.5, std::nan(""), -HUGE_VAL}) {
        EXPECT_EQ(TQ_MarkStart(0, 0, 0), 0);
        EXPECT_EQ(TQ_MarkDot(dots, 1, bad, 0), 30) << bad;
        EXPECT_EQ(TQ_MarkDot(dots, 1, 500.0, 0), 19) << "the task is dead";
        EXPECT_EQ(TQ_MarkEnd(0), 0);
    }
}

TEST_F(EngineVector, LayerSwitchSendsWhatChangedWithItsLeadTimes)
{
    // Turns the z axis on, so layer 1's z of 5 mm sends a z step word.
    Env().SetKey(QStringLiteral("SCAN"), QStringLiteral("bHaveScanZ"), 1);
    HostLayer other;
    other.power = 80.0;
    other.waveNo = 5;
    other.z = 5.0;
    m_layers[1] = other;
    OpenForMarking();
    const uint32_t wave = 0x2203E00A; // waveform 5 on outputs 23-27
    const uint32_t z = 0x01800000 | 36044;
    // 80 % of 4095 is 3276.
    const uint32_t power80 = 0x29000000 | 3276;
    const auto words = Task([] {
        ASSERT_EQ(TQ_MarkLayer(1, 0), 0);
        // Output 1 follows the first switch, and output 2 follows the second switch to the same
        // layer.
        ASSERT_EQ(TQ_MarkBufIO(1, 1, 0, 0), 0);
        ASSERT_EQ(TQ_MarkLayer(1, 0), 0);
        ASSERT_EQ(TQ_MarkBufIO(2, 2, 0, 0), 0);
    });
    ASSERT_TRUE(InOrder(words, {wave, z, power80, 0x20001001}));
    const int64_t tWave = TimeOf(words, wave);
    const int64_t tZ = TimeOf(words, z);
    const int64_t tPower = TimeOf(words, power80);
    const int64_t tOut = TimeAfter(words, 0x20001001, tPower);
    // The wave, z and power words go out with lead times between them, each checked within a 1 ms
    // band.
    EXPECT_GE(tZ - tWave, 40000);
    EXPECT_LT(tZ - tWave, 41000);
    EXPECT_GE(tPower - tZ, 46000);
    EXPECT_LT(tPower - tZ, 47000);
    EXPECT_GE(tOut - tPower, 4000) << "the power leads the laser by nDaOutBeforeLaserMS";
    EXPECT_LT(tOut - tPower, 4300);
    // The same layer again sends nothing and adds no time.
    EXPECT_EQ(CountWord(words, power80), 1);
    EXPECT_EQ(CountWord(words, wave), 1);
    // Output 2 follows output 1 within 10 µs, so the repeated switch adds no wait.
    EXPECT_LT(TimeOf(words, 0x20002002) - tOut, 10);
}

TEST_F(EngineVector, IdlePwmLaserGetsPulseTimesAtTheSwitch)
{
    SetLaserType(2);
    HostLayer fast;
    fast.frequencyKHz = 40.0; // 1200 ticks, 600 high
    m_layers[1] = fast;
    OpenForMarking();
    // One line on layer 0 and two on layer 1. The 0x11 word goes out once per layer change, 1200
    // for layer 0 and 600 for layer 1, and the third line, on the same layer, sends none.
    const auto words = Task([] {
        ASSERT_EQ(Line(0, 0, 1, 0, 0), 0);
        ASSERT_EQ(Line(0, 1, 1, 1, 1), 0);
        ASSERT_EQ(Line(0, 2, 1, 2, 1), 0);
    });
    EXPECT_EQ(CountWord(words, 0x11000000 | 1200), 1);
    EXPECT_EQ(CountWord(words, 0x11000000 | 600), 1) << "only when the times change";
    EXPECT_EQ(CountWord(words, kGateOn), 2) << "at each change; the idle PWM is not gated per line";
    // The amplifier output follows every line.
    EXPECT_EQ(CountWord(words, OutputWord(20, 1)), 3);
    // Power words of a fibre laser are latched on output 31.
    EXPECT_TRUE(InOrder(words, {0x29000000 | 2047, OutputWord(31, 1), OutputWord(31, 0)}));
}

TEST_F(EngineVector, RedLightTaskMovesWithoutLight)
{
    OpenForMarking();
    // Task type 1 is the red-light task.
    const auto words = Task([] { ASSERT_EQ(Line(0, 0, 1, 0), 0); }, 1);
    EXPECT_EQ(CountWord(words, kGateOn), 0);
    EXPECT_TRUE(WordsMatching(words, 0xFF000000, 0x29000000).empty()) << "no power on a red-light task";
    EXPECT_EQ(CountWord(words, 0x11000000 | 1200), 1) << "pulse times go out, only the gate is held";
    EXPECT_EQ(XSteps(words).empty(), false);
}

TEST_F(EngineVector, LineWaveRampsInAndOut)
{
    HostLayer ramped;
    // The rows use the ramp list markers: −2 opens the ramp-in, −1 closes it, and −3 opens the
    // ramp-out. Each point gives milliseconds, then percent.
    ramped.lineWaveOn = 1;
    // Ramp-in: 2 ms to 100 %; ramp-out: 1 ms to 0 %.
    ramped.lineWave = {{-2.0, 0}, {2.0, 100.0}, {-1.0, 0}, {-3.0, 0}, {1.0, 0.0}, {-1.0, 0}};
    m_layers[0] = ramped;
    OpenForMarking();
    // 10 mm at 1000 mm/s: 10 ms of light.
    const auto words = Task([] { ASSERT_EQ(Line(0, 0, 10, 0), 0); });
    // The mask keeps channel-0 power words only; a second channel's 0x29020000 words fall outside
    // it.
    const std::vector<EngineWord> powers = WordsMatching(words, 0xFFFF0000, 0x29000000);
    // 2 ms in 50 µs steps is 40 steps and 1 ms is 20; with the zero at switch-on that makes 61.
    ASSERT_EQ(powers.size(), 1u + 40u + 20u) << "start at zero, 40 steps in, 20 steps out";
    EXPECT_EQ(powers[0].word, 0x29000000u) << "a wave starts from zero power";
    const int64_t on = TimeOf(words, kGateOn);
    EXPECT_EQ(powers[1].time, on + 50);
    EXPECT_EQ(powers[40].word, 0x29000000u | 4095);
    EXPECT_EQ(powers[40].time, on + 40 * 50);
    // 10 ms of light is 200 steps, and 200 − 40 − 20 = 140 stay steady. The ramp-out's first word
    // therefore comes 50 × 141 = 7050 µs after the top.
    EXPECT_EQ(powers[41].time - powers[40].time, 50 * (1 + 140)) << "140 steady steps before the ramp-out";
    EXPECT_EQ(powers.back().word, 0x29000000u);
}

TEST_F(EngineVector, ShortLineSharesItsTimeBetweenTheRamps)
{
    HostLayer ramped;
    ramped.lineWaveOn = 1;
    ramped.lineWave = {{-2.0, 0}, {2.0, 100.0}, {-1.0, 0}, {-3.0, 0}, {1.0, 0.0}, {-1.0, 0}};
    m_layers[0] = ramped;
    OpenForMarking();
    // 1.5 ms of light in one segment: 30 steps, 20 in and 10 out.
    const auto words = Task([] { ASSERT_EQ(Line(0, 0, 1.5, 0), 0); });
    const std::vector<EngineWord> powers = WordsMatching(words, 0xFFFF0000, 0x29000000);
    // The ramps would need 40 + 20 = 60 steps. The 30 available are split in the same 2 : 1 ratio,
    // 20 in and 10 out, plus the starting zero.
    EXPECT_EQ(powers.size(), 1u + 20u + 10u);
}

TEST_F(EngineVector, FramePreviewRunsAtTheFrameSpeedWithoutLight)
{
    OpenForMarking();
    // 4 mm at the frame speed of 4000 mm/s: 100 steps.
    const auto words = Task([] { ASSERT_EQ(Line(0, 0, 4, 0), 0); }, 3);
    const std::vector<EngineWord> steps = XSteps(words);
    const int64_t end = TimesOf(words, StepX(4.0)).at(0);
    int marked = 0;
    // The task ran as type 3, the frame preview. Steps still at x = 0 do not count, and the rest
    // up to the first arrival at x = 4 make up the line.
    for (const EngineWord& step : steps)
        marked += step.time <= end && step.word != StepX(0.0);
    EXPECT_EQ(marked, 100);
    EXPECT_EQ(CountWord(words, kGateOn), 0);
}

TEST_F(EngineVector, DotWaveRampsOverTheExposure)
{
    HostLayer waved;
    waved.dotWaveOn = 1;
    // 0.5 ms to 80 % is ten 50 µs steps, ending at 3276, which is 80 % of 4095.
    waved.dotWave = {{0.5, 80.0}};
    m_layers[0] = waved;
    OpenForMarking();
    DOT3 dots[] = {{1, 1, 0}};
    const auto words = Task([&] { ASSERT_EQ(TQ_MarkDot(dots, 1, 100.0, 0), 0); });
    const std::vector<EngineWord> powers = WordsMatching(words, 0xFFFF0000, 0x29000000);
    ASSERT_EQ(powers.size(), 1u + 10u) << "zero at the switch, then ten 50 us steps";
    EXPECT_EQ(powers.front().word, 0x29000000u);
    EXPECT_EQ(powers.back().word, 0x29000000u | 3276);
    EXPECT_EQ(TimeOf(words, kGateOff) - TimeOf(words, kGateOn), 500) << "the wave sets the exposure";
}

TEST_F(EngineVector, DualLaserHasStreamsForBoth)
{
    SetLaserType(5);
    OpenForMarking();
    std::vector<uint8_t> plus = PlusRecord(300, 1.0, 0.0);
    // Flags 0xA5000003, with the second laser's settings in bytes 24 to 55: 20 kHz, 50 % duty, on
    // and off delays of 100 µs and 25 % power.
    const uint32_t flags = 0xA5000003u;
    std::memcpy(&plus[12], &flags, 4);
    const double frequency = 20.0, duty = 50.0, power = 25.0;
    const uint32_t on = 100, off = 100;
    std::memcpy(&plus[24], &frequency, 8);
    std::memcpy(&plus[32], &duty, 8);
    std::memcpy(&plus[40], &on, 4);
    std::memcpy(&plus[44], &off, 4);
    std::memcpy(&plus[48], &power, 8);
    ASSERT_EQ(TQ_SetMarkParaPlus(plus.data(), 1), 0);
    const auto words = Task([] {
        ASSERT_EQ(Line(0, 0, 1, 0), 0);
        ASSERT_EQ(Line(0, 1, 1, 1), 0);
    });
    EXPECT_EQ(CountWord(words, kGateOn), 2);
    // Each of the two lines opens both gates.
    EXPECT_EQ(CountWord(words, 0x1C000001), 2) << "the second laser's gate";
    // 20 kHz at 50 % gives 1200 high ticks, as PulseTiming works it out.
    EXPECT_EQ(CountWord(words, 0x18000000 | 1200), 2) << "the second laser's pulse times";
    // Each power word goes out once; the second line, on the same layer, sends none.
    EXPECT_EQ(CountWord(words, 0x29000000 | 2047), 1);
    // 25 % of 4095 is 1023.75, cut down to 1023.
    EXPECT_EQ(CountWord(words, 0x29020000 | 1023), 1) << "the second power output on channel 2";
}

TEST_F(EngineVector, WideDaRangeIsClampedOutOfTheChannelBits)
{
    // A laser input range of 40 against a DA range of 1 asks for more than 16 bits at full power.
    Env().SetKey(QStringLiteral("POWER"), QStringLiteral("CURRENT_RANGE_LASER_IN"), 40.0);
    Env().SetKey(QStringLiteral("POWER"), QStringLiteral("CURRENT_RANGE_DA_OUT"), 1.0);
    HostLayer full;
    full.power = 100.0;
    m_layers[0] = full;
    OpenForMarking();
    const auto words = Task([] { ASSERT_EQ(TQ_MarkLayer(0, 0), 0); });
    // The value stops at 0xFFFF rather than carrying into bit 16 and up, where 0x29020000 marks
    // channel 2.
    EXPECT_EQ(CountWord(words, 0x2900FFFF), 1);
}
