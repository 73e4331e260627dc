// The output, delay and input steps on the recording card: what they queue
// into the card list, what they do at once, and how they wait.
#include "StepsTestSupport.h"

#include "IOOutputSet.h"
#include "MarkToolDelay.h"
#include "MarkToolInput.h"
#include "MarkToolOutput.h"

#include <QTest>

namespace {
// Every test starts inside a run. The output inversion is a process-wide singleton setting, so
// TearDown clears it before the next test.
class IoStepTest : public StepFixture
{
protected:
    void SetUp() override
    {
        StepFixture::SetUp();
        BeginRun();
    }
    void TearDown() override
    {
        IOOutputSet::Instance()->SetOutputInv(false);
        StepFixture::TearDown();
    }

    // A pause of the run from another thread, after afterMs, for lengthMs.
    std::thread PauseLater(int afterMs, int lengthMs)
    {
        // The thread changes the card's status while the main thread is inside Mark. The caller
        // must join it.
        return std::thread([this, afterMs, lengthMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
            card.SetMarkStaus(MarkStatus_Pause);
            std::this_thread::sleep_for(std::chrono::milliseconds(lengthMs));
            card.SetMarkStaus(MarkStatus_Marking);
        });
    }

    // These helpers set the public fields a step reads when marked. Waiting passes its time-out
    // through SetTimeOut, which applies the step's own handling of the value.
    static MarkToolOutput Output(unsigned int mask, unsigned int value, bool buffered)
    {
        MarkToolOutput output;
        output.m_OutputMask = mask;
        output.m_OutputValue = value;
        output.m_BufOutput = buffered;
        return output;
    }
    static MarkToolDelay Delay(int ms, bool buffered)
    {
        MarkToolDelay delay;
        delay.m_DelayMs = ms;
        delay.m_BufDelay = buffered;
        return delay;
    }
    static MarkToolInput Waiting(unsigned int mask, unsigned int value, int timeoutMs)
    {
        MarkToolInput input;
        input.m_InputMask = mask;
        input.m_InputValue = value;
        input.SetTimeOut(timeoutMs);
        return input;
    }

    // Upper bounds of waits leave room for a loaded machine; the lower
    // bounds are what the steps promise.
    static const int kSlack = 400;
};
}

TEST_F(IoStepTest, OutputsAreQueuedOrWrittenAtOnceBetweenTwoLists)
{
    MarkToolOutput buffered = Output(5, 1, true);
    EXPECT_EQ(Outcome(Mark(buffered)), "0,0,0");
    // A queued output becomes one list command with mask and value. Nothing is executed or written
    // to the outputs.
    EXPECT_EQ(card.Calls(), QStringList({"AddBufOutputSub(5,1,0,0)"}));

    card.SetOutputWord(0x6);
    card.ClearCalls();
    // With word 0x6, mask 5 and value 1 give (0x6 & ~5) | (1 & 5) = 0x2 | 0x1 = 0x3. StartMark(1)
    // runs the list built so far, the outputs are set, and InitList(0,1) opens the next list.
    MarkToolOutput immediate = Output(5, 1, false);
    EXPECT_EQ(Outcome(Mark(immediate)), "0,0,0");
    EXPECT_EQ(card.Calls(), QStringList({"StartMark(1)", "SetOutputSub(0x5,0x1)", "InitList(0,1)"}));
    // Output 0 on, output 2 off, output 1 as it was.
    EXPECT_EQ(card.OutputWord(), 0x3u);

    // Nothing to change still executes the list so far and opens a new one,
    // also when the run was stopped meanwhile.
    card.ClearCalls();
    card.SetMarkStaus(MarkStatus_Stop);
    // A mask of 0 selects no outputs, so the value 0xFF changes nothing. The word stays 0x3.
    MarkToolOutput nothing = Output(0, 0xFF, false);
    EXPECT_EQ(Outcome(Mark(nothing)), "0,0,0");
    EXPECT_EQ(card.Calls(), QStringList({"StartMark(1)", "SetOutputSub(0x0,0xff)", "InitList(0,1)"}));
    EXPECT_EQ(card.OutputWord(), 0x3u);

    // A step that does not take part does nothing.
    card.ClearCalls();
    // A step with work turned off makes no card calls and still reports the plain outcome.
    immediate.SetWork(false);
    EXPECT_EQ(Outcome(Mark(immediate)), "0,0,0");
    EXPECT_TRUE(card.Calls().isEmpty());
}

