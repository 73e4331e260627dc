// Parts of the marking engine on their own, without a card: pack framing,
// the merge and the relative time words, the layer records, the word
// builders and the step geometry.

#include "EngineUnitFixture.h"
#include "engine/AutoLockMarkFunction.h"
#include "engine/BufferedIO.h"
#include "engine/CFifoData.h"
#include "engine/CLineStorage.h"
#include "engine/ClaserFun.h"
#include "engine/CMarkData2Fifo.h"
#include "engine/CardSpace.h"
#include "engine/ImmediateIO.h"
#include "engine/LayerTables.h"
#include "engine/LineSteps.h"
#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "peripherals/LaserSerial.h"
#include "services/MessageTable.h"
#include "services/MyException.h"
#include "services/SystemPara.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t Word(const uint8_t* bytes, int index)
{
    uint32_t w = 0;
    std::memcpy(&w, bytes + 4 * index, 4);
    return w;
}

uint16_t Crc(const uint8_t* data, size_t length, uint16_t init)
{
    uint16_t crc = init;
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> out(words.size() * 4);
    std::memcpy(out.data(), words.data(), out.size());
    return out;
}

} // namespace

TEST_F(EngineUnit, MergeTakesTheHigherStreamFirstOnEqualTimes)
{
    // Every stream has an event at 5, and the power stream has one at 7.
    Stream(kStreamScan).push_back({5, 0x01000001});
    Stream(kStreamLaser).push_back({5, 0x16000001});
    Stream(kStreamOther).push_back({5, 0x20001001});
    Stream(kStreamLaserOut).push_back({5, 0x21400400});
    Stream(kStreamPower).push_back({7, 0x29000001});
    // The time word before the first event carries its time plus one: 5 gives 6 here, and 1 gives
    // 2 in the next test. Later time words carry the difference to the previous time (7 − 5 = 2).
    // The four words at 5 share one time word and come out laser-out, other, laser, scan.
    const std::vector<uint32_t> words = MergeAll();
    const std::vector<uint32_t> expected = {0x57000006, 0x21400400, 0x20001001, 0x16000001, 0x01000001,
                                            0x57000002, 0x29000001};
    EXPECT_EQ(words, expected) << "no time word between simultaneous events";
}

TEST_F(EngineUnit, LongGapsBecomeFillersBeforeTheTimeWord)
{
    // The gap of 20000000 exceeds nMaxEventGap, which the fixture sets to 0x700000 = 7340032.
    Stream(kStreamOther).push_back({1, 0x20001001});
    Stream(kStreamOther).push_back({20000001, 0x20001000});
    const std::vector<uint32_t> words = MergeAll();
    // Fillers every 0.8 * 7340032 us until at most 7340032 remain.
    const int64_t step = static_cast<int64_t>(0.8 * 0x700000);
    std::vector<uint32_t> expected = {0x57000002, 0x20001001};
    int64_t t = 1;
    // Traced: the step is 5872025 (0.8 × 7340032 = 5872025.6, cut down). t goes 1, 5872026,
    // 11744051, 17616076, so three filler pairs go in and the last time word carries 20000001 −
    // 17616076 = 2383925.
    while (20000001 - t > 0x700000) {
        t = static_cast<int64_t>(t + 0.8 * 0x700000);
        expected.push_back(0x57000000 | static_cast<uint32_t>(step));
        expected.push_back(0x50000000);
    }
    expected.push_back(0x57000000 | static_cast<uint32_t>(20000001 - t));
    expected.push_back(0x20001000);
    EXPECT_EQ(words, expected);
}

TEST_F(EngineUnit, MergeWaitsForTwiceTheKeepWindow)
{
    Stream(kStreamOther).push_back({100, 0x20001001});
    Stream(kStreamOther).push_back({1000000, 0x20001000});
    // The newest event is at 1000000, below twice 600000 = 1200000, so nothing is merged yet.
    g_markData2Fifo.PopOldEventToBuf(600000);
    EXPECT_TRUE(g_markData2Fifo.Merged().empty()) << "less than twice the window of new time";
    Stream(kStreamOther).push_back({1300000, 0x20002002});
    // Now 1300000 is the newest time. The event at 100 lies more than 600000 behind it and moves;
    // 1000000 lies only 300000 behind and stays, so two events remain in the stream.
    g_markData2Fifo.PopOldEventToBuf(600000);
    ASSERT_EQ(g_markData2Fifo.Merged().size(), 1u) << "only what lies a window behind the mark time";
    EXPECT_EQ(g_markData2Fifo.Merged()[0].time, 100);
    EXPECT_EQ(Stream(kStreamOther).size(), 2u);
}

