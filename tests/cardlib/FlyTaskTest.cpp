// Buffered fly-marking and encoder commands in a marking task, read back
// from the words the simulated card decoded.

#include "CardTestSupport.h"

#include "calibration/DriveUnits.h"
#include "motion/CFlyEncode.h"
#include "services/SystemPara.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWaitWordMask = 0xFFF07FFF;
constexpr uint32_t kWaitWord = 0x51600020;
constexpr uint32_t kTaskMarker = 0x51200000;
constexpr int kFlyTaskFirst = 11;
constexpr int kFlyTaskLast = 13;
constexpr int kEndTask = 10;

// Formats eight upper-case hex digits with leading zeros, so 0x61000001 becomes "61000001". The
// 16-byte buffer holds those eight digits and the terminator.
std::string Hex(uint32_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", word);
    return text;
}

// The task's fly steps as tokens, from the first fly-step marker to the
// marker of the task's end: "task:N", encoder waits "enc:value", the fly and
// encoder words in hex, "flyend" for the marker after a fly switch, and
// direct scanner moves "go:park" (to the park position) or "go:other".
std::vector<std::string> FlyScript(const std::vector<SimCardWord>& words)
{
    const uint32_t parkX = REAL_mmPos2DriveOrgPos(g_Sys.MarkEnd_X) & kDriveMax;
    std::vector<std::string> out;
    // A 0x52 word selects the lane. A 0x55 word stores its low 16 bits in that lane. A wait's
    // value takes the low byte of each lane, lane 0 lowest, so lanes {0xE8, 0x03, 0, 0} give
    // "enc:1000".
    uint32_t lanes[4] = {};
    uint32_t lane = 0;
    // Lane selects and loads are tracked before the first fly task too, so a value loaded earlier
    // still counts. Waits and other words before the start add no token.
    bool started = false;
    for (const SimCardWord& w : words) {
        const uint32_t word = w.word;
        const uint32_t kind = word >> 24;
        if ((word & 0xFFFFFF00u) == kTaskMarker) {
            const int task = static_cast<int>(word & 0xFF);
            if (task >= kFlyTaskFirst && task <= kFlyTaskLast)
                started = true;
            // Only a task-10 marker seen after a fly task ends the scan. A task 10 before any fly
            // task is skipped like any other marker.
            if (started && task == kEndTask)
                break;
            if (started)
                out.push_back("task:" + std::to_string(task));
        } else if (kind == 0x52) {
            lane = word & 3;
        } else if (kind == 0x55) {
            lanes[lane] = word & 0xFFFF;
        } else if ((word & kWaitWordMask) == kWaitWord && ((word >> 16) & 0xF) == 3) {
            uint32_t value = 0;
            for (uint32_t k = 0; k < 4; ++k)
                value |= (lanes[k] & 0xFF) << (8 * k);
            if (started)
                out.push_back("enc:" + std::to_string(value));
        } else if (!started) {
            continue;
        } else if (kind == 0x61 || kind == 0x64 || kind == 0x65) {
            out.push_back(Hex(word));
        } else if (word == 0x51638040) {
            out.push_back("flyend");
        } else if ((word & 0xFFE00000u) == 0x01200000u) {
            out.push_back((word & kDriveMax) == parkX ? "go:park" : "go:other");
        }
    }
    return out;
}

// Tokens are joined by single spaces with none at either end. An empty list gives "".
std::string Joined(const std::vector<std::string>& tokens)
{
    std::string out;
    for (const std::string& t : tokens)
        out += (out.empty() ? "" : " ") + t;
    return out;
}

class FlyTask : public CardFixture
{
protected:
    // Opens with the given fly settings and runs one task around steps.
    std::string Run(const std::function<void()>& steps)
    {
        // The card is opened before MarkStart, and the steps run between MarkStart and MarkEnd.
        // The current task must then read finished with no block errors before its words are
        // turned into a script.
        OpenAndLoad();
        EXPECT_EQ(TQ_MarkStart(0, 0, 0), 0);
        steps();
        EXPECT_EQ(TQ_MarkEnd(0), 0);
        const SimCardTaskInfo info = Sim().taskInfo(Sim().CurrentTask());
        EXPECT_EQ(info.state, SIMCARD_TASK_FINISHED);
        EXPECT_EQ(info.blockErrors, 0u);
        return Joined(FlyScript(Sim().taskWords()));
    }
};

} // namespace

