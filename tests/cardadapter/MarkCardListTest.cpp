/*
 * Drives the mark card adapter's list lifecycle, queueing calls, output writes and status queries
 * against a fake card library whose recorded calls and canned answers the tests set and read.
 * InitList opens a list by sending TQ_Enter_MarkEnv and TQ_MarkStart once; vectors, dots, delays
 * and outputs are queued; StartMark sends TQ_MarkEnd and TQ_Lever_MarkEnv and closes the list.
 * Tests also read the daily log to check which notes are written, including on a closed card.
 * Threaded tests check that concurrent opens start a single task and that stop, pause and resume
 * reach a run blocked in its end.
 */
#include "AdapterFixture.h"

#include "IOOutputSet.h"
#include "MarkCardInstance.h"
#include "MoveCardManager.h"
#include "Class_CardPara.h"
#include "TQMoveCard.h"

#include <QTest>
#include <atomic>
#include <thread>

namespace {
// Upper bound in milliseconds for waits on another thread; a wait that runs out fails its
// expectation rather than hanging.
const int kWaitMs = 5000;

class MarkCardListTest : public AdapterFixture
{
protected:
    void DetailNotes(bool on)
    {
        // MarkData stays on either way; the Debug switch in the second text turns per-point detail
        // notes on or off.
        Settings("EndPointType=1\n", on ? "MarkData=1\nDebug=1\n" : "MarkData=1\nDebug=0\n");
    }
    bool LogHas(const QString& text) const
    {
        // A line matches when it ends with the text, whatever precedes it on that line.
        for (const QString& line : DailyLog())
            if (line.endsWith(text))
                return true;
        return false;
    }
    int LogCount(const QString& text) const
    {
        int n = 0;
        // Counts matching lines of the whole daily log, lines written earlier in the same test
        // included.
        for (const QString& line : DailyLog())
            n += line.endsWith(text) ? 1 : 0;
        return n;
    }
};
}

TEST_F(MarkCardListTest, AListOpensOnceRunsToItsEndAndThenOpensAgain)
{
    // A work run starts with first argument 0, red-light and border runs with 1; the last argument
    // is the end point type in effect.
    const struct {
        MarkType type;
        const char* start;
    } cases[] = {{MarkType_Work, "TQ_MarkStart(0,0,1)"},
                 {MarkType_RedLight, "TQ_MarkStart(1,0,1)"},
                 {MarkType_Border, "TQ_MarkStart(1,0,1)"}};
    ASSERT_TRUE(Open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        CardExports::ClearCalls();
        card->SetMarkType(c.type);
        card->InitList(0);
        // The second InitList finds the list open and sends nothing, so one TQ_MarkStart is
        // expected.
        card->InitList(0);
        card->StartMark();
        EXPECT_EQ(CardCalls(), (QStringList{"TQ_Enter_MarkEnv()", c.start, "TQ_MarkEnd(1)",
                                            "TQ_Lever_MarkEnv()"}));
    }
    // Three notes for six InitList calls: only the call that opens a list writes one.
    EXPECT_EQ(LogCount("InitList"), 3);

    // With the list ended, a further end does nothing.
    CardExports::ClearCalls();
    card->StartMark();
    EXPECT_TRUE(CardCalls().isEmpty());
}

TEST_F(MarkCardListTest, EndPointTypeComesFromTheSettingsAtStartAndEnd)
{
    Settings("EndPointType=0\n", "MarkData=1\n");
    ASSERT_TRUE(Open());
    card->InitList(7);
    // Changed after InitList: the start already used 0 from the settings, while the end sends 1,
    // giving TQ_MarkStart(0,0,0) and TQ_MarkEnd(1).
    SystemParam::Instance()->EndPointType = 1;
    card->StartMark();
    EXPECT_EQ(CardCalls(), (QStringList{"TQ_Enter_MarkEnv()", "TQ_MarkStart(0,0,0)", "TQ_MarkEnd(1)",
                                        "TQ_Lever_MarkEnv()"}));
}

TEST_F(MarkCardListTest, AFailedEndStillLeavesTheMarkingEnvironmentAndClosesTheList)
{
    ASSERT_TRUE(Open());
    // The fake library answers TQ_MarkEnd with 19; the next InitList opening a new task shows the
    // list was closed regardless.
    CardExports::SetResults("TQ_MarkEnd", {19});
    card->InitList(0);
    card->StartMark();
    CardExports::ClearCalls();
    card->InitList(0);
    EXPECT_EQ(CardCalls(), (QStringList{"TQ_Enter_MarkEnv()", "TQ_MarkStart(0,0,1)"}));
}