TEST_F(EngineUnit, ConversionKeepsItsLastEventsUntilTheEnd)
{
    // Events at 1 to 150 are one tick apart, so each needs its own time word.
    for (int i = 0; i < 150; ++i)
        Stream(kStreamOther).push_back({i + 1, 0x20001001});
    g_markData2Fifo.PopOldEventToBuf(0);
    // Keeping the last 100 of only 150 events converts nothing, as the message says.
    g_markData2Fifo.AbsTimeToRelateTime2(100);
    EXPECT_EQ(g_markData2Fifo.Words().size(), 0u) << "150 events are fewer than twice the 100 kept";
    // With nothing kept, all 150 events convert, each as a time word plus its event: 300 words.
    g_markData2Fifo.AbsTimeToRelateTime2(0);
    EXPECT_EQ(g_markData2Fifo.Words().size(), 300u);
}

TEST_F(EngineUnit, NestedLevelIsPlacedAfterItsParent)
{
    PushMarkData(5000, 0, 0x20001001); // the parent's other words end at 5000
    // TempStart opens a nested level whose times start from 0. TempEnd places them one tick after
    // the parent's mark time, so 0 and 10 become 5001 and 5011, and the parent's mark time moves
    // to the last of them.
    TempStart();
    CurrentLevel().m_streams[kStreamScan].push_back({0, 0x01000005});
    CurrentLevel().m_streams[kStreamScan].push_back({10, 0x01000006});
    TempEnd();
    const MarkVec& scan = Stream(kStreamScan);
    ASSERT_EQ(scan.size(), 2u);
    EXPECT_EQ(scan[0].time, 5001);
    EXPECT_EQ(scan[1].time, 5011);
    EXPECT_EQ(GetMarkTime(), 5011) << "the parent's mark time follows";
}

TEST_F(EngineUnit, StreamAppendRules)
{
    PushMarkData(3, 0, 0x20001001);
    EXPECT_EQ(Stream(kStreamOther).size(), 1u) << "no filler without a time after";
    // A delay of 0 still appends a filler, at the current mark time 3.
    PushMarkDelay(0);
    EXPECT_EQ(Stream(kStreamOther).back().time, 3);
    EXPECT_EQ(Stream(kStreamOther).back().word, kFillerWord);
    // An empty vector leaves the mark time alone. The next vector's times are relative to the mark
    // time, so its last word at 4 moves the mark time from 3 to 7.
    PushMarkVec({});
    EXPECT_EQ(GetMarkTime(), 3);
    PushMarkVec({{1, 0x20002002}, {4, 0x20002000}});
    EXPECT_EQ(GetMarkTime(), 7);
}

TEST_F(EngineUnit, SecondNestedLevelIsAMarkingError)
{
    // A second TempStart inside the first level throws, writes the text checked below into
    // g_szError and halts marking.
    TempStart();
    try {
        TempStart();
        FAIL() << "no error";
    } catch (const MyException&) {
    }
    EXPECT_STREQ(g_szError, "ERROR:  nfloor == 2!!! ");
    EXPECT_TRUE(MarkHalted());
}

TEST_F(EngineUnit, LevelsOutsideAMarkingCallAreRefused)
{
    // Destroying the guard ends the marking call, so opening a level throws code 26 with its show
    // flag set.
    m_guard.reset();
    try {
        TempStart();
        FAIL() << "no error";
    } catch (const MyException& e) {
        EXPECT_EQ(e.m_nCode, 26);
        EXPECT_TRUE(e.m_bShow);
    }
}

