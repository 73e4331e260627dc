// Buffered outputs, waits, counters, flow words and axis words, the
// immediate IO exports, light-path sharing and the laser's serial link.

#include "EngineTestSupport.h"

#include <chrono>
#include <future>
#include <string>

namespace {

// Light-path sharing words; the light-path tests count them to tell the sharing types apart.
constexpr uint32_t kVknSync = 0x75000007;

std::vector<uint32_t> Values(const std::vector<EngineWord>& words)
{
    std::vector<uint32_t> out;
    for (const EngineWord& w : words)
        out.push_back(w.word);
    return out;
}

// True only when the run appears contiguous and in order among the task's words.
bool Adjacent(const std::vector<EngineWord>& words, const std::vector<uint32_t>& run)
{
    const std::vector<uint32_t> all = Values(words);
    return std::search(all.begin(), all.end(), run.begin(), run.end()) != all.end();
}

// The compare block and wait words of a wait, as the card receives them.
std::vector<uint32_t> WaitWords(uint32_t mask, uint32_t levels, bool noLimit, uint32_t limit, uint32_t source)
{
    std::vector<uint32_t> out;
    // There is one compare pair per 8-bit lane. For example, mask 0x3 with levels 0x1 gives
    // 0x55000301 for lane 0 and 0x55000000 for lanes 1 to 3.
    for (uint32_t k = 0; k < 4; ++k) {
        out.push_back(0x52000000 | k);
        out.push_back(0x55000000 | ((mask >> (8 * k)) & 0xFF) << 8 | ((levels >> (8 * k)) & 0xFF));
    }
    // No limit gives mode 0x100, a nonzero limit 0x110, and a limited wait with limit 0 gives
    // 0x1110. For example, limit 500 from source 1 gives 0x58000111.
    const uint32_t mode = noLimit ? 0x100 : (limit ? 0x110 : 0x1110);
    out.push_back(0x56000000 | limit);
    out.push_back(0x58000000 | mode | source);
    // Bit 0x8000 is set only when the wait is limited.
    out.push_back(0x51600020 | source << 16 | (noLimit ? 0 : 0x8000));
    return out;
}

} // namespace

class EngineIO : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Laser type 0 fixes the output layout that later tests rely on: the waveform number on
        // outputs 23 to 27 and the red pointer on output 28.
        SetLaserType(0);
    }

    // Any word the body sends lands between the task's start and its end. An ASSERT inside body
    // only leaves the lambda, so MarkEnd and the block-error check still run.
    template <class Body>
    std::vector<EngineWord> Task(Body&& body)
    {
        EXPECT_EQ(TQ_MarkStart(0, 0, 0), 0);
        body();
        EXPECT_EQ(TQ_MarkEnd(0), 0);
        EXPECT_EQ(Sim().taskInfo(Sim().CurrentTask()).blockErrors, 0u);
        return TaskWords(Sim());
    }
};

TEST_F(EngineIO, OutputsOfEveryGroupAreSetInOrder)
{
    OpenForMarking();
    // All outputs start low, so the first call has something to change in groups 0 and 2 only.
    Sim().SetOutputs(0);
    const auto words = Task([] {
        ASSERT_EQ(TQ_MarkBufIO(0xFFFFFFFF, 0x00400001, 7, 9), 0);
        ASSERT_EQ(TQ_MarkBufIO(0x12345678, 0xFFFFFFFF, 0, 0), 0);
    });
    // Outputs 0 and 22: no word for the group of outputs 12-21.
    EXPECT_TRUE(Adjacent(words, {0x51200004, 0x20001FFF, 0x220013FF})) << "marker, then groups 0 and 2";
    const int first = FindWord(words, 0x20001FFF);
    // The first group word and the one after it are one time tick apart.
    EXPECT_EQ(words[static_cast<size_t>(first) + 1].time - words[static_cast<size_t>(first)].time, 1);
    EXPECT_TRUE(Adjacent(words, {0x20FFF678, 0x213FF345, 0x223FF048}));
    // Output 0 is left out of the comparison because the end of the task drops it.
    EXPECT_EQ(Sim().Outputs() & 0xFFFFFFFE, 0x12345678u & 0xFFFFFFFE) << "output 0 ends low: the task is over";
}