TEST_F(MarkCardListTest, ClosedCardQueuesNothingButStillWritesItsNotes)
{
    // The card was never opened, so queueing calls reach no card but each still writes its note.
    card->InitList(0);
    card->AddBufOutput(3, 5, 0, 0);
    card->AddBufDelay(250);
    DOT3 points[2] = {{0, 0, 0}, {1, 1, 0}};
    card->AddList(points, 2, 1);
    // The note shows mask and value in decimal: 0xF0 = 240 and 0x30 = 48.
    card->SetOutput(0xF0, 0x30);
    card->StartMark();

    // The card library answers the vector itself ("not connected").
    EXPECT_EQ(CardCalls(), QStringList{"TQ_MarkVector(2,1)"});
    EXPECT_TRUE(LogHas("InitList"));
    EXPECT_TRUE(LogHas("AddBufIO(3,5,0,0)"));
    EXPECT_TRUE(LogHas("AddBufDelay(250)"));
    EXPECT_TRUE(LogHas("AddList:2"));
    EXPECT_TRUE(LogHas("SetOutput(240,48)"));
}

TEST_F(MarkCardListTest, QueueingOperationsReachTheCardInItsArgumentOrder)
{
    ASSERT_TRUE(Open());
    LayerParamEx layers;
    LayerData* layer = nullptr;
    layers.GetLayerData(4, layer);
    // Cleared so layer 4's own SetPointTime, 1500, is the fallback dwell.
    layer->UseDefault = false;
    layer->SetPointTime = 1500;

    // AddBufOutput(3, 5, ...) reaches the card as TQ_MarkBufIO(5,3,...): the first two arguments
    // swap places.
    card->AddBufOutput(3, 5, 0, 0);
    card->AddBufDelay(250);
    // The layer number, 4, goes last in the card call.
    card->AddJumpPoint(layers, 4, DOT3{1.5, -2, 0});
    // A dwell of 2.5 is sent as 2500, i.e. times 1000; the next two calls with 0 and -1 fall back
    // to the layer's SetPointTime of 1500.
    card->AddMarkPoint(layers, 4, DOT3{3, 4, 0}, 2.5);
    card->AddMarkPoint(layers, 4, DOT3{3, 4, 0}, 0);
    card->AddMarkPoint(layers, 4, DOT3{3, 4, 0}, -1);

    EXPECT_EQ(CardCalls(), (QStringList{"TQ_MarkBufIO(5,3,0,0)", "TQ_MarkBufDelay(250)",
                                        "TQ_MarkBufScanPos(1.5,-2,4)", "TQ_MarkDot(3,4,1,2500,4)",
                                        "TQ_MarkDot(3,4,1,1500,4)", "TQ_MarkDot(3,4,1,1500,4)"}));
    EXPECT_TRUE(LogHas("AddBufIO(3,5,0,0)"));
    EXPECT_TRUE(LogHas("AddBufDelay(250)"));
    EXPECT_TRUE(LogHas("AddJumpPoint"));
    EXPECT_TRUE(LogHas("AddMarkPoint"));
}

TEST_F(MarkCardListTest, APolylineNeedsTwoPointsAndItsCoordinatesAreNotedOnlyInDetail)
{
    ASSERT_TRUE(Open());
    DOT3 points[3] = {{1, 2, 0}, {3.25, -4, 0}, {5, 6, 0}};
    // One point is no polyline: nothing reaches the card and no note is written.
    card->AddList(points, 1, 3);
    EXPECT_TRUE(CardCalls().isEmpty());
    EXPECT_FALSE(LogHas("AddList:1"));

    card->AddList(points, 2, 3);
    EXPECT_EQ(CardCalls(), QStringList{"TQ_MarkVector(2,3)"});
    EXPECT_TRUE(LogHas("AddList:TQ_MarkVector"));
    EXPECT_TRUE(LogHas("AddList:2"));
    // Without detail notes the per-point coordinates are not logged.
    EXPECT_FALSE(DailyLog().join('\n').contains("AddMarkPoint:("));

    // From here each point is noted with four decimals and the layer after "L:".
    DetailNotes(true);
    card->AddList(points, 3, 3);
    const QString log = DailyLog().join('\n');
    EXPECT_TRUE(log.contains("AddMarkPoint:(1.0000,2.0000)L:3"));
    EXPECT_TRUE(log.contains("AddMarkPoint:(3.2500,-4.0000)L:3"));
    EXPECT_TRUE(log.contains("AddMarkPoint:(5.0000,6.0000)L:3"));
    // The fake keeps the points of every vector sent: 2 from the earlier call plus 3 now give 5,
    // and index 3 is the second point of this call.
    const QVector<DOT3> sent = CardExports::VectorPoints();
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[3].x, 3.25);
}