TEST_F(EngineUnit, MarkingErrorTextIsCutOnACharacterBoundary)
{
    std::string text;
    // Each character here takes three bytes in UTF-8, so the loop stops at 402 bytes, more than
    // the error buffer holds.
    while (text.size() < 400)
        text += "数据";
    try {
        SetMarkErrorAndThrow(2, text);
    } catch (const MyException&) {
    }
    // The stored text must be a prefix of the input, shorter than kMarkErrorSize, and cut between
    // characters, so its length is a multiple of three bytes.
    const size_t length = std::strlen(g_szError);
    EXPECT_LT(length, kMarkErrorSize);
    EXPECT_EQ(length % 3, 0u) << "whole three-byte characters only";
    EXPECT_EQ(text.compare(0, length, g_szError), 0);
}

// One framing case: the check type and the number of payload words a 2048-byte pack carries under
// it.
struct PackCase {
    int checkType;
    int payloadWords;
};

class EnginePackFrame : public EngineUnit, public ::testing::WithParamInterface<PackCase>
{
};

TEST_P(EnginePackFrame, FramesTheBlocksAndPadsTheLastPack)
{
    // Type 0 carries 512 bare words. Type 1 has four 512-byte blocks, each a header word and 127
    // payload words (508 in all). Type 2 has sixteen 128-byte blocks, each 31 payload words and a
    // check word (496 in all).
    const PackCase c = GetParam();
    CMarkData2Fifo packer;
    packer.Reset(c.checkType);
    std::vector<uint32_t> data(10);
    for (uint32_t i = 0; i < 10; ++i)
        data[i] = 0x20000000 + i;
    const std::vector<uint8_t> bytes = Bytes(data);
    int length = static_cast<int>(bytes.size());
    uint8_t pack[2048];
    // length goes in and comes back out: here all 40 bytes of the ten words are taken, and an
    // unknown type sets it to 0.
    ASSERT_TRUE(packer.GetOnePack(bytes.data(), length, pack));
    EXPECT_EQ(length, 40);

    std::vector<uint32_t> payload;
    if (c.checkType == 0) {
        for (int i = 0; i < 512; ++i)
            payload.push_back(Word(pack, i));
    } else if (c.checkType == 1) {
        for (int b = 0; b < 4; ++b) {
            // The header carries the block counter from bit 16 up.
            EXPECT_EQ(Word(pack + 512 * b, 0), (static_cast<uint32_t>(b) << 16) | 0x5110A55A);
            for (int i = 1; i < 128; ++i)
                payload.push_back(Word(pack + 512 * b, i));
        }
    } else {
        for (int b = 0; b < 16; ++b) {
            // The last word of each block holds 0x5A000000 with the CRC of the block's first 124
            // bytes, seeded with the block index.
            EXPECT_EQ(Word(pack + 128 * b, 31), 0x5A000000u | Crc(pack + 128 * b, 124, static_cast<uint16_t>(b)));
            for (int i = 0; i < 31; ++i)
                payload.push_back(Word(pack + 128 * b, i));
        }
    }
    ASSERT_EQ(static_cast<int>(payload.size()), c.payloadWords);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), payload.begin()));
    // Padding follows the ten data words. Counted from the pack's end, the last word and every
    // twentieth one before it is 0x57000001, and the rest are 0x50000000. For type 0 that puts
    // 0x57000001 at 511, 491 and so on down to 11.
    for (int i = 10; i < c.payloadWords; ++i) {
        const int fromEnd = c.payloadWords - 1 - i;
        EXPECT_EQ(payload[static_cast<size_t>(i)], fromEnd % 20 == 0 ? 0x57000001u : 0x50000000u) << i;
    }
    // The counter counts the blocks framed so far: none for type 0, one per block otherwise.
    EXPECT_EQ(packer.BlockCounter(), c.checkType == 0 ? 0u : (c.checkType == 1 ? 4u : 16u));
}

INSTANTIATE_TEST_SUITE_P(CheckTypes, EnginePackFrame,
                         ::testing::Values(PackCase{0, 512}, PackCase{1, 508}, PackCase{2, 496}));

