// The finish-signal handshake after a work run, for each way of clearing it,
// and the process gas around it.
#include "EndsignalResetThread.h"
#include "IOOutputSet.h"
#include "MarkTool.h"
#include "MarkingTestSupport.h"
#include "ModalAnswers.h"
#include "ScriptedTool.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The output bit driven as the finish signal, and the input bit on which its reply is expected.
const int kOutput = 5;
const int kReply = 2;

// The card call that sets kOutput to level, in the text the fake card records.
QString Output(int level)
{
    return QStringLiteral("SetOutputSubBit(%1,%2)").arg(kOutput).arg(level);
}

class FinishSignalTest : public MarkingFixture
{
protected:
    void SetUp() override
    {
        MarkingFixture::SetUp();
        doc = std::make_unique<MarkShapeContainer>();
        // One record with a scripted tool, so each Run marks a single object.
        doc->AddMarkTool(new MarkTool(new ScriptedTool(0)));
    }
    // Active high on output 5, a reply expected high on input 2 within 100 ms.
    static void Finish(int clearType, int timeMs = 20, bool enable = true, int output = kOutput)
    {
        // timeMs is the delay that the timed clear types (0 and 3) wait before resetting.
        IOOutputSet::Instance()->SetEndSignal(enable, output, 1, clearType, timeMs, kReply, 1, 100, false);
    }
    // The card calls behind the executed list.
    QStringList AfterList() const
    {
        const QStringList calls = RunCalls();
        // If "StartMark(1)" is missing, indexOf gives -1 and the whole list is returned.
        return calls.mid(calls.indexOf("StartMark(1)") + 1);
    }

    std::unique_ptr<MarkShapeContainer> doc;
};

struct ClearCase {
    const char* name;
    int clearType;
    bool reply;
    // Expected card calls after "StartMark(1)", in order.
    QStringList after;   // behind the executed list
    // Number of message boxes the run must raise.
    int boxes;
};

class ClearTypes : public FinishSignalTest, public ::testing::WithParamInterface<ClearCase>
{
};

TEST_P(ClearTypes, TheFinishOutputIsDrivenThenClearedAsConfigured)
{
    const ClearCase c = GetParam();
    Finish(c.clearType);
    // Only the reply case shows input 2 high. Otherwise the 100 ms wait expires, and clear type 2
    // then raises the box.
    ASSERT_TRUE(InputsSeen(c.reply ? 1u << kReply : 0u));
    ModalAnswers answers;
    // The reset waits until the operator has closed the box.
    answers.AnswerBoxesWith([this](const MessageBoxRequest&) {
        // While the box is open the output is still at level 1, so the reset comes only after it
        // is answered.
        EXPECT_EQ(card.Calls().last(), Output(1));
        return 0;
    });

    EXPECT_TRUE(Run(*doc));
    // Clear type 3 resets in the background, after the document has gone.
    doc.reset();
    ASSERT_TRUE(EndsignalResetThread::WaitLast(5000));

    // Every work run starts from the inactive level.
    EXPECT_EQ(RunCalls().first(), Output(0));
    EXPECT_EQ(AfterList(), c.after);
    ASSERT_EQ(answers.AskedBoxes().size(), c.boxes);
    if (c.boxes) {
        const MessageBoxRequest box = answers.AskedBoxes().first().request;
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.title, QString::fromUtf8("警告"));
        EXPECT_EQ(box.text, QString::fromUtf8("完成信号等待对方响应超时,请检查\n点确认后,完成信号会自动复位"));
    }
}