TEST_F(MarkCardListTest, OutputBitsAndWordsAreWrittenAtOnce)
{
    ASSERT_TRUE(Open());
    // Any non-zero value sets the bit: (3, 5) is sent as mask 8, value 8, and noted as
    // SetOutputBit(3,1).
    card->SetOutputBit(3, 5);
    card->SetOutputBit(3, 0);
    // Bit 31 gives mask and value 2147483648, the top bit of the unsigned word.
    card->SetOutputBit(31, 1);
    // Bit numbers outside 0 to 31 send nothing, as the expected list shows.
    card->SetOutputSubBit(32, 1);
    card->SetOutputSubBit(-1, 1);
    card->SetOutput(0xF0, 0x30);
    EXPECT_EQ(CardCalls(), (QStringList{"TQ_Output(8,8)", "TQ_Output(8,0)", "TQ_Output(2147483648,2147483648)",
                                        "TQ_Output(240,48)"}));
    EXPECT_TRUE(LogHas("SetOutputBit(3,1)"));
}

TEST_F(MarkCardListTest, ConcurrentListStartsOpenExactlyOneCardTask)
{
    ASSERT_TRUE(Open());
    // Eight threads wait on a shared counter until all are ready, so their InitList calls overlap
    // as closely as possible; 50 rounds repeat it.
    const int threads = 8;
    for (int round = 0; round < 50; ++round) {
        CardExports::ClearCalls();
        std::atomic<int> ready{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                ++ready;
                while (ready.load() < threads)
                    std::this_thread::yield();
                card->InitList(0);
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        // Exactly one TQ_MarkStart per round, whatever order the threads run in.
        ASSERT_EQ(CardExports::CallsOf("TQ_MarkStart").size(), 1) << "round " << round;
        // Ends the list so the next round has to open a new one.
        card->StartMark();
    }
}

TEST_F(MarkCardListTest, StopPauseAndResumeReachTheCardWhileARunWaitsForItsEnd)
{
    ASSERT_TRUE(Open());
    // The fake's TQ_MarkEnd blocks until released, keeping the run thread inside StartMark.
    CardExports::HoldMarkEnd(true);
    std::atomic<bool> returned{false};
    std::thread run([&] {
        card->InitList(0);
        DOT3 points[2] = {{0, 0, 0}, {10, 0, 0}};
        card->AddList(points, 2, 0);
        card->StartMark();
        returned = true;
    });
    // No assertion returns before the run thread is joined.
    EXPECT_TRUE(CardExports::WaitForMarkEndEntered(kWaitMs));

    card->PauseMark();
    card->ReStartMark();
    // Pause and resume reach the card without ending the wait, and neither counts as a stop.
    EXPECT_FALSE(returned.load());
    EXPECT_FALSE(card->IsTrigerStop());
    // Stopping releases the blocked end, after which the run thread returns.
    card->StopMark();
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, kWaitMs));
    run.join();

    const QStringList calls = CardCalls();
    // Compared from TQ_MarkEnd onwards, since the calls before it depend on the queued vector.
    EXPECT_EQ(calls.mid(calls.indexOf("TQ_MarkEnd(1)")),
              (QStringList{"TQ_MarkEnd(1)", "TQ_Mark_Pause()", "TQ_Mark_ReMark()", "TQ_Mark_Stop(1)",
                           "TQ_Lever_MarkEnv()"}));
    EXPECT_TRUE(card->IsTrigerStop());

    // The stopped list is closed: the next run opens a new task and clears the stop.
    CardExports::ClearCalls();
    card->InitList(0);
    EXPECT_EQ(CardExports::CallsOf("TQ_MarkStart").size(), 1);
    EXPECT_FALSE(card->IsTrigerStop());
}