TEST_F(EngineUnit, TypeOneHeadersCountModuloSixteen)
{
    CMarkData2Fifo packer;
    packer.Reset(1);
    std::vector<uint8_t> bytes(2048 * 4, 0);
    uint8_t pack[2048];
    for (int p = 0; p < 3; ++p) {
        // 2032 bytes are 508 words, exactly the payload of one type-1 pack. Each call therefore
        // frames four blocks, and the counter reaches 12 after three calls.
        int length = 2032;
        packer.GetOnePack(bytes.data(), length, pack);
    }
    EXPECT_EQ(packer.BlockCounter(), 12u);
    int length = 2032;
    packer.GetOnePack(bytes.data(), length, pack);
    // The fifth pack's blocks are numbered 16 to 19, yet its first two headers read 0 and 1, so
    // the header keeps the counter modulo 16.
    packer.GetOnePack(bytes.data(), length, pack); // counter 16..19 wraps to 0..3 in the header
    EXPECT_EQ(Word(pack, 0), 0x5110A55Au);
    EXPECT_EQ(Word(pack + 512, 0), 0x5111A55Au);
}

TEST_F(EngineUnit, UnknownCheckTypeFramesNothing)
{
    CMarkData2Fifo packer;
    // Check type 3 has no framing: GetOnePack returns false and takes no bytes.
    packer.Reset(3);
    const std::vector<uint8_t> bytes(64, 0);
    int length = 64;
    uint8_t pack[2048];
    EXPECT_FALSE(packer.GetOnePack(bytes.data(), length, pack));
    EXPECT_EQ(length, 0);
}

TEST_F(EngineUnit, CheckTypeZeroTasksStartWithTheMarker)
{
    // Under check type 0 the merged words begin with 0x5110A55A, ahead of the first time word.
    g_markData2Fifo.Reset(0);
    Stream(kStreamOther).push_back({1, 0x20001001});
    const std::vector<uint32_t> words = MergeAll();
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0], 0x5110A55Au);
    EXPECT_EQ(words[1], 0x57000002u);
}

TEST_F(EngineUnit, FullRingWithoutATransferIsEmptiedNotWaitedOn)
{
    g_fifo.ResetForTask();
    uint8_t pack[2048] = {};
    // Size() − 1 writes fill the ring. No transfer drains it in this setup, so the next write
    // returns 5 and empties the ring down to one pack instead of waiting.
    for (int i = 0; i < g_fifo.Ring().Size() - 1; ++i)
        EXPECT_EQ(g_fifo.WriteFifo(pack), 0);
    EXPECT_EQ(g_fifo.WriteFifo(pack), 5);
    EXPECT_EQ(g_fifo.Ring().Count(), 1);
}

