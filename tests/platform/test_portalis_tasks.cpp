// Marking tasks on the simulated card: hand-framed packs of the three check
// types, decoding into timed words, execution, the end report, card space,
// stop, hold, pause, blocking waits and pacing.

#include "PortalisHost.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr uint32_t kHeader = 0x5110A55A;
constexpr uint32_t kFiller = 0x50000000;
constexpr uint32_t kClose = 0x51100001;

// Builds a time word with the delay in the low bits, so timeWord(5) is 0x57000005.
uint32_t timeWord(uint32_t us)
{
    return 0x57000000u | us;
}

// CRC-16/XMODEM, written out here so the card's own routine is checked
// against an independent one.
uint16_t crc16(const uint8_t* data, size_t length, uint16_t crc)
{
    // Works most significant bit first. Each byte is XORed into the high byte, then each of eight
    // shifts XORs in the polynomial 0x1021 when the top bit falls out. The caller gives the seed,
    // so frame() can seed each block differently.
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Writes the word least significant byte first, so 0x5110A55A goes out as 5A A5 10 51.
void put(std::vector<uint8_t>& out, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

// Frames a word stream into packs the way the host does, padding the last
// pack with fillers. Type 0 puts the task's first word in front.
std::vector<uint8_t> frame(std::vector<uint32_t> stream, int checkType, uint32_t counter = 0)
{
    // Only the task's first pack carries kHeader. Later packs start straight with stream words.
    if (checkType == 0)
        stream.insert(stream.begin(), kHeader);
    // The payload words per pack make every pack 2048 bytes. Type 0 sends 512 bare words, type 1
    // sends four blocks of one header word plus 127 words (4 × 128), and type 2 sends sixteen
    // blocks of 31 words plus a check word (16 × 32).
    const size_t perPack = checkType == 0 ? 512 : checkType == 1 ? 508 : 496;
    std::vector<uint8_t> out;
    for (size_t start = 0; start < stream.size(); start += perPack) {
        std::vector<uint32_t> words(stream.begin() + static_cast<long>(start),
                                    stream.begin() + static_cast<long>(std::min(stream.size(), start + perPack)));
        // The last pack is padded to full size with fillers, so even a one-word stream yields one
        // whole 2048-byte pack.
        words.resize(perPack, kFiller);
        if (checkType == 0) {
            for (uint32_t w : words)
                put(out, w);
        } else if (checkType == 1) {
            for (uint32_t b = 0; b < 4; ++b) {
                // Each block header carries the running block counter mod 16, ORed into bits 16 to
                // 19 over kHeader. With counter 0, the first pack's blocks count 0, 1, 2, 3.
                put(out, ((counter + b) & 15) << 16 | kHeader);
                for (size_t i = 0; i < 127; ++i)
                    put(out, words[127 * b + i]);
            }
            counter += 4;
        } else {
            for (uint32_t b = 0; b < 16; ++b) {
                std::vector<uint8_t> block;
                for (size_t i = 0; i < 31; ++i)
                    put(block, words[31 * b + i]);
                // The check word holds, under 0x5A000000, the CRC of the block's 124 data bytes,
                // seeded with counter plus the block index.
                put(block, 0x5A000000u | crc16(block.data(), 124, static_cast<uint16_t>(counter + b)));
                out.insert(out.end(), block.begin(), block.end());
            }
            // counter is a local copy, so it only carries across the packs of one call. A later
            // pack of the same task must be framed with the count already used, which is why the
            // tests pass 16 and 32 for a task's second and third type-2 pack.
            counter += 16;
        }
    }
    return out;
}

class PortalisTasks : public PortalisTest
{
protected:
    // 0x60 and above gives type 2, 0x50 to 0x5F gives type 1, and anything lower gives type 0, so
    // 0x46 gives 0.
    int checkTypeOf(int profile) { return profile >= 0x60 ? 2 : profile >= 0x50 ? 1 : 0; }

    void openTask() { ASSERT_TRUE(command(83, 1, 0).ok()); }
    void start() { command(82, 0, 0x40000); }
    void endOfData() { command(82, 0, 0x8); }
    // The card counts as busy while any of the low three status bits is set. The tests see this
    // while a task is held, paused, waiting or pacing.
    bool cardBusy() { return (status().r1 & 7) != 0; }
    // The low 16 bits of r2: in these tests 0x0100 after a task that ran to its end and 0x0200
    // after a stop.
    uint32_t endReport() { return status().r2 & 0xFFFF; }

    // All data is sent before start and end of data. With no hold, pause, pacing or blocking wait
    // set, the tests expect the task finished when this returns.
    void run(const std::vector<uint32_t>& stream, int checkType)
    {
        openTask();
        ASSERT_EQ(0, sendBlocks(frame(stream, checkType)));
        start();
        endOfData();
    }
};

TEST_F(PortalisTasks, IndependentCrcMatchesTheKnownValue)
{
    const uint8_t abc[] = {'a', 'b', 'c'};
    // With seed 0, "abc" must give 0x9DD6; the framing helpers rely on this routine being right.
    EXPECT_EQ(0x9DD6, crc16(abc, 3, 0));
}

// One row per check type: the same positions reach the scanner through the word layout that each
// profile's card uses.
struct PackCase {
    int profile;
    uint32_t xWord, yWord; // scanner words of the card generation
    uint32_t x, y;         // positions they give
};

class PortalisPackTypes : public PortalisTasks, public ::testing::WithParamInterface<PackCase>
{
};

TEST_P(PortalisPackTypes, HandFramedTaskChecksDecodesRunsAndReportsTheEnd)
{
    const PackCase& c = GetParam();
    open(c.profile);
    const int type = checkTypeOf(c.profile);
    // The delays are 5, 16 and 3, then 1000 and 1 after the fillers; the expected times below are
    // traced from them.
    std::vector<uint32_t> stream{timeWord(5), 0x20001001, timeWord(16), c.xWord, c.yWord, timeWord(3),
                                 0x62000007};
    stream.insert(stream.end(), 600, kFiller); // the task spans two packs
    stream.insert(stream.end(), {timeWord(1000), 0x21001001, timeWord(1), kClose, kFiller});
    run(stream, type);

    EXPECT_FALSE(cardBusy());
    EXPECT_EQ(0x0100u, endReport());
    const SimCardTaskInfo info = sim.taskInfo(sim.CurrentTask());
    EXPECT_EQ(SIMCARD_TASK_FINISHED, info.state);
    EXPECT_EQ(type, info.checkType);
    // 612 words, or 613 with type 0's first word, exceed one pack of 512, 508 or 496 words and fit
    // within two.
    EXPECT_EQ(2u, info.packs);
    EXPECT_EQ(0u, info.blockErrors);
    // Type 0 checks only its first word. Types 1 and 2 check each block, giving 2 packs × 4 blocks
    // and 2 × 16.
    EXPECT_EQ(type == 0 ? 1u : type == 1 ? 8u : 32u, info.blockChecks);
    // -1 marks a check type that has no first word.
    EXPECT_EQ(type == 0 ? 1 : -1, info.firstWordOk);

    const std::vector<SimCardWord> words = sim.taskWords();
    // Times are the running sum of the delays less one: 5−1 = 4, 4+16 = 20, +3 = 23, +1000 = 1023,
    // +1 = 1024. Time words and fillers are not recorded, so six words remain.
    const std::vector<std::pair<int64_t, uint32_t>> expected{
        {4, 0x20001001}, {20, c.xWord}, {20, c.yWord}, {23, 0x62000007},
        {1023, 0x21001001}, {1024, kClose}};
    ASSERT_EQ(expected.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(expected[i].first, words[i].time) << i;
        EXPECT_EQ(expected[i].second, words[i].word) << i;
    }
    // Packs count from 0, so the closing word sits in the second pack.
    EXPECT_EQ(1u, words.back().pack);

    // The card's unframed stream must equal what was sent word for word, followed only by the
    // fillers that padded the last pack.
    std::vector<uint32_t> framed = sim.taskStream();
    if (type == 0)
        framed.erase(framed.begin()); // the task's first word
    ASSERT_GE(framed.size(), stream.size());
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), framed.begin())) << "unframed as sent";
    EXPECT_TRUE(std::all_of(framed.begin() + static_cast<long>(stream.size()), framed.end(),
                            [](uint32_t w) { return w == kFiller; }));

    EXPECT_EQ(0x1001u, sim.Outputs()) << "output 0 and output 12 set";
    EXPECT_EQ(7u, sim.CountProgress());
    SimCardScanner scanner{};
    sim.GetScanner(&scanner);
    EXPECT_EQ(c.x, scanner.x);
    EXPECT_EQ(c.y, scanner.y);
    // Two 2048-byte packs make eight 512-byte pages.
    EXPECT_EQ(8u, command(86).r2 & 0xFF) << "pages received since the task opened";
}