TEST_F(IoStepTest, InvertedOutputsDriveOppositeLevelsInTheTwoForms)
{
    // Inversion is shared process-wide, so it is reset in TearDown.
    IOOutputSet::Instance()->SetOutputInv(true);
    MarkToolOutput immediate = Output(5, 1, false);
    MarkToolOutput buffered = Output(5, 1, true);
    Mark(immediate);
    Mark(buffered);
    // At once the levels are inverted on the way; queued they go as edited.
    EXPECT_EQ(card.Calls(), QStringList({"StartMark(1)", "SetOutputSub(0x5,0xfffffffe)", "InitList(0,1)",
                                         "AddBufOutputSub(5,1,0,0)"}));
    // The immediate value 1 goes out as ~1. Under mask 5, output 0 gets 0 and output 2 gets 1, so
    // the masked word is 4.
    EXPECT_EQ(card.OutputWord() & 5u, 4u);
}

TEST_F(IoStepTest, BufferedDelaysAreQueuedInMicrosecondsThatAddUp)
{
    struct Row {
        int ms;
        QStringList calls;
    };
    // Milliseconds become microseconds (ms × 1000). Each command carries at most 4294967000, the
    // largest whole-millisecond amount that fits in 32 bits. For example, 10000000 ms is 10^10 µs
    // = 2 × 4294967000 + 1410066000. A negative delay queues nothing, and zero still queues one
    // command.
    const Row rows[] = {
        {100, {"AddBufDelaySub(100000)"}},
        {0, {"AddBufDelaySub(0)"}},
        {4294967, {"AddBufDelaySub(4294967000)"}},
        {4294968, {"AddBufDelaySub(4294967000)", "AddBufDelaySub(1000)"}},
        {10000000, {"AddBufDelaySub(4294967000)", "AddBufDelaySub(4294967000)", "AddBufDelaySub(1410066000)"}},
        {-5, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ms);
        card.ClearCalls();
        MarkToolDelay delay = Delay(row.ms, true);
        EXPECT_EQ(Outcome(Mark(delay)), "0,0,0");
        EXPECT_EQ(card.Calls(), row.calls);
    }
}

TEST_F(IoStepTest, AnImmediateDelayWaitsOneSliceMoreThanItHolds)
{
    struct Row {
        int ms;
        int waitsMs;
    };
    // The hold is followed by one more 50 ms slice: 100 waits 150, 0 waits 50 and 49 waits 99. The
    // list is run before the wait and a new one opened after it.
    for (const Row& row : {Row{100, 150}, Row{0, 50}, Row{49, 99}}) {
        SCOPED_TRACE(row.ms);
        BeginRun();
        MarkToolDelay delay = Delay(row.ms, false);
        MarkToolResult result;
        const qint64 took = TimeOf([&] { result = Mark(delay); });
        EXPECT_EQ(Outcome(result), "0,0,0");
        EXPECT_GE(took, row.waitsMs);
        EXPECT_LT(took, row.waitsMs + kSlack);
        EXPECT_EQ(card.Calls(), QStringList({"StartMark(1)", "InitList(0,1)"}));
    }
}