TEST_F(EngineUnit, LineRampListsEndAtTheirMarkers)
{
    const auto list = [](std::vector<double> xs) {
        // Each row is {0, x, row index}; rows past the given xs get x = −1.
        std::vector<LinePowerRampingPoint> points(20);
        for (size_t i = 0; i < 20; ++i)
            points[i] = {0, i < xs.size() ? xs[i] : -1.0, static_cast<double>(i)};
        return points;
    };
    // The points are packed: read x by value.
    const auto x = [](const RampList& points, size_t i) { return double{points[i].x}; };
    RampList in, out;
    // −2 opens the ramp-in list, −3 opens the ramp-out list, and −1 closes either: 1 and 2 go in,
    // 3 goes out.
    ReadLineRampLists(list({-2, 1, 2, -1, -3, 3, -1}).data(), in, out);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(x(in, 1), 2.0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(x(out, 0), 3.0);

    // Nine ramp-in rows and the ramp-out marker at entry 10, as the host writes it.
    ReadLineRampLists(list({-2, 1, 1, 1, 1, 1, 1, 1, 1, 1, -3, 4, -1}).data(), in, out);
    EXPECT_EQ(in.size(), 9u);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(x(out, 0), 4.0);

    std::vector<LinePowerRampingPoint> lastOnly = list({});
    lastOnly[19].x = -2.0;
    // A −2 in the last row has no rows after it, so both lists stay empty.
    ReadLineRampLists(lastOnly.data(), in, out);
    EXPECT_TRUE(in.empty());
    EXPECT_TRUE(out.empty());

    RampList dots;
    // The dot list reads up to the −1, so 7 is ignored and two points remain.
    ReadDotRampList(list({0.5, 0.25, -1, 7}).data(), dots);
    EXPECT_EQ(dots.size(), 2u);
}

TEST_F(EngineUnit, PulseTimingFromFrequencyAndDuty)
{
    uint32_t period = 0, high = 0, low = 0;
    // 2400 ticks for 20 kHz is 48 ticks per microsecond, and 50 % duty splits them 1200 and 1200.
    PulseTiming(20.0, 50.0, period, high, low);
    EXPECT_EQ(period, 2400u);
    EXPECT_EQ(high, 1200u);
    EXPECT_EQ(low, 1200u);
    // 0.0001 kHz would need 480000000 ticks, so the period is clamped to the 24-bit maximum and
    // the high time is 25 % of that.
    PulseTiming(0.0001, 25.0, period, high, low);
    EXPECT_EQ(period, 0xFFFFFFu);
    EXPECT_EQ(high, static_cast<uint32_t>(std::round(16777215 * 0.25)));
    // Zero frequency gives a fixed period of 1000 ticks, all of it high.
    PulseTiming(0.0, 50.0, period, high, low);
    EXPECT_EQ(period, 1000u);
    EXPECT_EQ(high, 1000u);
    EXPECT_EQ(low, 0u);
}

TEST_F(EngineUnit, TooManyLayerRecordsChangeNothing)
{
    // 257 records is one more than accepted. The call returns 5 and writes none of them, so layer
    // 0 keeps its speed.
    std::vector<uint8_t> records(kLayerRecordSize * 257, 0);
    const double before = m_Lay[0].dbMarkSpeed;
    EXPECT_EQ(SetMarkPara(records.data(), 257), 5);
    EXPECT_EQ(m_Lay[0].dbMarkSpeed, before);
    // Index 256 is refused the same way.
    EXPECT_EQ(SetMarkParaDotPowWave(256, g_LasP[0][0], nullptr, 0), 5);
}

TEST_F(EngineUnit, OutputWords)
{
    // Output 31 given as a number and as bit 31 of a mask gives the same word.
    EXPECT_EQ(BufferOutNoValue(31, 1), 0x22200200u);
    EXPECT_EQ(BufferOutMaskValue(1u << 31, 1u << 31), 0x22200200u);
    EXPECT_EQ(BufferOutNoValue(12, 0), 0x21001000u);
    EXPECT_EQ(BufferOutNoValue(0, 1), 0x20001001u);
    EXPECT_EQ(BufferOutNoValue(43, 1), 0x23800800u);
    // Output 44 has no word of its own, so the builder returns the filler.
    EXPECT_EQ(BufferOutNoValue(44, 1), kFillerWord) << "no output there: nothing is touched";
    // With a zero mask, the value 5 lands in the low bits of 0x23000000.
    EXPECT_EQ(BufferOutMaskValue(0, 5), 0x23000005u);
}

TEST_F(EngineUnit, CompareAndConditionBlocks)
{
    // The compare block pairs each 0x52 word, counting 0 to 3, with a 0x55 word: the second
    // argument comes first, then the first, then two zeros. The condition block's 0x53 words carry
    // its numbers two per word: 1 and 2 as 0x0102, 3 and 4 as 0x0304.
    MarkBufCompare(0x0000FF01, 0x00000101, 1, 7);
    JudgeCondition(3, 1, 2, 3, 4);
    const MarkVec& other = Stream(kStreamOther);
    std::vector<uint32_t> words;
    for (const MarkUnit& u : other)
        words.push_back(u.word);
    const std::vector<uint32_t> expected = {
        0x52000000, 0x55000101, 0x52000001, 0x5500FF01, 0x52000002, 0x55000000, 0x52000003, 0x55000000,
        0x58000001, 0x51B0000F,
        0x52000000, 0x53000102, 0x52000001, 0x53000304, 0x52000003, 0x51700000};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(other[9].time, 3);
    EXPECT_EQ(other[15].time, 5) << "the condition ends one step after its words";
    // The catch block for start 10 ends in a filler at 13.
    const MarkVec catchBlock = MarkBufCatchData(10, 1, 1, 1);
    EXPECT_EQ(catchBlock.back().word, kFillerWord);
    EXPECT_EQ(catchBlock.back().time, 13);
}

TEST_F(EngineUnit, SerialBitsAndPulses)
{
    MarkVec out;
    const uint8_t byte = 0xA0;
    // 0xA0 goes out most significant bit first (1, 0, 1, then zeros), one word per bit every 10
    // from 100. A final low word comes at 100 + 8 × 10 = 180, nine words in all.
    CreateSerialIO(out, 100, 10, 1, 5, 0, &byte);
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out[0].word, BufferOutNoValue(5, 1));
    EXPECT_EQ(out[1].word, BufferOutNoValue(5, 0));
    EXPECT_EQ(out[2].word, BufferOutNoValue(5, 1));
    EXPECT_EQ(out[8].time, 180);
    EXPECT_EQ(out[8].word, BufferOutNoValue(5, 0));
    MarkVec pulses;
    // Without data it makes two pulses of period 15. The second and fourth words, 15 apart, fall
    // at 7 and 22, which is 15 / 2 rounded down into each period.
    CreateSerialIO(pulses, 0, 15, 2, 3, 0);
    ASSERT_EQ(pulses.size(), 4u);
    EXPECT_EQ(pulses[1].time, 7);
    EXPECT_EQ(pulses[3].time, 22);
}