INSTANTIATE_TEST_SUITE_P(CheckTypes, PortalisPackTypes,
                         ::testing::Values(PackCase{0x46, 0x01001234, 0x01015678, 0x1234, 0x5678},
                                           PackCase{0x50, 0x01012345, 0x01454321, 0x12345, 0x54321},
                                           PackCase{0x60, 0x01012345, 0x01454321, 0x12345, 0x54321}));

struct CorruptCase {
    const char* name;
    int profile;
    uint32_t counter; // pack block counter the host framed with
    bool dropHeader;  // type 0 without the task's first word
};

class PortalisCorruptPacks : public PortalisTasks, public ::testing::WithParamInterface<CorruptCase>
{
};

TEST_P(PortalisCorruptPacks, FailedCheckAbortsTheTaskWithTheDataCheckError)
{
    const CorruptCase& c = GetParam();
    open(c.profile);
    openTask();
    // The task fits one pack. Only the counter and, for type 0, the first word differ from a good
    // framing.
    std::vector<uint8_t> packs = frame({timeWord(1), 0x20001001, kClose}, checkTypeOf(c.profile), c.counter);
    if (c.dropHeader) {
        // Cutting the first word and appending four zero bytes keeps the pack at 2048 bytes, so
        // the missing first word is the only fault.
        packs.erase(packs.begin(), packs.begin() + 4);
        packs.insert(packs.end(), 4, 0);
    }
    ASSERT_EQ(0, sendBlocks(packs));
    EXPECT_FALSE(cardBusy()) << "the card stopped the task on its own";
    const CardReply s = status();
    EXPECT_TRUE(s.r1 & (1u << 4)) << "data check error";
    EXPECT_EQ(0x6000u, s.r2 & 0xFFFF) << "Buffer Head Err";
    const SimCardTaskInfo info = sim.taskInfo(sim.CurrentTask());
    EXPECT_GE(info.blockErrors, 1u);
    // executed 0 and no outputs show that the failed check stopped the task before any word ran.
    EXPECT_EQ(0u, info.executed);
    EXPECT_EQ(0u, sim.Outputs());
}