TEST_F(FlyTask, StepsBecomeCardWords)
{
    // Converting 0x80000000u to int sets only the top bit. Adding it to a count, as in 1000 +
    // bit31, marks a wait on a counter that runs down.
    const int bit31 = static_cast<int>(0x80000000u);
    struct Row {
        const char* name;
        int range;
        int offHome;
        std::function<void()> steps;
        const char* script;
    };
    // The rows expect a pre-wait five counts ahead of each wait, reduced by the range: 1000 up
    // gives 995, down gives 1005, 3 wraps to 999998. 1500000 loses one range of 1000000 to give
    // 500000, and 1003 with range 1000 gives 3.
    const std::vector<Row> rows = {
        {"wait counting up", 1000000, 1, [] { EXPECT_EQ(TQ_MarkEncWait(1000), 0); }, "task:13 enc:995 enc:1000"},
        {"wait counting down", 1000000, 1, [&] { EXPECT_EQ(TQ_MarkEncWait(1000 + bit31), 0); },
         "task:13 enc:1005 enc:1000"},
        {"pre-wait below zero wraps up", 1000000, 1, [] { TQ_MarkEncWait(3); }, "task:13 enc:999998 enc:3"},
        {"one range is taken off once", 1000000, 1, [] { TQ_MarkEncWait(1500000); },
         "task:13 enc:499995 enc:500000"},
        {"small range", 1000, 1, [] { TQ_MarkEncWait(1003); }, "task:13 enc:998 enc:3"},
        {"reset and a far mark position", 1000000, 1,
         [] {
             EXPECT_EQ(TQ_MarkEncReset(), 0);
             // The expected script shows waits 200000 counts apart before the final wait. That
             // final wait is at 0, which is 1,000,000 reduced by the range.
             EXPECT_EQ(TQ_MarkFlyMarkPosAbs(0.0), 0); // 200 mm from the measuring point: 1,000,000 counts
         },
         "task:12 61000000 task:13 enc:200000 enc:400000 enc:600000 enc:0"},
        {"a near mark position needs no intermediate wait", 1000000, 1,
         [] {
             TQ_MarkEncReset();
             // -130 mm lies 70 mm from the measuring point. At 5000 counts per mm that is 350000
             // counts, near enough for a single wait.
             TQ_MarkFlyMarkPosAbs(-130.0);
         },
         "task:12 61000000 task:13 enc:350000"},
        {"an empty position leaves the last wait out", 1000000, 1,
         [] {
             TQ_MarkEncReset();
             // The same intermediate waits are expected as for a mark position, but without the
             // final wait at the position.
             EXPECT_EQ(TQ_MarkFlyEmptyPosAbs(0.0), 0);
         },
         "task:12 61000000 task:13 enc:200000 enc:400000 enc:600000"},
        {"the same position twice", 1000000, 1,
         [] {
             TQ_MarkEncReset();
             TQ_MarkFlyMarkPosAbs(-130.0);
             // Repeating a position is not refused as decreasing; it queues a second task 13 with
             // the same wait.
             TQ_MarkFlyMarkPosAbs(-130.0);
         },
         "task:12 61000000 task:13 enc:350000 task:13 enc:350000"},
        {"measuring distance replaced", 1000000, 1,
         [] {
             TQ_MarkEncReset();
             // The new 10 mm measuring distance gives 10 × 5000 = 50000 counts for position 0. The
             // call itself adds a task 13 with no wait.
             EXPECT_EQ(TQ_MarkEncMeasDis(10.0), 0);
             TQ_MarkFlyMarkPosAbs(0.0);
         },
         "task:12 61000000 task:13 task:13 enc:50000"},
        {"fly on at an encoder distance, twice", 1000000, 1,
         [] {
             EXPECT_EQ(TQ_MarkFlyOnEnc(2000, 1, 1, 1), 0);
             EXPECT_EQ(TQ_MarkFlyOnEnc(2000, 1, 1, 1), 0);
             EXPECT_EQ(TQ_MarkFlySwitch(0), 0);
         },
         "task:13 61000000 61000001 enc:2000 64000001 flyend "
         "task:13 64000000 flyend go:park 61000001 enc:2000 64000001 flyend "
         "task:11 64000000 flyend go:park"},
        {"encoder distance without the fly switch", 1000000, 1, [] { TQ_MarkFlyOnEnc(2000, 1, 0, 1); },
         "task:13 61000000 61000001 enc:2000"},
        {"fly off without a jump", 1000000, 2, [] { TQ_MarkFlySwitch(0); }, "task:11 64000000 flyend"},
        {"fly off jumps to the last position", 1000000, 0,
         [] {
             // With nFlyOffHome 0, switching fly off moves to this last buffered position rather
             // than the park position. The expected script therefore ends in "go:other".
             const DOT3 away{5.0, 5.0, 0.0};
             TQ_MarkBufScanPos(&away, 0);
             TQ_MarkFlySwitch(0);
         },
         "task:11 64000000 flyend go:other"},
        {"fly on never jumps; the task end switches it off", 1000000, 1, [] { TQ_MarkFlySwitch(1); },
         "task:11 64000001 flyend"},
        {"encoder buffer switch", 1000000, 1,
         [] {
             // Each switch becomes its own task 12 with one 0x65 word. The expected low bit is the
             // opposite of the argument.
             EXPECT_EQ(TQ_MarkEncBufSwitch(1), 0);
             EXPECT_EQ(TQ_MarkEncBufSwitch(0), 0);
         },
         "task:12 65000000 task:12 65000001"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshCard();
        // Both keys are set on a fresh card before Run opens it, so each row starts from its own
        // range and nFlyOffHome.
        Env().SetKey("FLY", "nEncRange", row.range);
        Env().SetKey("FLY", "nFlyOffHome", row.offHome);
        EXPECT_EQ(Run(row.steps), row.script);
        // The streamed message is only evaluated when the check fails, that is when Texts() is
        // non-empty, so front() always has an element.
        EXPECT_TRUE(Messages::Texts().empty()) << Messages::Texts().front();
    }
}

TEST_F(FlyTask, FlyLeftOnIsSwitchedOffAtTheEnd)
{
    OpenAndLoad();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    ASSERT_EQ(TQ_MarkFlySwitch(1), 0);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    std::vector<uint32_t> fly;
    // Only 0x64 words are kept. A fly switched on and left on is expected to be followed by a
    // switch-off word from MarkEnd.
    for (const SimCardWord& w : Sim().taskWords())
        if ((w.word >> 24) == 0x64)
            fly.push_back(w.word);
    EXPECT_EQ(fly, (std::vector<uint32_t>{0x64000001, 0x64000000}));
}

TEST_F(FlyTask, EncoderResetReachesTheCounter)
{
    OpenAndLoad();
    // The encoder is preset to 4321 so that a reset to 0 is visible both on the simulated counter
    // and through TQ_GetEncPos.
    Sim().SetEncoder(4321);
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    ASSERT_EQ(TQ_MarkEncReset(), 0);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    EXPECT_EQ(Sim().Encoder(), 0);
    int position = -1;
    ASSERT_EQ(TQ_GetEncPos(&position), 0);
    EXPECT_EQ(position, 0);
}

TEST_F(FlyTask, EncoderWaitHoldsTheTaskUntilTheCounterArrives)
{
    OpenAndLoad();
    // With waits blocking, the task stops at the encoder wait. Flush sends the buffered words, and
    // the poll waits up to 5 s for the task to reach that wait.
    Sim().SetWaitsBlock(1);
    Sim().SetEncoder(0);
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    ASSERT_EQ(TQ_MarkEncWait(1000), 0);
    ASSERT_EQ(TQ_MarkBufIO(8, 8, 0, 0), 0);
    ASSERT_EQ(TQ_MarkFlush(), 0);
    ASSERT_TRUE(SimCardControl::waitUntil([&] { return Sim().taskInfo(Sim().CurrentTask()).blockedAtWait == 1; },
                                          5000));
    EXPECT_EQ(Sim().Outputs() & 8u, 0u) << "the output waits behind the encoder";
    // Raising the counter to the awaited 1000 releases the wait, so MarkEnd can finish and output
    // bit 8 is then set.
    Sim().SetEncoder(1000);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    EXPECT_EQ(Sim().Outputs() & 8u, 8u);
    const auto waits = Sim().waitEvents();
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.back().source, 3u);
    EXPECT_EQ(waits.back().value, 1000u);
    EXPECT_EQ(waits.back().mask, 0xFFFFFFu);
}