TEST_F(EngineUnit, JumpAndCornerDelays)
{
    SScanDelay delay;
    delay.nJumpDelay = 500;
    delay.nMinJumpDelay = 100;
    delay.nJumpLength = 10;
    delay.nCornerDelay = 200;
    // Below nJumpLength the delay grows from the minimum: 100 + (500 − 100) × 5 / 10 = 300. At 12,
    // past 10, the delay is the full 500.
    EXPECT_EQ(GetVarJumpDelay(5.0, delay), 300);
    EXPECT_EQ(GetVarJumpDelay(12.0, delay), 500);
    delay.nJumpLength = 0;
    // With nJumpLength 0, every jump gets the full delay.
    EXPECT_EQ(GetVarJumpDelay(0.5, delay), 500);
    // The corner delay scales with the angle at nCornerDelay per right angle: 0 straight on, 200
    // at a right angle and 400 at a reversal.
    EXPECT_EQ(GetLineCornerDelay(0.0, delay), 0);
    EXPECT_EQ(GetLineCornerDelay(M_PI / 2, delay), 200);
    EXPECT_EQ(GetLineCornerDelay(M_PI, delay), 400);
}

TEST_F(EngineUnit, Geometry)
{
    const double a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {1, 1}, d[2] = {0, 0};
    // The angle is the turn at the middle point: a quarter turn for (0,0)→(1,0)→(1,1), π for going
    // back, and 0 when the first segment has no length.
    EXPECT_NEAR(CalculateVectorAngle(a, b, c), M_PI / 2, 1e-12);
    EXPECT_NEAR(CalculateVectorAngle(a, b, d), M_PI, 1e-12);
    EXPECT_EQ(CalculateVectorAngle(a, a, c), 0.0);
    double out[2];
    // The pre-run point lies 0.5 beyond b, on the side away from a.
    GetPreRunPos(b, a, out, 0.5);
    EXPECT_DOUBLE_EQ(out[0], 1.5);
    const double near[2] = {1.0005, 0.0};
    // Points 0.0005 apart count as near.
    EXPECT_TRUE(NearPoint(b, near));
    double cx = 0, cy = 0;
    // Turning (1,0) into (0,1) by 90 degrees puts the centre at the origin; a turn of 0 has no
    // finite centre.
    GetRotateCent(1, 0, 0, 1, 90.0, cx, cy);
    EXPECT_NEAR(cx, 0.0, 1e-9);
    EXPECT_NEAR(cy, 0.0, 1e-9);
    GetRotateCent(1, 0, 1, 0, 0.0, cx, cy);
    EXPECT_FALSE(std::isfinite(cx) && std::isfinite(cy)) << "no finite centre for no rotation";
}

TEST_F(EngineUnit, CardSpacePages)
{
    // A page is 0x200 bytes (0x1000 gives 8 pages), and the count wraps past 0xFFFFFF: 0xFFFF00 to
    // 0x100 is 0x200, one page.
    EXPECT_EQ(SCardSpace::PagesBetween(0xFFFF00, 0x000100), 1u);
    EXPECT_EQ(SCardSpace::PagesBetween(0, 0x1000), 8u);
}