INSTANTIATE_TEST_SUITE_P(Corrupt, PortalisCorruptPacks,
                         ::testing::Values(CorruptCase{"type0WithoutFirstWord", 0x46, 0, true},
                                           CorruptCase{"type1WrongCounter", 0x50, 1, false},
                                           CorruptCase{"type2WrongCrcSeed", 0x60, 3, false}),
                         [](const ::testing::TestParamInfo<CorruptCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PortalisTasks, CardSpaceAndPageCountersFollowWhatArrived)
{
    open();
    openTask();
    // 1400 words need three type-2 packs of 496 words, which is 6144 bytes or 12 pages. Before the
    // start, all of it stays in card memory.
    const std::vector<uint8_t> packs = frame(std::vector<uint32_t>(1400, kFiller), 2); // 3 packs
    ASSERT_EQ(0, sendBlocks(packs));
    CardReply space = command(89);
    EXPECT_EQ(12u * 512, space.r2 - space.r1) << "held until the task is started";
    EXPECT_EQ(12u, command(86).r2 & 0xFF);
    // Bit 0 of r1 flags a pack only partly received; three whole packs leave it clear.
    EXPECT_EQ(0u, command(86).r1 & 1);

    const std::vector<uint8_t> half = frame({0x20000000}, 2);
    // 512 bytes are a quarter of a pack: the page count rises to 13 and the partial flag is set.
    ASSERT_EQ(0, portalis().bufSend(half.data(), 512));
    EXPECT_EQ(1u, command(86).r1 & 1) << "a pack is only partly in";
    EXPECT_EQ(13u, command(86).r2 & 0xFF);

    sim.SetCardSpaceFill(32100);
    space = command(89);
    // With the fill set to 32100 pages, the span reads 32100 × 512 = 16435200 bytes, which fits
    // the 24 bits the mask keeps.
    EXPECT_EQ(32100u * 512, (space.r2 - space.r1) & 0xFFFFFF);
    sim.SetCardSpaceFill(-1);
    sim.SetPageCountOffset(-1);
    EXPECT_EQ(12u, command(86).r2 & 0xFF);
}

TEST_F(PortalisTasks, HostThatOverrunsTheDataMemoryIsCaughtOnce)
{
    open();
    // With decoding off and the task held, nothing drains the memory, so every byte sent stays
    // there.
    sim.SetDecoding(0);
    sim.HoldTask(1);
    openTask();
    start();
    const std::vector<uint8_t> pack(2048, 0);
    // 8192 packs of 2048 bytes are exactly 16 MiB.
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ(0, sendBlocks(pack));
    EXPECT_EQ(0, sim.ViolationCount()) << "16 MiB fit";
    // Two packs past the limit still leave a single violation record.
    ASSERT_EQ(0, sendBlocks(pack));
    ASSERT_EQ(0, sendBlocks(pack));
    const auto violations = sim.violations();
    ASSERT_EQ(1u, violations.size());
    EXPECT_EQ(SIMCARD_VIOLATION_MEMORY_OVERRUN, violations[0].kind);
}

TEST_F(PortalisTasks, DataBeyondTheThresholdStartsExecutionWithoutTheStartCommand)
{
    open();
    // The threshold is 4096 bytes. The 1002 words below fill three packs, 6144 bytes, which passes
    // it.
    sim.SetStartThreshold(4096);
    openTask();
    std::vector<uint32_t> stream{timeWord(1), 0x20001001};
    stream.insert(stream.end(), 1000, kFiller);
    ASSERT_EQ(0, sendBlocks(frame(stream, 2)));
    // No end of data was sent, so after executing the first words the task is still running.
    EXPECT_EQ(SIMCARD_TASK_RUNNING, sim.taskInfo(sim.CurrentTask()).state);
    EXPECT_EQ(1u, sim.Outputs());
    const CardReply space = command(89);
    EXPECT_EQ(space.r1, space.r2) << "executed data leaves the memory";
}

TEST_F(PortalisTasks, StopEndsTheTaskAndEmptiesTheDataMemory)
{
    open();
    // The hold keeps the started task busy, so the stop below meets a running task.
    sim.HoldTask(1);
    openTask();
    ASSERT_EQ(0, sendBlocks(frame({timeWord(1), 0x20001001, kClose}, 2)));
    start();
    EXPECT_TRUE(cardBusy());
    // Flag 0x4 on command 82 stops the task: it ends with report 0x0200 and its data leaves the
    // memory.
    command(82, 0, 0x4);
    EXPECT_FALSE(cardBusy());
    EXPECT_EQ(0x0200u, endReport());
    CardReply space = command(89);
    EXPECT_EQ(space.r1, space.r2);

    // A pack still in flight is counted and dropped.
    ASSERT_EQ(0, sendBlocks(frame({timeWord(1), 0x20001001}, 2, 16)));
    // Four pages of the first pack and four of this one: the page count runs from the task's
    // opening, not from the stop. Counter 16 follows the first pack's sixteen blocks.
    EXPECT_EQ(8u, command(86).r2 & 0xFF);
    EXPECT_EQ(0u, sim.Outputs());
    endOfData();
    // A later end of data leaves the stop report in place.
    EXPECT_EQ(0x0200u, endReport());
    EXPECT_EQ(1, sim.taskInfo(sim.CurrentTask()).stopped);
}

TEST_F(PortalisTasks, HeldTaskRunsOnlyOnceReleased)
{
    open();
    // Held, the task takes its data, is started and gets end of data, yet no word runs until
    // HoldTask(0).
    sim.HoldTask(1);
    run({timeWord(1), 0x20001001, kClose}, 2);
    EXPECT_TRUE(cardBusy());
    EXPECT_TRUE(sim.TaskRunning());
    EXPECT_EQ(0u, sim.Outputs());
    sim.HoldTask(0);
    EXPECT_FALSE(cardBusy());
    EXPECT_EQ(0x0100u, endReport());
    EXPECT_EQ(1u, sim.Outputs());
}

// Releasing only the held task keeps the hold for the next one: a host
// thread cannot slip a task through between a release and a new hold.
TEST_F(PortalisTasks, ReleasingTheHeldTaskKeepsTheNextOneHeld)
{
    open();
    sim.HoldTask(1);
    sim.ReleaseHeldTask();
    run({timeWord(1), 0x20001001, kClose}, 2);
    EXPECT_TRUE(cardBusy()) << "a release before the task does not carry over";
    sim.ReleaseHeldTask();
    EXPECT_FALSE(cardBusy());
    EXPECT_EQ(0x0100u, endReport());
    EXPECT_EQ(1u, sim.Outputs());

    // 0x20001000 clears output 0, so Outputs staying at 1 shows the second task is held too.
    run({timeWord(1), 0x20001000, kClose}, 2);
    EXPECT_TRUE(cardBusy());
    EXPECT_EQ(1u, sim.Outputs());
    sim.HoldTask(0);
    EXPECT_FALSE(cardBusy());
    EXPECT_EQ(0u, sim.Outputs());
}

TEST_F(PortalisTasks, PausedTaskWaitsForTheResume)
{
    open();
    openTask();
    ASSERT_EQ(0, sendBlocks(frame({timeWord(1), 0x20001001, kClose}, 2)));
    // Flag 0x1 pauses before the start, so the task stays busy after end of data until flag 0x2
    // resumes it.
    command(82, 0, 0x1);
    start();
    endOfData();
    EXPECT_TRUE(cardBusy());
    EXPECT_EQ(1, sim.taskInfo(sim.CurrentTask()).paused);
    command(82, 0, 0x2);
    EXPECT_FALSE(cardBusy());
    EXPECT_EQ(1u, sim.Outputs());
}

// Wait block of the host for inputs: compare lanes, limit, source, the wait.
std::vector<uint32_t> inputWait(uint32_t mask, uint32_t levels)
{
    // Mask and levels are split a byte per lane, lane k taking bits 8k to 8k+7. Mask 0x4 and
    // levels 0x4 give 0x55000404 for lane 0 and 0x55000000 for lanes 1 to 3.
    std::vector<uint32_t> words;
    for (uint32_t k = 0; k < 4; ++k) {
        words.push_back(0x52000000u | k);
        words.push_back(0x55000000u | ((mask >> (8 * k)) & 0xFF) << 8 | ((levels >> (8 * k)) & 0xFF));
    }
    words.push_back(0x56000000);
    words.push_back(0x58000100 | 1);
    words.push_back(0x51600020 | 1u << 16);
    return words;
}

TEST_F(PortalisTasks, BlockingInputWaitHoldsUntilTheInputArrives)
{
    open();
    // Waits block only with this switch on. Without it they are recorded and passed, as the next
    // test shows.
    sim.SetWaitsBlock(1);
    std::vector<uint32_t> stream{timeWord(1), 0x20001001, timeWord(1)};
    const std::vector<uint32_t> wait = inputWait(0x4, 0x4);
    stream.insert(stream.end(), wait.begin(), wait.end());
    stream.insert(stream.end(), {timeWord(1), 0x20001000, kClose});
    run(stream, 2);

    EXPECT_TRUE(cardBusy());
    EXPECT_EQ(1u, sim.Outputs()) << "words before the wait ran, the ones after it did not";
    const CardReply waiting = command(17);
    EXPECT_EQ(0x11u, waiting.r1) << "waiting, for inputs";
    EXPECT_EQ(0x00800000u, waiting.r2);
    const CardReply what = command(18);
    // Command 18 returns the wait's mask in r1 and its levels in r2, both 0x4 as framed.
    EXPECT_EQ(0x4u, what.r1);
    EXPECT_EQ(0x4u, what.r2);

    // Bit 2 of the new inputs meets the wait. The task then runs 0x20001000, which clears output
    // 0, and ends.
    sim.SetInputs(0x00800004);
    EXPECT_FALSE(cardBusy());
    EXPECT_EQ(0u, sim.Outputs());
    const auto waits = sim.waitEvents();
    ASSERT_EQ(1u, waits.size());
    EXPECT_EQ(1, waits[0].met);
    EXPECT_EQ(1u, waits[0].source);
}

TEST_F(PortalisTasks, WaitsPassWhenNotBlockingOrWhenReleased)
{
    open();
    std::vector<uint32_t> stream = inputWait(0x4, 0x4);
    stream.push_back(kClose);
    run(stream, 2);
    EXPECT_FALSE(cardBusy());
    ASSERT_EQ(1, sim.WaitEventCount());
    // Without blocking, the wait is recorded as not met and the task runs through.
    EXPECT_EQ(0, sim.waitEvents()[0].met);

    sim.SetWaitsBlock(1);
    run(stream, 2);
    EXPECT_TRUE(cardBusy());
    sim.HoldTask(0); // the release a test gives
    EXPECT_FALSE(cardBusy());
    // The second run adds one wait event to the first task's event.
    EXPECT_EQ(2, sim.WaitEventCount());
}

TEST_F(PortalisTasks, PacedTaskRunsInCardTime)
{
    open();
    // At pacing 1.0 the card follows time words in real time, so the 10000000 delay holds the task
    // for ten seconds.
    sim.SetPacing(1.0);
    run({timeWord(1), 0x20001001, timeWord(10000000), 0x20001000, kClose}, 2);
    EXPECT_TRUE(cardBusy()) << "ten seconds of card time are not over yet";
    // The output set before the long delay appears within the wait, which shows the task started.
    ASSERT_TRUE(SimCardControl::waitUntil([&] { return sim.Outputs() == 1; }, 5000));
    // Pacing 0 drops the rest of the delay, so the task finishes and output 0 is cleared.
    sim.SetPacing(0);
    EXPECT_FALSE(cardBusy());
    EXPECT_EQ(0u, sim.Outputs());
}

// A task's word record: once at its limit it says so, and it is read window
// by window, its words keeping their indexes.
TEST_F(PortalisTasks, AFullWordRecordSaysSoAndARestartedOneKeepsTheIndexesOfItsWords)
{
    open();
    // Each task's record keeps at most four words.
    sim.SetWordRecordLimit(4);
    openTask();
    const int task = sim.CurrentTask();
    // Reads up to eight recorded words from word index first; GetTaskWords returns how many it
    // filled.
    auto held = [&](int first) {
        SimCardWord out[8]{};
        std::vector<uint32_t> words;
        for (int i = 0; i < sim.GetTaskWords(task, out, first, 8); ++i)
            words.push_back(out[i].word);
        return words;
    };
    // The time word is not recorded, so three words are counted and held from index 0.
    ASSERT_EQ(0, sendBlocks(frame({timeWord(1), 0x62000001, 0x62000002, 0x62000003}, 2)));
    SimCardTaskInfo info = sim.taskInfo(task);
    EXPECT_EQ(3u, info.words);
    EXPECT_EQ(0u, info.recordFirst);
    EXPECT_EQ(3u, info.recordedWords);
    EXPECT_EQ(0, info.recordFull);

    // Words read are forgotten; the rest keep their indexes.
    EXPECT_EQ(2, sim.RestartTaskRecord(task, 2));
    // Restarting at 2 returned the new first index: 0x62000003 is still read at index 2, and
    // nothing is left at 0.
    EXPECT_EQ(std::vector<uint32_t>{0x62000003}, held(2));
    EXPECT_TRUE(held(0).empty());

    // Four more: the record holds four and drops the last, and says so.
    ASSERT_EQ(0, sendBlocks(frame({0x62000004, 0x62000005, 0x62000006, 0x62000007}, 2, 16)));
    // Index 2 plus four words fills the record with indexes 2 to 5. Word 6 is counted in words but
    // not kept. Counter 16 follows the first pack's blocks.
    info = sim.taskInfo(task);
    EXPECT_EQ(7u, info.words);
    EXPECT_EQ(2u, info.recordFirst);
    EXPECT_EQ(4u, info.recordedWords);
    EXPECT_EQ(1, info.recordFull);
    EXPECT_EQ((std::vector<uint32_t>{0x62000003, 0x62000004, 0x62000005, 0x62000006}), held(2));

    // A full record cannot go on without a gap: it starts empty at the next word.
    EXPECT_EQ(7, sim.RestartTaskRecord(task, 3));
    // Asked to restart at 3, the full record restarts at 7, the next word to arrive, and returns
    // that index.
    info = sim.taskInfo(task);
    EXPECT_EQ(7u, info.recordFirst);
    EXPECT_EQ(0u, info.recordedWords);
    EXPECT_EQ(0, info.recordFull);
    // Counter 32 follows the sixteen blocks of each of the two earlier packs.
    ASSERT_EQ(0, sendBlocks(frame({0x62000008}, 2, 32)));
    EXPECT_EQ(std::vector<uint32_t>{0x62000008}, held(7));
    // taskWords holds only the one word recorded since the restart.
    EXPECT_EQ(1u, sim.taskWords().size());

    // Forgotten records keep the indexes too.
    sim.ClearRecords();
    // ClearRecords moves the first index past word 7 to 8.
    info = sim.taskInfo(task);
    EXPECT_EQ(8u, info.recordFirst);
    EXPECT_EQ(0u, info.recordedWords);
    // An index with no task gives -1.
    EXPECT_EQ(-1, sim.RestartTaskRecord(task + 1, 0));
}

TEST_F(PortalisTasks, WithoutDecodingPacksAreOnlyCounted)
{
    open();
    // With decoding off, the one pack is counted but yields no words and no outputs, and the task
    // still ends with 0x0100.
    sim.SetDecoding(0);
    run({timeWord(1), 0x20001001, kClose}, 2);
    EXPECT_FALSE(cardBusy());
    EXPECT_EQ(0x0100u, endReport());
    const SimCardTaskInfo info = sim.taskInfo(sim.CurrentTask());
    EXPECT_EQ(1u, info.packs);
    EXPECT_EQ(0u, info.words);
    EXPECT_EQ(0u, sim.Outputs());
}

TEST_F(PortalisTasks, BlocksOutsideATaskOrABufferFillAreStray)
{
    open();
    // A block sent with no task open is kept as stray, byte for byte.
    const std::vector<uint8_t> block(512, 0x42);
    ASSERT_EQ(0, portalis().bufSend(block.data(), 512));
    EXPECT_EQ(1, sim.StrayBlockCount());
    uint8_t stray[512];
    ASSERT_EQ(0, sim.GetStrayBlock(0, stray));
    EXPECT_EQ(0x42, stray[100]);

    openTask();
    command(83, 2, 0x20000000); // a flash task closes the marking buffer
    // These 2048 bytes are not counted as stray. The 512 sent after them are, which brings the
    // count to 2, and none reach the marking task's pages.
    ASSERT_EQ(0, sendBlocks(std::vector<uint8_t>(2048, 0x42)));
    ASSERT_EQ(0, portalis().bufSend(block.data(), 512));
    EXPECT_EQ(2, sim.StrayBlockCount());
    EXPECT_EQ(0u, sim.taskInfo(sim.CurrentTask()).pagesReceived);
}

TEST_F(PortalisTasks, OffLineDocumentRunsFromFlashAndCanBeHeld)
{
    open();
    // With 0x103, the card reports offline document 3 and finishes with 0x0100 without any data
    // being sent.
    command(83, 1, 0x103);
    EXPECT_FALSE(cardBusy());
    SimCardTaskInfo info = sim.taskInfo(sim.CurrentTask());
    EXPECT_EQ(3, info.offLineDoc);
    EXPECT_EQ(0x0100u, info.endReport);

    sim.HoldTask(1);
    // The hold applies to offline documents as well.
    command(83, 1, 0x104);
    EXPECT_TRUE(cardBusy());
    sim.HoldTask(0);
    EXPECT_FALSE(cardBusy());
}

TEST_F(PortalisTasks, InjectedEndReportReplacesTheNaturalOne)
{
    open();
    // The injected 0x4200 is reported in place of the 0x0100 that a task which only closes would
    // give.
    sim.SetEndReport(0x4200);
    run({kClose}, 2);
    EXPECT_EQ(0x4200u, endReport());
}

TEST_F(PortalisTasks, ExecutedWordsDriveEncoderAxesAndTheLaserPort)
{
    open(0x60);
    // The encoder starts at 777, so the task's reset to 0 is visible.
    sim.SetEncoder(777);
    run({timeWord(1), 0x61000000, 0x40000000u | 1u << 26 | 0x800123, 0x84000002, 0x71000041,
         0x71000141, 0x71000041, 0x64000001, 0x04000003, kClose},
        2);
    EXPECT_EQ(0, sim.Encoder());
    SimCardAxis axis{};
    ASSERT_EQ(0, sim.GetAxis(2, &axis));
    EXPECT_EQ(0x800123u, axis.position);
    // The three strobe words differ only in bit 8, which rises and falls once while 0x41 stays in
    // the low byte, so one byte comes out.
    EXPECT_EQ("A", sim.laserBytes()) << "one byte per strobe edge";
    SimCardScanner scanner{};
    sim.GetScanner(&scanner);
    // The table-select word reaches the scanner unchanged.
    EXPECT_EQ(0x04000003u, scanner.tableSelect);
}

} // namespace