TEST_F(FlyTask, DecreasingPositionIsRefusedAndReported)
{
    const std::string script = Run([] {
        TQ_MarkEncReset();
        TQ_MarkFlyMarkPosAbs(-130.0);
        // -150 lies below the previous -130, so it is refused with the message, which is expected
        // twice, and no wait is queued. The call still returns 0.
        EXPECT_EQ(TQ_MarkFlyMarkPosAbs(-150.0), 0) << "the task goes on";
    });
    EXPECT_EQ(script, "task:12 61000000 task:13 enc:350000 task:13");
    EXPECT_EQ(Messages::Texts(), (std::vector<std::string>{"飞行位置非递增", "飞行位置非递增"}));
}

TEST_F(FlyTask, TinyOrUnconfiguredRangeNeverLoops)
{
    // Position 10 mm lies 210 mm from the measuring point, which is 1,050,000 counts. A positive
    // range reduces it (1050000 % 4 = 0), while 0 or a negative range leaves it whole. Each case
    // must return instead of looping over intermediate waits.
    for (int range : {4, 0, -1000}) {
        SCOPED_TRACE(range);
        FreshCard();
        Env().SetKey("FLY", "nEncRange", range);
        const std::string script = Run([] {
            TQ_MarkEncReset();
            TQ_MarkFlyMarkPosAbs(10.0);
        });
        EXPECT_EQ(script, "task:12 61000000 task:13 enc:" +
                              std::to_string(range > 0 ? 1050000 % range : 1050000));
    }
}

