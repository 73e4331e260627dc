// Card-resident programs as the card receives them: wobble programs, the
// laser-module programs, and the triggered exposure steps of a task.

#include "EngineTestSupport.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <future>

namespace {

constexpr uint32_t kGateOn = 0x16000001;
constexpr uint32_t kGateOff = 0x16000000;
constexpr uint32_t kClosing = 0x51100001;
constexpr uint32_t kBackToStart = 0x51A00003;
constexpr uint32_t kInputWait = 0x51610020;
constexpr uint32_t kEncoderWait = 0x51630020;
// The control bit whose commands StopCommands counts.
constexpr uint32_t kStopBit = 4;

// Label ORs the number into the label base, so Label(64) is 0x51800040.
uint32_t Label(uint32_t n)
{
    return 0x51800000 | n;
}

uint32_t Jump(uint32_t n)
{
    // Jump(3) equals kBackToStart, so an empty slot jumps back to label 3, where the program
    // starts.
    return 0x51A00000 | n;
}

// The compare word of byte lane 0 for a mask and levels.
uint32_t Lane0(uint32_t mask, uint32_t levels)
{
    // The mask and the levels are each cut to 8 bits; for example, Lane0(0xFF, 0xD0) is
    // 0x5500FFD0.
    return 0x55000000 | (mask & 0xFF) << 8 | (levels & 0xFF);
}

std::vector<DOT3> Triangle(bool closed)
{
    // The open form has three points; the closed form repeats the first point as a fourth.
    std::vector<DOT3> points{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    if (closed)
        points.push_back(points.front());
    return points;
}

class Programs : public EngineFixture
{
protected:
    // Setting wob to 1 lets wobble starts pass their setting check. Clearing the stored units
    // keeps a unit from an earlier test out of the slots, and TearDown clears them again.
    void SetUp() override
    {
        EngineFixture::SetUp();
        SetLaserType(0);
        Env().SetKey("Main", "wob", 1);
        TQ_WobUnitClear();
    }

    void TearDown() override
    {
        TQ_WobUnitClear();
        EngineFixture::TearDown();
    }

    // Sixteen waveform layers; layer k fires in mode 1 unless changed.
    void SixteenSlots()
    {
        // Replaces any earlier layers, so tests that change a single layer do so after this call
        // and before OpenForMarking.
        m_layers.assign(16, HostLayer{});
        for (HostLayer& layer : m_layers)
            layer.jumpDelay = 1;
    }

    std::vector<EngineWord> Words() { return TaskWords(Sim()); }

    // Counts the controls on the stop bit recorded since the given command count.
    int StopCommands(int first) { return static_cast<int>(Sim().controls(kStopBit, first).size()); }

    static int StoreUnit(bool closed)
    {
        std::vector<DOT3> points = Triangle(closed);
        // Stores the triangle as a wobble unit and returns the library's code: 0 if stored, 2 once
        // sixteen units are held.
        return TQ_WobUnit(points.data(), static_cast<int>(points.size()), 0);
    }
};

} // namespace

TEST_F(Programs, WobbleProgramWithoutUnitsHasSixteenEmptySlots)
{
    struct Row {
        int wait;
        int inputWaits; // waits on input 0 without a time limit
    };
    // With wait 1 the program holds 18 untimed waits on input 0; with wait 0 it holds none.
    for (const Row row : {Row{0, 0}, Row{1, 18}}) {
        SCOPED_TRACE(row.wait);
        OpenForMarking();
        ASSERT_EQ(TQ_WobStart(row.wait, 0), 0);
        const std::vector<EngineWord> words = Words();
        EXPECT_EQ(Sim().taskInfo(Sim().CurrentTask()).endReport, 0x100u);
        // The program is label 3, then for each slot k its label 2k followed by a jump back to
        // label 3, and finally the closing word.
        std::vector<uint32_t> program{Label(3)};
        for (uint32_t k = 0; k < 16; ++k) {
            program.push_back(Label(2 * k));
            program.push_back(kBackToStart);
        }
        program.push_back(kClosing);
        EXPECT_TRUE(InOrder(words, program));
        EXPECT_EQ(CountWord(words, kBackToStart), 16);
        EXPECT_TRUE(InOrder(words, {0x59100000, 0x5920001E, 0x51A20000}));
        EXPECT_EQ(CountWord(words, 0x58000101), row.inputWaits);
        if (row.wait == 0) {
            // The first rise of output 6 and its second fall must be 2,000,001 time units apart.
            const int64_t high = TimesOf(words, OutputWord(6, 1)).front();
            const int64_t low = TimesOf(words, OutputWord(6, 0))[1];
            EXPECT_EQ(low - high, 2000001) << "an empty slot waits two seconds";
        }
    }
}

TEST_F(Programs, UnitsFillTheFirstSlotsAsClosedPaths)
{
    OpenForMarking();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(StoreUnit(false), 0);
    ASSERT_EQ(TQ_WobStart(0, 0), 0);
    std::vector<EngineWord> words = Words();
    // Slot k at label 2k jumps to its unit at label 64 + 2k, and the unit ends with a jump to that
    // same label. Slot 3, at label 6, is the first empty slot.
    EXPECT_TRUE(InOrder(words, {Label(0), Label(64), Jump(64), Label(2), Label(66), Jump(66), Label(4), Label(68),
                                Jump(68), Label(6), kBackToStart}));
    // Sixteen slots less three units leave 13 empty slots, each with a jump back to the start.
    EXPECT_EQ(CountWord(words, kBackToStart), 13);
    // Slot outputs 8-11 carry the slot number.
    EXPECT_TRUE(InOrder(words, {0x20F00000, 0x20F00100, 0x20F00200}));

    // A triangle given open is closed: it marks as the same triangle given closed.
    const auto path = [](const std::vector<EngineWord>& all) {
        std::vector<uint32_t> steps;
        const int from = FindWord(all, Label(64));
        const int to = FindWord(all, Jump(64));
        for (int i = from; i < to; ++i)
            if ((all[static_cast<size_t>(i)].word & 0xFF800000) == 0x01000000)
                steps.push_back(all[static_cast<size_t>(i)].word);
        return steps;
    };
    const std::vector<uint32_t> open = path(words);
    // The closed triangle replaces the open one, and both must produce the same steps. More than
    // 100 steps shows the path was not empty.
    TQ_WobUnitClear();
    ASSERT_EQ(StoreUnit(true), 0);
    ASSERT_EQ(TQ_WobStart(0, 0), 0);
    EXPECT_EQ(path(Words()), open);
    EXPECT_GT(open.size(), 100u);
}

TEST_F(Programs, PowerProfileAlongTheUnitsPath)
{
    OpenForMarking();
    std::vector<DOT3> points = Triangle(true);
    double percent[2] = {0.0, 100.0};
    double power[2] = {20.0, 80.0};
    // The first unit is stored with 1 as the fourth argument and the second with 0. Only slot 0 is
    // then expected to carry power words.
    ASSERT_EQ(TQ_WobUnitPow(points.data(), 4, 0, 1, percent, power, 2), 0);
    ASSERT_EQ(TQ_WobUnitPow(points.data(), 4, 0, 0, percent, power, 2), 0);
    ASSERT_EQ(TQ_WobStart(0, 0), 0);
    const std::vector<EngineWord> words = Words();
    const auto slotPowers = [&words](uint32_t slot) {
        std::vector<EngineWord> out;
        // A slot's window runs from its unit label to that unit's jump, and the 0x29 power words
        // inside it are collected.
        const int64_t from = TimesOf(words, Label(64 + 2 * slot)).front();
        const int64_t to = TimesOf(words, Jump(64 + 2 * slot)).front();
        for (const EngineWord& w : WordsMatching(words, 0xFF000000, 0x29000000))
            if (w.time >= from && w.time <= to)
                out.push_back(w);
        return std::make_pair(out, std::make_pair(from, to));
    };
    const auto first = slotPowers(0);
    ASSERT_EQ(first.first.size(), 2u);
    // The 0 % word lies 10 time units after the window opens, and the 100 % word 100 before it
    // closes.
    EXPECT_EQ(first.first[0].time, first.second.first + 10) << "0 % at the path's start";
    EXPECT_EQ(first.first[1].time, first.second.second - 100) << "100 % just before its end";
    EXPECT_LT(first.first[0].word, first.first[1].word) << "20 % then 80 %";
    EXPECT_TRUE(slotPowers(1).first.empty()) << "no profile without the power wave";
}

TEST_F(Programs, ProgramsNeedTheirSettingAndANewCard)
{
    unsigned short paths[4] = {1000, 2000, 3000, 4000};
    struct Row {
        const char* name;
        int wob, vkn, profile;
        std::function<int()> start;
        const char* text;
    };
    // Each row lacks one thing its start needs. The start must return 2, show the row's text last,
    // and open no task.
    const Row rows[] = {
        {"wobble without wob", 0, 0, 0x60, [] { return TQ_WobStart(0, 0); }, "bWob未设置为1"},
        {"module without wob", 0, 0, 0x60, [] { return TQ_LaserModuleStart(0); }, "bWob未设置为1"},
        {"VKN module without bTquVKN", 1, 0, 0x60, [&] { return TQ_VknLaserModuleStart(paths, 0, 0); },
         "bTquVKN未设置为1"},
        {"wobble on a version 70 card", 1, 0, 0x46, [] { return TQ_WobStart(0, 0); },
         "新补丁不兼容旧wob卡，请使用旧补丁"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshCard();
        SetLaserType(0);
        Env().SetKey("Main", "wob", row.wob);
        Env().SetKey("Main", "bTquVKN", row.vkn);
        OpenForMarking(row.profile);
        const int tasks = Sim().TaskCount();
        EXPECT_EQ(row.start(), 2);
        ASSERT_FALSE(Messages::Texts().empty());
        EXPECT_EQ(Messages::Texts().back(), row.text);
        EXPECT_EQ(Sim().TaskCount(), tasks) << "no task was opened";
    }
}

TEST_F(Programs, FailedBuildStopsAndEndsTheTask)
{
    OpenForMarking();
    // Two points closer than 0.001 mm: no path to mark.
    DOT3 points[] = {{1, 1, 0}, {1.0005, 1, 0}};
    ASSERT_EQ(TQ_WobUnit(points, 2, 0), 0);
    const int first = Sim().CommandCount();
    // A path with no usable segment makes the start return 7. It sends one stop command and ends
    // the task, so the next MarkStart succeeds.
    EXPECT_EQ(TQ_WobStart(0, 0), 7);
    EXPECT_EQ(Messages::Texts(), std::vector<std::string>{"Lines endPoint less than 2"});
    EXPECT_EQ(StopCommands(first), 1);
    EXPECT_EQ(TQ_MarkStart(0, 0, 0), 0) << "the task was ended";
    EXPECT_EQ(TQ_MarkEnd(0), 0);
}

TEST_F(Programs, UnitStoreRefusals)
{
    OpenForMarking();
    std::vector<DOT3> points = Triangle(false);
    // Sixteen units fill the store. A seventeenth is refused with 2 by both store calls, and each
    // refusal shows one message.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(StoreUnit(false), 0);
    EXPECT_EQ(TQ_WobUnit(points.data(), 3, 0), 2);
    EXPECT_EQ(TQ_WobUnitPow(points.data(), 3, 0, 0, nullptr, nullptr, 0), 2);
    EXPECT_EQ(Messages::Texts(),
              (std::vector<std::string>{"Wob unit number Over 16...", "Wob unit number Over 16..."}));
    Messages::Reset();
    // One point is refused with 7 and a NaN coordinate with 6. Neither is stored: the last slot
    // still jumps to label 64 + 2 * 15 = 94.
    EXPECT_EQ(TQ_WobUnit(points.data(), 1, 0), 7);
    DOT3 nan[] = {{0, 0, 0}, {std::nan(""), 1, 0}};
    EXPECT_EQ(TQ_WobUnit(nan, 2, 0), 6);
    ASSERT_EQ(TQ_WobStart(0, 0), 0);
    EXPECT_EQ(CountWord(Words(), kBackToStart), 0) << "sixteen units, no empty slot";
    EXPECT_EQ(CountWord(Words(), Jump(94)), 1) << "the last slot is the sixteenth unit";
}

TEST_F(Programs, WobEndFromAnotherThreadEndsAHeldProgram)
{
    OpenForMarking();
    ASSERT_EQ(StoreUnit(false), 0);
    // HoldTask(1) keeps the simulated task from finishing, so the start, which waits with argument
    // 1, blocks on its own thread until WobEnd.
    Sim().HoldTask(1);
    auto start = std::async(std::launch::async, [] { return TQ_WobStart(1, 0); });
    const bool held = SimCardControl::waitUntil(
        [&] { return Sim().TaskCount() > 0 && Sim().taskInfo(Sim().CurrentTask()).endOfData; }, 3000);
    // The start must still be running once end of data is seen. WobEnd from this thread must then
    // free it within 5 s, and the task ends with report 0x200 rather than the 0x100 of a normal
    // end.
    EXPECT_EQ(start.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_EQ(TQ_WobEnd(), 0);
    ASSERT_EQ(start.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    Sim().HoldTask(0);
    EXPECT_TRUE(held);
    EXPECT_EQ(start.get(), 0);
    EXPECT_EQ(Sim().taskInfo(Sim().CurrentTask()).endReport, 0x200u);
}

TEST_F(Programs, LaserModuleProgramFiresSixteenWaveforms)
{
    SixteenSlots();
    OpenForMarking();
    // Two dots at one place: the second lights no earlier than the shortest
    // laser-off to laser-on interval after the first.
    const auto dotGap = [] {
        // Two dots at one place: the gap runs from the first gate-off to the second gate-on. at()
        // throws if either word is missing.
        DOT3 dots[2] = {{1, 1, 0}, {1, 1, 0}};
        EXPECT_EQ(TQ_MarkStart(0, 0, 0), 0);
        EXPECT_EQ(TQ_MarkDot(dots, 2, 100.0, 0), 0);
        EXPECT_EQ(TQ_MarkEnd(0), 0);
        const std::vector<EngineWord> words = TaskWords(CardEnvironment::Get().Sim());
        return TimesOf(words, kGateOn).at(1) - TimesOf(words, kGateOff).at(0);
    };
    // Before any module program has run, the gap is at least 3000.
    EXPECT_GE(dotGap(), 3000);

    ASSERT_EQ(TQ_LaserModuleStart(0), 0);
    const std::vector<EngineWord> words = Words();
    EXPECT_EQ(Sim().taskInfo(Sim().CurrentTask()).endReport, 0x100u);
    // The program is 0x15000001, label 7 and its three setup words. Then each slot k puts its
    // number into bits 8 and up of 0x20F00000 and jumps to label 35. Labels 5 and 35, a jump to 7
    // and the closing word follow.
    std::vector<uint32_t> program{0x15000001, Label(7), 0x59100000, 0x5920001E, 0x51A20000};
    for (uint32_t k = 0; k < 16; ++k) {
        program.push_back(Label(2 * k));
        program.push_back(0x20F00000 | k << 8);
        program.push_back(Jump(35));
    }
    for (const uint32_t w : {Label(5), Label(35), Jump(7), kClosing})
        program.push_back(w);
    EXPECT_TRUE(InOrder(words, program));
    EXPECT_EQ(CountWord(words, Jump(35)), 16);
    EXPECT_EQ(words.back().word, kClosing);

    EXPECT_LT(dotGap(), 3000) << "the program leaves the interval at 0";
}

TEST_F(Programs, SlotThatCannotFireFailsTheModuleStart)
{
    SixteenSlots();
    // Layer 3 is set to fire for a time that is zero and has no dot wave, so it cannot fire.
    m_layers[3].jumpDelay = 0;   // timed
    m_layers[3].cornerDelay = 0; // for no time, and no dot wave
    OpenForMarking();
    const int first = Sim().CommandCount();
    // One slot that cannot fire makes the start return 30. It sends one stop command and ends the
    // task, so the next MarkStart succeeds.
    EXPECT_EQ(TQ_LaserModuleStart(0), 30);
    EXPECT_EQ(Messages::Texts(), std::vector<std::string>{"PointMark_time_less_than_1"});
    EXPECT_EQ(StopCommands(first), 1);
    EXPECT_EQ(TQ_MarkStart(0, 0, 0), 0);
    EXPECT_EQ(TQ_MarkEnd(0), 0);
}

TEST_F(Programs, VknProgramServesFourLightPaths)
{
    Env().SetKey("Main", "bTquVKN", 1);
    SixteenSlots();
    OpenForMarking();
    unsigned short paths[4] = {1000, 2000, 3000, 4000};
    struct Row {
        int relay;
        uint32_t moduleEnd;
    };
    // With relay 0 the word before the closing word is a jump to label 7; with relay 1 it is a
    // jump to label 25.
    for (const Row row : {Row{0, Jump(7)}, Row{1, Jump(25)}}) {
        SCOPED_TRACE(row.relay);
        ASSERT_EQ(TQ_VknLaserModuleStart(paths, 0, row.relay), 0);
        const std::vector<EngineWord> words = Words();
        // Path 1: the scanner to X 2000 and the field centre in Y, then its release label.
        EXPECT_TRUE(InOrder(words, {Label(11), 0x0120FA00, 0x01700000, 0x5940001D}));
        const int closing = FindWord(words, kClosing);
        ASSERT_GT(closing, 0);
        EXPECT_EQ(words[static_cast<size_t>(closing) - 1].word, row.moduleEnd);
    }
}

TEST_F(Programs, VknCardTasksEndWithTheModuleOutputsLow)
{
    Env().SetKey("Main", "bTquVKN", 1);
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    // On a card with bTquVKN set, even an empty task sets outputs 0 and 16 low before its closing
    // word.
    EXPECT_TRUE(InOrder(Words(), {OutputWord(0, 0), 0x20060000, OutputWord(16, 0), 0x2100F000, kClosing}));
}

TEST_F(Programs, TriggeredExposureSteps)
{
    OpenForMarking();
    struct Row {
        const char* name;
        std::function<int()> step;
        std::vector<uint32_t> words;
        uint32_t notAfterTheLight; // 0: none
    };
    // The timed input row turns the gate off before its last input wait, while the untimed one
    // waits for the input to fall before the gate goes off. The encoder-off row waits on a second
    // encoder compare before the gate goes off.
    const Row rows[] = {
        {"by input, timed", [] { return TQ_MarkLaserByIO2(0, 0, 50); },
         {Lane0(1, 1), kInputWait, Lane0(1, 0), kInputWait, kGateOn, kGateOff, Lane0(1, 1), kInputWait}, 0},
        {"by input, until the input falls", [] { return TQ_MarkLaserByIO(0); },
         {Lane0(1, 1), kInputWait, Lane0(1, 0), kInputWait, kGateOn, Lane0(1, 1), kInputWait, kGateOff}, 0},
        {"by encoder, timed", [] { return TQ_MarkLaserByEnc(0, 0, 50, 2000, 0); },
         {Lane0(1, 1), kInputWait, Lane0(0xFF, 0xD0), kEncoderWait, kGateOn, kGateOff}, kEncoderWait},
        {"by encoder, off at an encoder position", [] { return TQ_MarkLaserByEnc(0, 1, 0, 2000, 3000); },
         {Lane0(0xFF, 0xD0), kEncoderWait, kGateOn, Lane0(0xFF, 0xB8), kEncoderWait, kGateOff}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
        EXPECT_EQ(row.step(), 0);
        ASSERT_EQ(TQ_MarkEnd(0), 0);
        const std::vector<EngineWord> words = Words();
        EXPECT_TRUE(InOrder(words, row.words));
        // For the timed encoder row, no encoder or input wait may follow the gate-off.
        if (row.notAfterTheLight != 0) {
            const int off = FindWord(words, kGateOff);
            EXPECT_EQ(FindWord(words, kEncoderWait, off), -1);
            EXPECT_EQ(FindWord(words, kInputWait, off), -1);
        }
    }
}

// A wait must reach the card before what it waits for can pass: the card
// holds it, and everything before it, as soon as the call returns.
TEST_F(Programs, WaitsReachTheCardWhenTheCallReturns)
{
    OpenForMarking();
    struct Row {
        const char* name;
        std::function<int()> wait;
        std::vector<uint32_t> words;
    };
    const Row rows[] = {
        {"encoder wait", [] { return TQ_MarkEncWait(1000); },
         {Lane0(0xFF, 0xE3), kEncoderWait, Lane0(0xFF, 0xE8), kEncoderWait}},
        {"input wait", [] { return TQ_MarkInputWait(2, 2, 0, 0, 0); }, {Lane0(2, 2), kInputWait}},
        {"laser by encoder", [] { return TQ_MarkLaserByEnc(0, 0, 50, 2000, 0); },
         {Lane0(0xFF, 0xD0), kEncoderWait, kGateOn}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
        // Buffers output 0 high, so OutputWord(0, 1) must already be on the card ahead of the
        // wait's words.
        ASSERT_EQ(TQ_MarkBufIO(1, 1, 0, 0), 0);
        ASSERT_EQ(row.wait(), 0);
        std::vector<uint32_t> expected{OutputWord(0, 1)};
        expected.insert(expected.end(), row.words.begin(), row.words.end());
        EXPECT_TRUE(InOrder(Words(), expected)) << "held by the card in an open task";
        ASSERT_EQ(TQ_MarkEnd(0), 0);
    }
    // Without a wait the last buffered time stays with the host.
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    // Output 1 goes high with only a delay after it; it stays on the host until MarkEnd sends it.
    ASSERT_EQ(TQ_MarkBufIO(2, 2, 0, 0), 0);
    ASSERT_EQ(TQ_MarkBufDelay(1000), 0);
    EXPECT_EQ(FindWord(Words(), OutputWord(1, 1)), -1);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    EXPECT_GE(FindWord(Words(), OutputWord(1, 1)), 0);
}