TEST_F(IoStepTest, APauseLengthensAnImmediateDelayAndAStopEndsIt)
{
    MarkToolDelay delay = Delay(100, false);
    std::thread pause = PauseLater(20, 300);
    // The pause starts 20 ms in and lasts 300 ms. The bound 150 + 300 means paused time does not
    // count toward the hold.
    const qint64 paused = TimeOf([&] { EXPECT_EQ(Outcome(Mark(delay)), "0,0,0"); });
    pause.join();
    EXPECT_GE(paused, 150 + 300);

    BeginRun();
    MarkToolDelay longDelay = Delay(10000, false);
    // The stop comes 100 ms into a 10 s hold. The step must return within about one slice, with a
    // time-out style outcome and no new list.
    std::thread stop = StopLater(100);
    MarkToolResult result;
    const qint64 stopped = TimeOf([&] { result = Mark(longDelay); });
    stop.join();
    EXPECT_EQ(Outcome(result), "1,1,0");
    EXPECT_LT(stopped, 100 + 50 + kSlack);
    // The list stays closed: the run ends.
    EXPECT_EQ(card.Calls(), QStringList({"StartMark(1)", "StopMark"}));
}

TEST_F(IoStepTest, CheckInputLooksAtTheMaskedInputsOnly)
{
    struct Row {
        unsigned int mask, value, inputs;
        bool holds;
    };
    // A row holds when (inputs & mask) == (value & mask). For example, mask 5, value 1 and inputs
    // 0x3 give 1 == 1. Value bits outside the mask, as in {1,3}, are ignored, and mask 0 always
    // holds.
    const Row rows[] = {
        {0, 0xFFFFFFFF, 0x1234, true},  {5, 1, 0x1, true},          {5, 1, 0x5, false},
        {5, 1, 0x3, true},              {1, 3, 0x1, true},          {0x80000000, 0x80000000, 0x80000000, true},
        {0x80000000, 0, 0x80000000, false}, {0xFFFFFFFF, 0, 0, true},
    };
    for (const Row& row : rows) {
        MarkToolInput input = Waiting(row.mask, row.value, 0);
        EXPECT_EQ(input.CheckInput(row.inputs), row.holds) << row.mask << " " << row.value << " " << row.inputs;
    }
}

TEST_F(IoStepTest, AFailedTestActsByItsFailureChoice)
{
    // The table needs the inputs to read 0x2.
    ASSERT_TRUE(InputsSeen(0x2));
    struct Row {
        unsigned int value;
        int failType;
        const char* outcome;
    };
    // Mask 2 with value 0 fails against inputs 0x2. Failure choice 0 gives "1,0,3" and choice 1
    // gives "1,1,3", the 3 matching m_CursorIdx. Value 2 holds and gives the plain outcome.
    for (const Row& row : {Row{0, 0, "1,0,3"}, Row{0, 1, "1,1,3"}, Row{2, 0, "0,0,0"}}) {
        BeginRun();
        MarkToolInput input = Waiting(2, row.value, 1000);
        input.m_WorkType = 1;
        input.m_FailType = row.failType;
        input.m_CursorIdx = 3;
        EXPECT_EQ(Outcome(Mark(input)), row.outcome);
        EXPECT_EQ(card.Calls(), QStringList({"StartMark(1)", "InitList(0,1)"}));
    }
}

TEST_F(IoStepTest, AnImmediateWaitEndsOnTheInputsItsTimeOutOrAStop)
{
    ASSERT_TRUE(InputsSeen(0));
    // Inputs read 0, so mask 1 with value 1 never holds. The 100 ms time-out ends after at least
    // 150 ms, one slice more than it holds.
    MarkToolInput never = Waiting(1, 1, 100);
    MarkToolResult result;
    qint64 took = TimeOf([&] { result = Mark(never); });
    EXPECT_EQ(Outcome(result), "1,1,0");
    EXPECT_GE(took, 150);
    EXPECT_LT(took, 150 + kSlack);
    EXPECT_EQ(card.Calls(), QStringList({"StartMark(1)", "InitList(0,1)"}));

    // Inputs that come while it waits end the wait within a slice.
    BeginRun();
    MarkToolInput later = Waiting(1, 1, 10000);
    std::thread raise([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Raising input 0 after 100 ms must end the 10 s wait well inside the slack.
        card.SetInputWord(1);
    });
    took = TimeOf([&] { result = Mark(later); });
    raise.join();
    EXPECT_EQ(Outcome(result), "0,0,0");
    EXPECT_LT(took, 100 + kSlack);

    // A stop ends it quietly and leaves the list closed.
    ASSERT_TRUE(InputsSeen(0));
    BeginRun();
    // m_WaitForever is set with a zero time-out. Only the stop ends this wait, and it leaves the
    // plain outcome and no new list.
    MarkToolInput unlimited = Waiting(1, 1, 0);
    unlimited.m_WaitForever = true;
    std::thread stop = StopLater(100);
    result = Mark(unlimited);
    stop.join();
    EXPECT_EQ(Outcome(result), "0,0,0");
    EXPECT_EQ(card.Calls(), QStringList({"StartMark(1)", "StopMark"}));
}