TEST_F(EngineIO, InputWaitsOfEveryForm)
{
    OpenForMarking();
    const auto words = Task([] {
        // A level wait with no limit, expected as the plain WaitWords pattern.
        ASSERT_EQ(TQ_MarkInputWait(0x3, 0x1, 0, 0, 0), 0);
        // The edge wait is expected as two complete waits, low and then high, so three calls give
        // four waits on the card.
        ASSERT_EQ(TQ_MarkInputWait(0, 0, 0x4, 1, 500), 0);
        // Packed: lane 2, mask 0x01, levels 0x01: input 8 high.
        ASSERT_EQ(TQ_MarkBufWait((2u << 25) | (0x01u << 8) | 0x01u), 0);
    });
    // The packed lane 2 selects bits 8 to 15 of the mask, so input 8 appears as mask 0x100.
    EXPECT_TRUE(Adjacent(words, WaitWords(0x3, 0x1, true, 0, 1)));
    // An edge: first low, then high, both on the edge bit, with the limit.
    std::vector<uint32_t> rising = WaitWords(0x4, 0x0, false, 500, 1);
    const std::vector<uint32_t> high = WaitWords(0x4, 0x4, false, 500, 1);
    rising.insert(rising.end(), high.begin(), high.end());
    EXPECT_TRUE(Adjacent(words, rising));
    EXPECT_TRUE(Adjacent(words, WaitWords(0x100, 0x100, true, 0, 1)));
    // Every wait went through the card's executor.
    EXPECT_EQ(Sim().waitEvents().size(), 4u);
}