TEST_F(MarkCardListTest, StopOnAClosedCardStillStopsTheAxes)
{
    ASSERT_TRUE(Open());
    TQMoveCard moveCard;
    // Registers both cards in their process-wide holders; the end of the test resets them and
    // m_EnableMove so later tests do not see them.
    MarkCardInstance::SetMarkCardInstance(card.get());
    MoveCardManager::Instance()->SetMoveCardInstance(&moveCard);
    ASSERT_TRUE(MoveCardManager::Instance()->OpenCard());
    Class_CardPara::Instance()->m_EnableMove = true;
    card->CloseCard();
    CardExports::ClearCalls();

    // With motion enabled, StopMark still sends TQ_VOR_StopAxis(1,1,1,1) although the mark card is
    // closed; pause, resume and flash reset send nothing.
    card->StopMark();
    card->PauseMark();
    card->ReStartMark();
    card->ResetCardFlash();

    EXPECT_EQ(CardCalls(), QStringList{"TQ_VOR_StopAxis(1,1,1,1)"});
    // A stop on a closed card does not set the stop flag.
    EXPECT_FALSE(card->IsTrigerStop());

    Class_CardPara::Instance()->m_EnableMove = false;
    MoveCardManager::Instance()->SetMoveCardInstance(nullptr);
    MarkCardInstance::SetMarkCardInstance(nullptr);
}

TEST_F(MarkCardListTest, ClosedCardQueriesAnswerWithoutTheCard)
{
    // Preset to 9 so the test sees the query overwrite it.
    unsigned int alarm = 9;
    // A closed card returns -1 and clears the alarm word.
    EXPECT_EQ(card->SystemIsAlarmSub(alarm), -1);
    EXPECT_EQ(alarm, 0u);
    EXPECT_EQ(card->GetInputSub(), 0u);
    EXPECT_EQ(card->GetOutputSub(), 0u);
    EXPECT_EQ(card->GetWaitInfoSub(), QString());
    // None of these queries reaches the library; the input and output reads are logged as errors
    // instead.
    EXPECT_TRUE(CardCalls().isEmpty());
    const QString errors = ErrorLog().join('\n');
    EXPECT_TRUE(errors.contains("GetInput()"));
    EXPECT_TRUE(errors.contains("GetOutput()"));
}

TEST_F(MarkCardListTest, OpenCardQueriesPassTheCardsAnswers)
{
    // Canned answers set before Open, which the open card's queries return.
    CardExports::SetInputs(0x00800010);
    CardExports::SetOutputs(0x5);
    CardExports::SetAlarmWord(1);
    CardExports::SetMarkInfo(0x301);
    CardExports::SetMarkTime(2500);
    ASSERT_TRUE(Open());

    unsigned int alarm = 0;
    EXPECT_EQ(card->SystemIsAlarm(alarm), 0);
    EXPECT_EQ(alarm, 1u);
    EXPECT_EQ(card->GetInputSub(), 0x00800010u);
    EXPECT_EQ(card->GetOutputSub(), 0x5u);
    EXPECT_EQ(card->GetMarkInfo(), 0x301);
    EXPECT_EQ(card->GetScanState(), 0x55);
    // The library's 2500 comes back divided by 1000, as 2.5.
    EXPECT_DOUBLE_EQ(card->MarkBufferTime(), 2.5);
    unsigned int r1 = 0, r2 = 0;
    // Arguments pass through in order; the two replies land in r1 and r2.
    card->SendCtrlCmd(82, 4, 8, &r1, &r2);
    EXPECT_EQ(CardExports::CallsOf("TQ_SendCtrlCmd"), QStringList{"TQ_SendCtrlCmd(82,4,8)"});
    EXPECT_EQ(r1, 5u);
    EXPECT_EQ(r2, 9u);
    CardExports::SetResults("TQ_ClearAlarm", {4});
    // ClearAlarm returns the library's result, 4, as is.
    EXPECT_EQ(card->ClearAlarm(), 4);
}

TEST_F(MarkCardListTest, WaitInformationIsDecodedAsUtf8AndNeverReadPastTheBuffer)
{
    ASSERT_TRUE(Open());
    // The text is decoded as UTF-8, line end included.
    CardExports::SetWaitInfo(QString::fromUtf8("等待输入 IN3\r\n").toUtf8());
    EXPECT_EQ(card->GetWaitInfo(), QString::fromUtf8("等待输入 IN3\r\n"));

    // A card library that fills all 1024 bytes without a terminator.
    CardExports::SetWaitInfo(QByteArray(1024, 'w'));
    // The last of the 1024 bytes is dropped, so the text stops at 1023 characters instead of
    // running past the buffer.
    EXPECT_EQ(card->GetWaitInfo(), QString(1023, 'w'));
}