TEST_F(IoStepTest, ShortAndNegativeTimeOutsLookOnceOrNotAtAll)
{
    struct Row {
        int timeoutMs;
        unsigned int mask;  // 0 always holds
        const char* outcome;
        int minMs;
    };
    // Mask 0 always holds and mask 1 never does with inputs 0. The pairs therefore show whether
    // any look happened and how long the step waited.
    const Row rows[] = {
        {0, 1, "1,1,0", 50},     // one look, one slice, then the time-out
        {-1, 0, "0,0,0", 0},     // -49 to -1: one look
        {-49, 1, "1,1,0", 50},
        {-50, 0, "1,1,0", 0},    // -50 and below: no look at all
        {1020, 0, "0,0,0", 0},
    };
    ASSERT_TRUE(InputsSeen(0));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.timeoutMs);
        BeginRun();
        MarkToolInput input = Waiting(row.mask, 1, row.timeoutMs);
        MarkToolResult result;
        const qint64 took = TimeOf([&] { result = Mark(input); });
        EXPECT_EQ(Outcome(result), row.outcome);
        EXPECT_GE(took, row.minMs);
        EXPECT_LT(took, row.minMs + kSlack);
    }
}

TEST_F(IoStepTest, BufferedWaitsAreLeftToTheCard)
{
    struct Row {
        const char* what;
        int bufType;
        int rising;
        int timeoutMs;
        bool unlimited;
        const char* call;
    };
    // A level wait puts mask and value in the first two arguments. An edge wait moves them to the
    // third and fourth, with value 1 for rising and 2 for falling. The time-out is capped at
    // 16777215 (24 bits), a negative one is sent as 1, and waiting forever sends 0.
    const Row rows[] = {
        {"level", 0, 1, 100, false, "TQ_MarkInputWait(5,1,0,0,100)"},
        {"rising edge", 1, 1, 100, false, "TQ_MarkInputWait(0,0,5,1,100)"},
        {"falling edge", 1, 2, 100, false, "TQ_MarkInputWait(0,0,5,2,100)"},
        {"no limit", 0, 0, 0, false, "TQ_MarkInputWait(5,1,0,0,0)"},
        {"without limit", 0, 0, 700, true, "TQ_MarkInputWait(5,1,0,0,0)"},
        {"beyond 24 bits", 0, 0, 20000000, false, "TQ_MarkInputWait(5,1,0,0,16777215)"},
        {"negative", 0, 0, -3, false, "TQ_MarkInputWait(5,1,0,0,1)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The plugin call log is separate from card.Calls, so it is cleared for each row.
        PluginCardCalls::Reset();
        BeginRun();
        MarkToolInput input = Waiting(5, 1, row.timeoutMs);
        input.m_BufInput = true;
        input.m_BufType = row.bufType;
        input.m_Reserved[1] = row.rising;
        input.m_WaitForever = row.unlimited;
        input.m_WorkType = 1;
        EXPECT_EQ(Outcome(Mark(input)), "0,0,0");
        EXPECT_EQ(PluginCardCalls::Calls(), QStringList({row.call}));
        // A buffered wait neither runs the list nor opens a new one.
        EXPECT_TRUE(card.Calls().isEmpty());
        if (row.unlimited) {
            // Waiting forever also clears the stored time-out, and the step's record shows 0 in
            // field 9.
            EXPECT_EQ(input.TimeOut(), 0);
            EXPECT_EQ(RecordBody(input).value(9), "0");
        }
    }
}