TEST_F(EngineIO, InputWaitHoldsTheCardUntilTheInputComes)
{
    OpenForMarking();
    // With blocking waits, the simulator holds the task at a wait until the inputs match.
    Sim().SetWaitsBlock(1);
    // Bit 0x10 is low at the start, so the wait on input 4 cannot pass yet.
    Sim().SetInputs(0x00800000);
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    ASSERT_EQ(TQ_MarkInputWait(0x10, 0x10, 0, 0, 0), 0);
    ASSERT_EQ(TQ_MarkBufIO(1, 1, 0, 0), 0);
    // MarkEnd runs on another thread because it returns only when the card has finished the task.
    auto end = std::async(std::launch::async, [] { return TQ_MarkEnd(0); });
    ASSERT_EQ(end.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the end waits for the card, as long as the job takes";
    EXPECT_EQ(Sim().taskInfo(Sim().CurrentTask()).blockedAtWait, 1);
    // Raising bit 0x10 releases the wait, and the end must then arrive within 3 seconds.
    Sim().SetInputs(0x00800010);
    ASSERT_EQ(end.wait_for(std::chrono::milliseconds(3000)), std::future_status::ready);
    EXPECT_EQ(end.get(), 0);
    EXPECT_EQ(Sim().taskInfo(Sim().CurrentTask()).endReport, 0x100u);
}

TEST_F(EngineIO, AxisWordsAndThePlatformWait)
{
    OpenForMarking();
    const auto words = Task([] {
        ASSERT_EQ(TQ_MarkMotorStart(1, 10.0, 50.0, 100.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
        ASSERT_EQ(TQ_MarkMotorEnd(), 0);
        ASSERT_EQ(TQ_MarkMotorStart(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    });
    // 100 pulses per mm: period 10000 ticks, start period twenty of them,
    // acceleration word 1125, target 0x7FFFFF + 1000.
    std::vector<uint32_t> start = {0x85000001};
    const std::vector<uint32_t> wait = WaitWords(17, 16, true, 1000, 4);
    start.insert(start.end(), wait.begin(), wait.end());
    // The words come in value and handshake pairs. For example, the target 8389607 is 0x7FFFFF
    // plus 10 mm × 100 pulses per mm, and the start period 200000 is twenty times the 10000-tick
    // period.
    const std::vector<uint32_t> axis = {0x42000000 | 10000, 0x51600010, 0x41000000 | 200000, 0x51600010,
                                        0x43000000 | 1125,  0x51600010, 0x40000000 | 8389607, 0x51600010,
                                        0x84000001,         0x51620100};
    start.insert(start.end(), axis.begin(), axis.end());
    EXPECT_TRUE(Adjacent(words, start));
    // Two start words: one from the enabled start and one from the later disabled start, which
    // adds no axis words.
    EXPECT_EQ(CountWord(words, 0x85000001), 2) << "a start without an enable adds nothing";
    EXPECT_EQ(CountWord(words, 0x84000001), 1);
    SimCardAxis axisState{};
    ASSERT_EQ(Sim().GetAxis(1, &axisState), 0);
    EXPECT_EQ(axisState.moves, 1u);
    EXPECT_EQ(axisState.position, 8389607u);

    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    // Status 28 comes back together with the motor range message, and the task can still be ended
    // normally afterwards.
    EXPECT_EQ(TQ_MarkMotorRun(1, 10.0, 0.0, 100.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 28)
        << "a velocity of 0 has no pulse period";
    EXPECT_TRUE(Messages::Contains("电机速度或加速度超出范围"));
    EXPECT_EQ(TQ_MarkEnd(0), 0);
}

struct FlowCase {
    const char* name;
    int (*call)();
    std::vector<uint32_t> words;
};

class EngineFlow : public EngineIO, public ::testing::WithParamInterface<FlowCase>
{
};

TEST_P(EngineFlow, WordsOfTheCall)
{
    OpenForMarking();
    const FlowCase c = GetParam();
    // Each parameter is one buffered call inside its own task, and its expected words must appear
    // contiguously.
    const auto words = Task([&] { ASSERT_EQ(c.call(), 0); });
    EXPECT_TRUE(Adjacent(words, c.words)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, EngineFlow,
    ::testing::Values(
        FlowCase{"loop start", [] { return TQ_MarkLoopStart(3, 70000); }, {0x51200009, 0x54100000 | 4464, 0x51800003}},
        FlowCase{"loop end", [] { return TQ_MarkLoopEnd(3); }, {0x51200009, 0x54200000, 0x51A10003, 0x54300000}},
        FlowCase{"jump", [] { return TQ_MarkJumpTaskNo(5); }, {0x51200009, 0x51A00005}},
        FlowCase{"finish", [] { return TQ_MarkFlagFinish(); }, {0x51200009, 0x51500002}},
        FlowCase{"label", [] { return TQ_MarkBufSmallTask(7); }, {0x51200009, 0x51800007}},
        FlowCase{"count", [] { return TQ_MarkBufferCnt(0x12345); }, {0x51200006, 0x62002345}},
        FlowCase{"no correction", [] { return TQ_MarkModifyNoCali(true); }, {0x560F4240, 0x51608001, 0x04000002}},
        FlowCase{"laser switch", [] { return TQ_LaserSwitch(); }, {0x51200007}},
        FlowCase{"camera", [] { return TQ_MarkCCD(1, 23, 0.0, 0.0, 0.0, 0, 5, 2, 1, 0x33, 0); },
                 {0x31000000 | 32767, 0x32000000 | 32767, 0x34000000 | (5 << 10) | 0x23, 0x52000000, 0x53000000,
                  0x52000001, 0x53000133}}),
    [](const ::testing::TestParamInfo<FlowCase>& info) {
        // Test parameter names allow only letters, digits and underscores, so the spaces in the
        // case names become underscores.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(EngineIO, AfterALabelOrAResetTheNextLayerSwitchSendsEverythingAgain)
{
    // A label may be reached from elsewhere on the card, and TQ_MarkInitScanLaser
    // asks for it outright: either way the laser, power and scanner state is
    // forgotten, so switching to the same layer sends its power again and the
    // scanner is driven to the origin once more.
    struct Case {
        const char* name;
        int (*between)();
        int powers;
        int extraMoves;
    };
    const Case cases[] = {
        {"nothing", [] { return 0; }, 1, 0},
        {"label", [] { return TQ_MarkBufSmallTask(7); }, 2, 1},
        {"reset", [] { return TQ_MarkInitScanLaser(); }, 2, 1},
    };
    OpenForMarking();
    const uint32_t power = 0x29000000 | 2047;
    const uint32_t originX = 0x01200000 | Drive(0.0);
    // The first case, "nothing", sets the baseline count of origin moves, so it must stay first in
    // the table.
    int baseMoves = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto words = Task([&] {
            ASSERT_EQ(TQ_MarkLayer(0, 0), 0);
            ASSERT_EQ(c.between(), 0);
            ASSERT_EQ(TQ_MarkLayer(0, 0), 0);
        });
        // The same layer switched twice sends its power once, unless a label or a reset comes
        // between the two switches.
        EXPECT_EQ(CountWord(words, power), c.powers);
        if (baseMoves < 0)
            baseMoves = CountWord(words, originX);
        EXPECT_EQ(CountWord(words, originX), baseMoves + c.extraMoves);
    }
}

TEST_F(EngineIO, CommandsAfterVectorsEndThePolylineThenMarkThemselves)
{
    OpenForMarking();
    const auto words = Task([] {
        DOT3 line[] = {{0, 0, 0}, {1, 0, 0}};
        ASSERT_EQ(TQ_MarkVector(line, 2, 0), 0);
        ASSERT_EQ(TQ_MarkBufDelay(1000), 0);
    });
    // Only one vector marker appears, so the two points form a single polyline.
    EXPECT_EQ(CountWord(words, 0x51200001), 1) << "the vector marker of the polyline";
    EXPECT_TRUE(InOrder(words, {0x51200001, 0x16000000, 0x51200006}))
        << "the polyline is finished before the delay's marker";
    const int marker = FindWord(words, 0x51200006);
    ASSERT_GE(marker, 0);
    const int next = marker + 1;
    ASSERT_LT(next, static_cast<int>(words.size()));
    // The word after the delay's marker comes at least 1000 ticks later.
    EXPECT_GE(words[static_cast<size_t>(next)].time - words[static_cast<size_t>(marker)].time, 1000);
}

TEST_F(EngineIO, ImmediateIo)
{
    OpenForMarking();
    unsigned int levels = 0;
    Sim().SetInputs(0x00801234);
    EXPECT_EQ(TQ_Input(&levels), 0);
    EXPECT_EQ(levels, 0x00801234u);
    EXPECT_EQ(TQ_Output(0x3, 0x1), 0);
    EXPECT_EQ(Sim().Outputs() & 3u, 1u);
    EXPECT_EQ(TQ_GetOutput(&levels), 0);
    EXPECT_EQ(levels & 3u, 1u);
    // 50% of the 4095 range is 2047.5, which the card holds as 2047. Read back, that is 2047 × 100
    // / 4095 ≈ 49.99.
    EXPECT_EQ(TQ_SetDA(50.0), 0);
    EXPECT_EQ(Sim().Analog(0), 2047u);
    double first = -1, second = -1;
    EXPECT_EQ(TQ_GetDA(&first, &second), 0);
    EXPECT_NEAR(first, 2047 * 100.0 / 4095, 1e-9);
    Sim().SetAnalogInput(4095);
    double ad = -1;
    EXPECT_EQ(TQ_GetAD(&ad), 0);
    EXPECT_DOUBLE_EQ(ad, 100.0);
    EXPECT_EQ(TQ_OutputError(1), 0);
    ASSERT_FALSE(Sim().controls(0x200000).empty());
    EXPECT_EQ(Sim().controls(0x200000).back().p1, 1u);
    // Laser type 0 carries the waveform number on outputs 23-27.
    EXPECT_EQ(TQ_OutputWaveNo(5), 0);
    EXPECT_EQ((Sim().Outputs() >> 23) & 0x1F, 5u);
    // With scanner words of all ones, the state is reported as 0, as the message below states.
    Sim().SetScannerWords(0xFFFFFFFF, 0);
    unsigned int state = 9;
    EXPECT_EQ(TQ_GetScanState(&state), 0);
    EXPECT_EQ(state, 0u) << "no state without the scanner feedback";
    unsigned int info = 0;
    EXPECT_EQ(TQ_GetMarkInfo(&info), 0);
    EXPECT_EQ(TQ_Control(1, 1, &state), 0);
    EXPECT_EQ(Sim().controls(256).size(), 1u);
    EXPECT_EQ(Sim().controls(128).size(), 1u);

    // Once the card is closed, the immediate calls return 1, and TQ_GetDA also clears its first
    // result.
    TQ_CloseCard();
    EXPECT_EQ(TQ_Input(&levels), 1);
    EXPECT_EQ(TQ_GetDA(&first, &second), 1);
    EXPECT_EQ(first, 0.0);
}

TEST_F(EngineIO, RedPointerIsOffDuringALaserTask)
{
    OpenForMarking();
    // Starting with the red pointer on shows that the task switches it off at the start and back
    // on at the end.
    Sim().SetOutputs(1ull << 28); // laser type 0 has its red pointer on output 28
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    EXPECT_EQ(Sim().Outputs() & (1ull << 28), 0u);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    EXPECT_NE(Sim().Outputs() & (1ull << 28), 0u);
}

// For one sharing setting: the count of sync words and the number of times output 30 is raised and
// lowered in a task with one line and one dot.
struct SplitCase {
    int vknType;
    int ioFromVkn;
    int syncWords;
    int applyHigh;
    int applyLow;
};

class EngineLightPath : public EngineIO, public ::testing::WithParamInterface<SplitCase>
{
};

TEST_P(EngineLightPath, RequestsAndReleasesAroundTasksLinesAndDots)
{
    const SplitCase c = GetParam();
    Env().SetKey(QStringLiteral("LASER"), QStringLiteral("VKN_TYPE"), c.vknType);
    Env().SetKey(QStringLiteral("LASER"), QStringLiteral("IoInFromVkn"), c.ioFromVkn);
    OpenForMarking();
    const auto words = Task([] {
        DOT3 line[] = {{0, 0, 0}, {1, 0, 0}};
        ASSERT_EQ(TQ_MarkVector(line, 2, 0), 0);
        DOT3 dot[] = {{2, 2, 0}};
        ASSERT_EQ(TQ_MarkDot(dot, 1, 100.0, 0), 0);
    });
    EXPECT_EQ(CountWord(words, kVknSync), c.syncWords);
    EXPECT_EQ(CountWord(words, OutputWord(30, 1)), c.applyHigh);
    EXPECT_EQ(CountWord(words, OutputWord(30, 0)), c.applyLow);
}

INSTANTIATE_TEST_SUITE_P(Types, EngineLightPath,
                         ::testing::Values(SplitCase{0, 1, 0, 0, 0},  // no sharing
                                           SplitCase{1, 1, 2, 1, 1},  // whole task
                                           SplitCase{2, 1, 8, 2, 3},  // each line and dot
                                           SplitCase{2, 0, 0, 2, 3})); // through the laser-idle inputs

TEST_F(EngineIO, EnergyMasterWaitsForItsSlavesAroundEachLine)
{
    Env().SetKey(QStringLiteral("LASER"), QStringLiteral("VKN_TYPE"), 5); // master with two slaves
    OpenForMarking();
    const auto words = Task([] {
        DOT3 line[] = {{0, 0, 0}, {1, 0, 0}};
        ASSERT_EQ(TQ_MarkVector(line, 2, 0), 0);
    });
    // Slaves ready on inputs 12 and 13, trigger on input 11, trigger output 3.
    const std::vector<uint32_t> slavesReady = WaitWords(0x3000, 0, true, 1000, 1);
    const std::vector<uint32_t> trigger = WaitWords(0x800, 0, true, 1000, 1);
    std::vector<uint32_t> request = slavesReady;
    request.push_back(OutputWord(3, 1));
    EXPECT_TRUE(Adjacent(words, request));
    EXPECT_TRUE(Adjacent(words, trigger));
    EXPECT_TRUE(Adjacent(words, WaitWords(0x3000, 0x3000, true, 1000, 1))) << "the release waits for both slaves";
    EXPECT_EQ(CountWord(words, kVknSync), 0);
}

TEST_F(EngineIO, EnergySlaveSignalsReadyAndFollowsTheTrigger)
{
    Env().SetKey(QStringLiteral("LASER"), QStringLiteral("VKN_TYPE"), 3);
    OpenForMarking();
    const auto words = Task([] {
        DOT3 dot[] = {{1, 1, 0}};
        ASSERT_EQ(TQ_MarkDot(dot, 1, 100.0, 0), 0);
    });
    // The slave raises output 3, waits on the trigger input, and lowers output 3 again, all as one
    // contiguous run.
    std::vector<uint32_t> request = {OutputWord(3, 1)};
    const std::vector<uint32_t> trigger = WaitWords(0x800, 0, true, 1000, 1);
    request.insert(request.end(), trigger.begin(), trigger.end());
    request.push_back(OutputWord(3, 0));
    EXPECT_TRUE(Adjacent(words, request));
    EXPECT_TRUE(Adjacent(words, WaitWords(0x800, 0x800, true, 1000, 1))) << "the release waits for the trigger to drop";
}

class EngineSerial : public EngineFixture
{
};

TEST_F(EngineSerial, ScriptedLaserAnswersAlarmAndCurrentQueries)
{
    SetLaserType(3);
    OpenAndLoad();
    unsigned int alarm = 9;
    EXPECT_EQ(TQ_SystemIsAlarm(&alarm), 0);
    EXPECT_EQ(alarm, 0u);
    // The alarm query is sent as "QS\r\n". With no scripted reply the state is 0. A numeric reply
    // of 32768 gives 1, and a non-numeric reply gives 2.
    EXPECT_EQ(Sim().laserBytes(), "QS\r\n");
    Sim().SetLaserReply("QS", "32768\r\n");
    EXPECT_EQ(TQ_SystemIsAlarm(&alarm), 0);
    EXPECT_EQ(alarm, 1u);
    Sim().SetLaserReply("QS", "12a\r\n");
    EXPECT_EQ(TQ_SystemIsAlarm(&alarm), 0);
    EXPECT_EQ(alarm, 2u) << "a reply that is not a number leaves the state unknown";

    int current = 0;
    // The current is taken from the second field of the reply. A reply with a single field gives
    // status 29 and sets the current to −1.
    Sim().SetLaserReply("QI", "5, 27\r\n");
    EXPECT_EQ(TQ_GetSpiBackCurrent(&current), 0);
    EXPECT_EQ(current, 27);
    Sim().SetLaserReply("QI", "27\r\n");
    EXPECT_EQ(TQ_GetSpiBackCurrent(&current), 29);
    EXPECT_EQ(current, -1);
}

TEST_F(EngineSerial, BytesGoOutWithTheHandshakeAndAStuckCardTimesOut)
{
    OpenAndLoad();
    const unsigned char text[] = {'E', 'P', 'M', '\r'};
    EXPECT_EQ(TQ_UartCmdSendBytes(text, 4), 0);
    // A zero-length send returns 0 and adds no bytes.
    EXPECT_EQ(TQ_UartCmdSendBytes(text, 0), 0);
    EXPECT_EQ(Sim().laserBytes(), "EPM\r");
    unsigned char byte = 0;
    unsigned int valid = 9;
    // With no reply waiting, the call succeeds but reports valid = 0.
    EXPECT_EQ(TQ_UartCmdRecvByte(&byte, &valid), 0);
    EXPECT_EQ(valid, 0u);
    const uint8_t reply[] = {'7'};
    Sim().PushLaserReplyBytes(reply, 1);
    EXPECT_EQ(TQ_UartCmdRecvByte(&byte, &valid), 0);
    EXPECT_EQ(valid, 1u);
    EXPECT_EQ(byte, '7');

    // While the link is stuck, a send fails with 36 and a time-out message.
    Sim().SetUartStuck(1);
    EXPECT_EQ(TQ_UartCmdSendBytes(text, 1), 36);
    EXPECT_TRUE(Messages::Contains("Task_Over_Time!"));
}

TEST_F(EngineSerial, FibreAlarmComesFromTheInputs)
{
    SetLaserType(2);
    OpenAndLoad();
    unsigned int alarm = 9;
    // The value is placed from input 22 upward: 9 there is not an alarm, and 13 is.
    Sim().SetInputs(9u << 22); // hot stop: not an alarm
    EXPECT_EQ(TQ_SystemIsAlarm(&alarm), 0);
    EXPECT_EQ(alarm, 0u);
    Sim().SetInputs(13u << 22); // 24 V alarm
    EXPECT_EQ(TQ_SystemIsAlarm(&alarm), 0);
    EXPECT_EQ(alarm, 1u);
    Sim().SetRouteStates(0x11, 0x22);
    unsigned long long routes = 0;
    EXPECT_EQ(TQ_GetRouteStates(&routes), 0);
    // The second route value fills the high 32 bits of the result and the first fills the low 32
    // bits.
    EXPECT_EQ(routes, 0x2200000011ull);
    EXPECT_EQ(TQ_EndResetRoute(), 0);
    EXPECT_EQ(Sim().controls(0x80000).size(), 1u);
}

TEST_F(EngineSerial, RedPointerOfASerialLaserGoesOverTheLine)
{
    SetLaserType(1);
    Env().SetKey(QStringLiteral("Uart"), QStringLiteral("nSerialFor3YLPN2Red1CW0none"), 2);
    OpenForMarking();
    const std::string redOn = std::string("\xAB\xCD\xFF\x02\xC9\x01\0\0\0\0\0", 11);
    const std::string redOff = std::string("\xAB\xCD\xFF\x02\xC9\x00\0\0\0\0\0", 11);
    Sim().ClearRecords();
    // Setting output 28 immediately sends the redOn bytes over the serial link.
    EXPECT_EQ(TQ_Output(1u << 28, 1u << 28), 0);
    EXPECT_EQ(Sim().laserBytes(), redOn);
    // Buffered: the bytes travel in the marking stream and reach the laser as the card runs.
    ASSERT_EQ(TQ_MarkStart(1, 0, 0), 0);
    // Only bytes sent after this point are searched, so the redOff bytes found must come from the
    // buffered call.
    const size_t before = Sim().laserBytes().size();
    ASSERT_EQ(TQ_MarkBufIO(0, 1u << 28, 0, 0), 0);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    const std::string all = Sim().laserBytes();
    EXPECT_NE(all.find(redOff, before), std::string::npos);
}