TEST_F(FlyTask, UnusablePositionQueuesNothing)
{
    const std::string script = Run([] {
        TQ_MarkEncReset();
        // A NaN and an out-of-range position each leave a task 13 with no wait and one message.
        // The later -130 still gets its 350000 wait.
        EXPECT_EQ(TQ_MarkFlyMarkPosAbs(std::nan("")), 0);
        EXPECT_EQ(TQ_MarkFlyEmptyPosAbs(1e300), 0);
        TQ_MarkFlyMarkPosAbs(-130.0);
    });
    EXPECT_EQ(script, "task:12 61000000 task:13 task:13 task:13 enc:350000") << "the model stays usable";
    EXPECT_EQ(Messages::Texts().size(), 2u);
}

TEST_F(FlyTask, RefusedOutsideATask)
{
    OpenAndLoad();
    g_FlyEncode.ResetRunState();
    // Setting a marker value shows whether the refused reset touched the scheduled pulse count.
    g_FlyEncode.dbFlyPosPulse = 77.0;
    EXPECT_EQ(TQ_MarkFlySwitch(1), 16);
    EXPECT_EQ(TQ_MarkEncReset(), 16);
    EXPECT_EQ(g_FlyEncode.dbFlyPosPulse, 77.0) << "a refused reset changes nothing";
    EXPECT_TRUE(Messages::Contains("mark not start..."));
    TQ_CloseCard();
    // Refusals return 16 outside a task while the card is open, and 1 once it is closed.
    EXPECT_EQ(TQ_MarkFlyOnEnc(10, 1, 1, 1), 1);
    EXPECT_EQ(TQ_MarkEncWait(10), 1);
}

TEST_F(FlyTask, FarPositionIsALongJobThatAStopEnds)
{
    // Range 5: one count between intermediate waits, so a far position
    // means waits without number, made until a stop.
    Env().SetKey("FLY", "nEncRange", 5);
    OpenAndLoad();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    ASSERT_EQ(TQ_MarkEncReset(), 0);
    // The pulse count is read under g_mutexFlyEncode because it is scheduled on this thread while
    // the stopper thread reads it.
    const auto scheduled = [] {
        std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
        return g_FlyEncode.dbFlyPosPulse;
    };
    // The stopper waits up to 10 s for more than 5000 scheduled pulses, then stops the mark. That
    // stop lets TQ_MarkFlyEmptyPosAbs return before reaching 1e9.
    std::thread stopper([&] {
        SimCardControl::waitUntil([&] { return scheduled() > 5000.0; }, 10000);
        TQ_Mark_Stop(0);
    });
    TQ_MarkFlyEmptyPosAbs(1e9);
    stopper.join();
    EXPECT_GT(scheduled(), 5000.0);
    EXPECT_LT(scheduled(), 1e9) << "the stop ended the scheduling";
    EXPECT_EQ(TQ_MarkEnd(0), 0);
    EXPECT_EQ(Sim().taskInfo(Sim().CurrentTask()).stopped, 1);
}