// Clear type 1 leaves the output high after the run; only the reset at the start of the next run
// lowers it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ClearTypes,
    ::testing::Values(ClearCase{"AfterTimeInTheRun", 0, false, {Output(1), Output(0)}, 0},
                      ClearCase{"AtTheNextRun", 1, false, {Output(1)}, 0},
                      ClearCase{"AfterTimeInTheBackground", 3, false, {Output(1), Output(0)}, 0},
                      ClearCase{"OnTheReply", 2, true, {Output(1), Output(0)}, 0},
                      ClearCase{"AfterTheTimeOutBox", 2, false, {Output(1), Output(0)}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FinishSignalTest, ASecondSignalIsNotCutShortByThePreviousReset)
{
    Finish(3, 300);
    EXPECT_TRUE(Run(*doc));
    EXPECT_TRUE(Run(*doc));
    ASSERT_TRUE(EndsignalResetThread::WaitLast(5000));

    // Two runs, each resetting at its start, signalling and resetting later;
    // the first reset has happened before the second signal.
    const QStringList calls = card.Calls().filter("SetOutputSubBit");
    // Six calls: each of two runs gives a start reset, a signal and a delayed reset.
    EXPECT_EQ(calls.size(), 6);
    // The tail after the last level 1 is a single reset. This holds even though each reset comes
    // 300 ms after its signal.
    EXPECT_EQ(calls.mid(calls.lastIndexOf(Output(1))), QStringList({Output(1), Output(0)}));
}

TEST_F(FinishSignalTest, NoSignalWhenDisabledOrOnOutputZero)
{
    for (int output : {kOutput, 0}) {
        SCOPED_TRACE(output);
        // The first pass disables output 5 and the second enables output 0. Neither drives any
        // output, not even the reset at the start.
        Finish(0, 0, output != kOutput, output);
        // Calls from the previous pass are dropped so each pass is judged alone.
        card.ClearCalls();
        EXPECT_TRUE(Run(*doc));
        EXPECT_TRUE(RunCalls().filter("SetOutputSubBit").isEmpty());
    }
}

struct EndCase {
    const char* name;
    bool byStop;          // a stop request, or an object ending the run
    // Value given to m_bStopTrigerHasEnd for the run.
    bool stopHasEnd;
    // Whether a lone level 1 must follow the executed list.
    bool signalled;
};

class RunEnds : public FinishSignalTest, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(RunEnds, ARunEndedEarlySignalsOnlyWhenConfigured)
{
    const EndCase c = GetParam();
    // Clear type 1 leaves the signal high, so an early end that signals shows as a single level 1.
    Finish(1);
    IOOutputSet::Instance()->m_bStopTrigerHasEnd = c.stopHasEnd;
    auto* tool = static_cast<ScriptedTool*>((*doc)[0]->GetTool());
    // A stop is raised from another thread while the object marks. Otherwise the object itself
    // returns EndRun.
    if (c.byStop)
        tool->onMark = [this](int) { StopFromAnotherThread(); };
    else
        tool->results.enqueue(ScriptedTool::Result(MarkToolResult::EndRun, 0, "end"));

    // A run ended early reports false.
    EXPECT_FALSE(Run(*doc));

    EXPECT_EQ(AfterList(), c.signalled ? QStringList{Output(1)} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Ends, RunEnds,
                         ::testing::Values(EndCase{"StopSignals", true, true, true},
                                           EndCase{"StopIsSilent", true, false, false},
                                           EndCase{"ObjectSignals", false, true, true},
                                           EndCase{"ObjectIsSilent", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FinishSignalTest, TheGasStillOnAfterTheRunIsSwitchedOff)
{
    // Bit 3 is set on the card, and the run starts only after the card reports it high.
    SetGas(3, 0);
    card.SetOutputWord(1u << 3);
    ASSERT_TRUE(QTest::qWaitFor([this] { return card.GetOutputBit(3); }, 5000));

    EXPECT_TRUE(Run(*doc));

    // The only call after the list turns bit 3 off.
    EXPECT_EQ(AfterList(), QStringList{"SetOutputSubBit(3,0)"});
}

TEST_F(FinishSignalTest, WaitingForTheReplyEndsWhenTheInputArrivesOrTheCardStops)
{
    // While the card reports marking, the wait is true once input 2 is at the level. It is false
    // when the time runs out, and false for a negative time.
    card.SetMarkStaus(MarkStatus_Marking);
    ASSERT_TRUE(InputsSeen(1u << kReply));
    EXPECT_TRUE(MarkShapeContainer::WaitFinishInput(kReply, 1, 100));
    EXPECT_FALSE(MarkShapeContainer::WaitFinishInput(kReply, 0, 60));
    EXPECT_FALSE(MarkShapeContainer::WaitFinishInput(kReply, 0, -100));

    // Once the card is stopped, the wait ends true even though input 2 is not at level 0 and the
    // time is long.
    card.SetMarkStaus(MarkStatus_Stop);
    EXPECT_TRUE(MarkShapeContainer::WaitFinishInput(kReply, 0, 100000));
}

} // namespace