TEST_F(EngineUnit, ScannerStateCondensed)
{
    EXPECT_EQ(CondensedScanState(1u << 16), 3u);
    EXPECT_EQ(CondensedScanState(3u << 22), 2u | 3u << 6);
    // Nothing set: the inverted fields read as all ones.
    EXPECT_EQ(CondensedScanState(0), 2u | 3u << 4 | 0x3Fu << 9);
}

TEST_F(EngineUnit, NumbersOfTheSerialLaser)
{
    // The check covers the given count of characters, and one letter among them fails it.
    EXPECT_TRUE(isAllNum("32768", 5));
    EXPECT_TRUE(isAllNum("", 0));
    EXPECT_FALSE(isAllNum("12a", 3));
}

TEST_F(EngineUnit, ManualSwitchLeavesTheLaserOnUntilSwitchedOff)
{
    // One laser and one power output with the new box calibration. The counts go back to 0 at the
    // end, and only EXPECT checks come before that, so the reset always runs.
    g_Sys.nLaserCount = g_Sys.nPowerCount = 1;
    g_Sys.bNewBoxCali = 1;
    const DOT3 here{0.0, 0.0, 0.0};
    // The manual switch opens the gate and sets both flags, leaving the laser lit.
    LaserSwitch(&here, 0, 0);
    EXPECT_TRUE(g_bContinueLineForHead);
    EXPECT_TRUE(g_bLaserOpenedManual);
    const int64_t settled = GetMarkTime();
    LaserSwitchOff();
    EXPECT_FALSE(g_bContinueLineForHead);
    EXPECT_FALSE(g_bLaserOpenedManual);
    const MarkVec& laser = Stream(kStreamLaser);
    int on = 0, off = 0;
    int64_t offTime = 0;
    // The laser stream must hold exactly one on word and one off word, with the off word no
    // earlier than the mark time reached after switching on.
    for (const MarkUnit& u : laser) {
        on += u.word == 0x16000001;
        if (u.word == 0x16000000) {
            ++off;
            offTime = u.time;
        }
    }
    EXPECT_EQ(on, 1);
    EXPECT_EQ(off, 1);
    EXPECT_GE(offTime, settled) << "the switch-off comes after the settling time of the switch-on";
    g_Sys.nLaserCount = g_Sys.nPowerCount = 0;
}

TEST(LaserDelays, SignedDelaysSplitIntoWholeMicrosecondsAndFineTicks)
{
    struct Row {
        int zoom;
        int32_t raw; // in 1/zoom µs, as the layer record carries it
        int whole;
        int fine;
    };
    const Row rows[] = {
        {1, 100, 100, 0},  {1, -200, -200, 0}, {3, 100, 33, 16}, {3, -200, -67, 16},
        {3, -3, -1, 0},    {4, 2, 0, 24},      {60, 59, 0, 45},  {3, 0, 0, 0},
    };
    // This test has no fixture, so it saves the global zoom and puts it back after the rows; only
    // EXPECT checks run in between.
    const int savedZoom = g_Sys.nLaserDelayZoom;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "zoom " << row.zoom << " raw " << row.raw);
        g_Sys.nLaserDelayZoom = row.zoom;
        TQ1000LayLaser layer{};
        // Negative delays travel as their two's-complement bits, and UpdateDelay reads them as
        // signed.
        layer.nLaserOnDelay = static_cast<uint32_t>(row.raw);
        layer.nLaserOffDelay = static_cast<uint32_t>(row.raw);
        ClaserFun laser;
        laser.UpdateDelay(layer);
        // The whole part rounds down: 100 / 3 is 33 with 1/3 µs left, and −200 / 3 is −67 with the
        // same 1/3 µs left, so both give 16 fine ticks. −3 / 3 divides exactly and leaves none.
        EXPECT_EQ(laser.m_nOnDelay, row.whole);
        EXPECT_EQ(laser.m_nOffDelay, row.whole);
        EXPECT_EQ(laser.m_nFineOn, row.fine);
        EXPECT_EQ(laser.m_nFineOff, row.fine);
    }
    g_Sys.nLaserDelayZoom = savedZoom;
}
