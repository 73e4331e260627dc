/*
 * Tests the mark-card base class through FakeMarkCard, which records each sub-call it receives in
 * Calls() and exposes its raw words and counters. The tests cover the fixed answers of a closed
 * card, opening and closing with the background thread that caches the input and output words,
 * output inversion read from IOUsed.ini, default-layer substitution into copies, list state and
 * the end-point type from uisetting.ini, and WaitTime's handling of stop and pause across threads.
 * The fixture rewrites uisetting.ini and IOUsed.ini and rereads them through SystemParam::Init and
 * IOOutputSet::Read before each test. DailyLog reads today's log file. A last test checks
 * ManualResetEvent on its own.
 */
#include "FakeMarkCard.h"
#include "IOOutputSet.h"
#include "ManualResetEvent.h"
#include "ProgramDirFixture.h"
#include "SystemParam.h"
#include "WorkerThreads.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTest>
#include <atomic>

namespace {
// Upper bound for each qWaitFor poll; a poll that runs out returns false and fails its assertion.
const int kWaitMs = 3000;

class MarkCardBaseTest : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        // EndPointType starts at 0. The layer test expects the AddMarkPoint lines that appear in
        // the daily log with these log switches on.
        Settings("EndPointType=0\n", "MarkData=1\nSaveTriger=1\n");
        // An empty OUTPUT group means outputs are not inverted.
        Outputs("");
        LayerData::InitLayerData();
    }

    // The system lines go into the System group and the log lines into LOG, then Init rereads the
    // whole file.
    void Settings(const QByteArray& system, const QByteArray& log)
    {
        ASSERT_TRUE(WriteFile("ini/uisetting.ini", "[System]\n" + system + "[LOG]\n" + log));
        SystemParam::Init();
    }
    void Outputs(const QByteArray& group)
    {
        ASSERT_TRUE(WriteFile("ini/IOUsed.ini", "[OUTPUT]\n" + group));
        IOOutputSet::Instance()->Read();
    }
    // The log file is named after the current date as yyyy-MM-dd.log inside the log folder; empty
    // lines are dropped.
    QStringList DailyLog() const
    {
        const QString folder = QString::fromUtf8("日志文件/");
        const QString name = QDate::currentDate().toString("yyyy-MM-dd") + ".log";
        return QString::fromUtf8(ReadFile(folder + name)).split('\n', Qt::SkipEmptyParts);
    }
    // Waits until the cache thread has refreshed at least count more times.
    bool Refreshed(FakeMarkCard& card, int count = 2)
    {
        // The target is counted from the reads so far. With the default count of 2, at least one
        // refresh starts and finishes after the call, so a value written just before is in the
        // cache.
        const int target = card.InputReads() + count;
        return QTest::qWaitFor([&] { return card.InputReads() >= target; }, kWaitMs);
    }

    // Google Test builds a new fixture for each test, so each test starts with a new, closed fake
    // card.
    FakeMarkCard card;
};
}

TEST_F(MarkCardBaseTest, ClosedCardAnswersWithFixedValuesAndQueuesWithoutCheck)
{
    // The sentinel 77 shows that a closed card leaves the alarm argument untouched.
    unsigned int alarm = 77;
    EXPECT_EQ(card.GetMarkInfo(), -1);
    EXPECT_EQ(card.GetScanState(), -1);
    EXPECT_EQ(card.GetWaitInfo(), QString());
    EXPECT_EQ(card.SystemIsAlarm(alarm), -1);
    EXPECT_EQ(alarm, 77u);
    EXPECT_EQ(card.ClearAlarm(), -1);
    EXPECT_EQ(card.GetCardVersion(), QStringLiteral("-1"));
    // On a closed card these two calls are dropped without reaching the fake.
    card.MoveMirrorPos(1, 2, 1000, 0);
    card.CheckRtn(5);
    EXPECT_TRUE(card.Calls().isEmpty());

    // Queueing operations leave the check to the card class.
    DOT3 line[2] = {{0, 0, 0}, {1, 2, 0}};
    // The queueing calls pass through even on a closed card; the expected strings show the
    // arguments each sub receives.
    card.AddList(line, 2, 4);
    card.AddBufOutput(3, 1, 0, 0);
    card.AddBufDelay(250);
    card.SetCalibrationParam();
    EXPECT_EQ(card.Calls(), QStringList({"AddListSub(4,2:0 0;1 2)", "AddBufOutputSub(3,1,0,0)",
                                         "AddBufDelaySub(250)", "SetCalibrationParamSub"}));

    // Set before opening so the open card reports it: SystemIsAlarm returns 0 and writes 1 into
    // the argument.
    card.alarmWord = 1;
    ASSERT_TRUE(card.OpenCard());
    // Drops OpenCardSub so the comparison below sees only what the queries add.
    card.ClearCalls();
    EXPECT_EQ(card.GetMarkInfo(), 0x101);
    EXPECT_EQ(card.GetScanState(), 7);
    EXPECT_EQ(card.GetWaitInfo(), QStringLiteral("waiting for input 3"));
    EXPECT_EQ(card.SystemIsAlarm(alarm), 0);
    EXPECT_EQ(alarm, 1u);
    EXPECT_EQ(card.GetCardVersion(), QStringLiteral("FAKE 1.0"));
    card.MoveMirrorPos(1, 2.5, 1000, 0);
    card.CheckRtn(5);
    // Only the last two entries are compared, the ones these two calls add.
    EXPECT_EQ(card.Calls().mid(card.Calls().size() - 2),
              QStringList({"MoveMirrorPosSub(1,2.5,1000,0)", "CheckRtnSub(5)"}));
}

TEST_F(MarkCardBaseTest, OpenAndCloseEachActOnce)
{
    // A failed open leaves the card closed and the queries on their closed answers.
    card.openResult = false;
    EXPECT_FALSE(card.OpenCard());
    EXPECT_FALSE(card.IsCardOpend());
    EXPECT_EQ(card.GetMarkInfo(), -1);

    card.openResult = true;
    EXPECT_TRUE(card.OpenCard());
    // Each open calls the sub again (OpenCardSub counted twice), but the cache thread is started
    // once.
    EXPECT_TRUE(card.OpenCard());
    EXPECT_TRUE(card.IsCardOpend());
    EXPECT_EQ(card.Calls().count("OpenCardSub"), 2);
    // Three refreshes give a second reader thread time to appear in ReaderThreads if one had
    // started.
    ASSERT_TRUE(Refreshed(card, 3));
    EXPECT_EQ(card.ReaderThreads(), 1) << "a second open starts no second thread";

    card.SetInputWord(0x5);
    // GetInput answers from the cache, so the new word shows only after a refresh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.GetInput() == 0x5; }, kWaitMs));
    card.CloseCard();
    // The second close does nothing: CloseCardSub is counted once.
    card.CloseCard();
    EXPECT_FALSE(card.IsCardOpend());
    EXPECT_EQ(card.Calls().count("CloseCardSub"), 1);
    EXPECT_TRUE(card.ReaderGoneAtClose()) << "the cache thread is joined before the card closes";
    card.SetInputWord(0x9);
    // With the reader stopped, the cache keeps 0x5 though the card now holds 0x9.
    EXPECT_EQ(card.GetInput(), 0x5u) << "the caches keep their last values";
    EXPECT_EQ(card.GetCardVersion(), QStringLiteral("-1"));

    // A later open brings a new cache thread.
    ASSERT_TRUE(card.OpenCard());
    // The new thread picks up the 0x9 written while the card was closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.GetInput() == 0x9; }, kWaitMs));
}

TEST_F(MarkCardBaseTest, InputCacheFollowsTheCardEvery30MsAndNotesChanges)
{
    ASSERT_TRUE(card.OpenCard());
    card.SetInputWord(0x12);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.GetInput() == 0x12; }, kWaitMs));
    // 0x12 has bits 1 and 4 on; bit 33 wraps to bit 1 and so reads on.
    EXPECT_TRUE(card.GetInputBit(1));
    EXPECT_TRUE(card.GetInputBit(4));
    EXPECT_FALSE(card.GetInputBit(0));
    EXPECT_TRUE(card.GetInputBit(33)) << "bit numbers are taken modulo 32";
    EXPECT_FALSE(card.GetInputBit(-31)) << "a negative bit reads as off";

    // Refreshes keep coming without anyone asking.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Refreshed(card, 5));
    // Five refreshes span at least four periods; 25 ms each leaves slack under the 30 ms period.
    EXPECT_GE(clock.elapsed(), 4 * 25) << "no faster than the period";

    card.SetInputWord(0x80000000u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.GetInput() == 0x80000000u; }, kWaitMs));
    card.CloseCard();
    const QStringList notes = DailyLog().filter("InputChanged");
    // Two changes are logged, 0 to 0x12 and 0x12 to 0x80000000, written in hex without a prefix.
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes[0].endsWith(QString::fromUtf8("[其他信息]  UpdateInput InputChanged:Last->0,Input->12")))
        << notes[0].toStdString();
    EXPECT_TRUE(notes[1].endsWith("Last->12,Input->80000000")) << notes[1].toStdString();
}

TEST_F(MarkCardBaseTest, OutputsAreInvertedExactlyOnceOnEveryPath)
{
    // A case holds the invert setting, the sub-calls expected for the writes below and the raw
    // word the fake should end with.
    struct Case
    {
        bool invert;
        QStringList calls;
        unsigned int rawWord;
    };
    // Logical result of the writes below: bits 0, 3 and 4 of the low 16 on.
    const Case cases[] = {
        {false, {"SetOutputSub(0xffff,0x1)", "SetOutputSub(0xf0,0x30)", "SetOutputSubBit(3,1)", "SetOutputSubBit(5,0)"},
         0x19u},
        {true, {"SetOutputSub(0xffff,0xfffffffe)", "SetOutputSub(0xf0,0xffffffcf)", "SetOutputSubBit(3,0)",
                "SetOutputSubBit(5,1)"},
         0xffe6u},
    };
    // Non-inverted trace: mask 0xffff with value 1 gives 0x1, mask 0xf0 with 0x30 gives 0x31, bit
    // 3 on gives 0x39, bit 5 off gives 0x19. Inverted, each value is complemented before the mask:
    // 0xfffe, then 0xffce, then 0xffc6 and 0xffe6.
    ASSERT_TRUE(card.OpenCard());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invert);
        Outputs(c.invert ? "INVERT=1\n" : "");
        // Clears the fake's raw word so each case starts from zero.
        card.SetOutputWord(0);
        card.ClearCalls();
        card.SetOutput(0x1);
        card.SetOutput(0xF0, 0x30);
        // Any nonzero level, here 7, turns the bit on.
        card.SetOutputBit(3, 7);
        card.SetOutputBit(5, 0);
        EXPECT_EQ(card.Calls(), c.calls);
        EXPECT_EQ(card.OutputWord(), c.rawWord);

        // Reads come back logical once the cache has the card's word.
        ASSERT_TRUE(Refreshed(card));
        // With inversion the cache is complemented back: ~0xffe6 is 0xffff0019, so bits 0, 3 and 4
        // read on, as do the undriven high 16.
        EXPECT_EQ(card.GetOutput(), c.invert ? ~c.rawWord : c.rawWord);
        EXPECT_TRUE(card.GetOutputBit(0));
        EXPECT_TRUE(card.GetOutputBit(3));
        EXPECT_TRUE(card.GetOutputBit(4));
        EXPECT_FALSE(card.GetOutputBit(5));
        EXPECT_TRUE(card.GetOutputBit(35)) << "bit numbers are taken modulo 32";
        EXPECT_FALSE(card.GetOutputBit(-1));
        EXPECT_EQ(card.GetOutputBit(20), c.invert) << "an undriven output reads as its raw level, inverted";
    }
}

TEST_F(MarkCardBaseTest, OutputBitsOutsideTheWordDriveNothing)
{
    // Bits outside 0 to 31 make no call, while bit 31 sets the top bit of the word.
    for (int bit : {-1, 32, 100, -100}) {
        card.SetOutputBit(bit, 1);
        card.SetOutputBit(bit, 0);
    }
    EXPECT_TRUE(card.Calls().isEmpty());
    card.SetOutputBit(31, 1);
    EXPECT_EQ(card.OutputWord(), 0x80000000u);
}

TEST_F(MarkCardBaseTest, DefaultLayersAreSubstitutedIntoACopyOnly)
{
    LayerData standard;
    standard.Vel = 999;
    standard.Name = QStringLiteral("standard");
    standard.UseDefault = false;
    // Layers marked UseDefault are replaced by this record when they are sent to the card.
    ASSERT_TRUE(LayerData::SetDefaultLatyerData(standard));

    LayerParamEx table;
    for (LayerData& layer : table.m_LayerData)
        layer.UseDefault = false;
    // Only layer 2 is marked, so layer 3 shows an unsubstituted neighbour.
    table.m_LayerData[2].UseDefault = true;
    table.m_LayerData[2].Vel = 5;
    table.m_LayerData[3].Vel = 7;
    // A copy taken before the sends; the checks below show the caller's table is unchanged.
    const LayerParamEx before = table;

    // Of the sends below, the nullptr table records nothing, and the empty batch of points adds no
    // table.
    card.DownLayerPara(&table, 20);
    card.AddMarkPoint(table, 2, DOT3{1, 2.5, 0}, 3);
    const DOT3 dots[] = {{4, 5, 0}, {6, 7, 0}};
    card.AddMarkPoints(table, 2, dots, 2, 0);
    card.AddMarkPoints(table, 2, dots, 0, 0);
    QVector<LayerData> list = {table.m_LayerData[2], table.m_LayerData[3]};
    card.DownLayerPara(list);
    card.DownLayerPara(nullptr, 20);

    ASSERT_EQ(card.DownloadedTables().size(), 1);
    // One table for the single point and one for each of the two dots in the batch gives three.
    ASSERT_EQ(card.MarkPointTables().size(), 3) << "a dot for each point, none for an empty batch";
    for (const LayerParamEx& sent : {card.DownloadedTables()[0], card.MarkPointTables()[0],
                                     card.MarkPointTables()[1], card.MarkPointTables()[2]}) {
        EXPECT_DOUBLE_EQ(sent.m_LayerData[2].Vel, 999);
        EXPECT_EQ(sent.m_LayerData[2].Name, QStringLiteral("standard"));
        // The whole record is copied, so UseDefault comes across as the default's false.
        EXPECT_FALSE(sent.m_LayerData[2].UseDefault) << "every field comes from the default";
        EXPECT_DOUBLE_EQ(sent.m_LayerData[3].Vel, 7);
    }
    ASSERT_EQ(card.DownloadedLists().size(), 1);
    EXPECT_DOUBLE_EQ(card.DownloadedLists()[0][0].Vel, 999);
    EXPECT_DOUBLE_EQ(card.DownloadedLists()[0][1].Vel, 7);
    // The caller's list still has its own layer: substitution happened in a copy.
    EXPECT_TRUE(list[0].UseDefault);
    EXPECT_DOUBLE_EQ(list[0].Vel, 5);
    EXPECT_DOUBLE_EQ(table.m_LayerData[2].Vel, before.m_LayerData[2].Vel);
    EXPECT_TRUE(table.m_LayerData[2].UseDefault);
    EXPECT_TRUE(card.Calls().contains("DownLayerParaSub(table,20)"));
    EXPECT_TRUE(card.Calls().contains("AddMarkPointSub(2,1,2.5,3)"));
    // Only the second dot of the batch is matched, with the layer first and the trailing 0 last.
    EXPECT_TRUE(card.Calls().contains("AddMarkPointSub(2,6,7,0)"));
    EXPECT_EQ(DailyLog().filter(QString::fromUtf8("[打标数据]  AddMarkPoint:1.000,2.500")).size(), 1);
    EXPECT_EQ(DailyLog().filter(QString::fromUtf8("[打标数据]  AddMarkPoint:4.000,5.000")).size(), 1);
}

TEST_F(MarkCardBaseTest, StatusTypeAndEndPointType)
{
    // A new card reports Stop and the Work mark type.
    EXPECT_EQ(card.GetMarkStatus(), MarkStatus_Stop);
    EXPECT_TRUE(card.IsMarkStop());
    card.SetMarkStaus(MarkStatus_Pause);
    EXPECT_TRUE(card.IsMarkPause());
    EXPECT_FALSE(card.IsMarkStop());
    card.SetMarkStaus(MarkStatus_Marking);
    EXPECT_TRUE(card.IsMarking());
    EXPECT_EQ(card.GetMarkType(), MarkType_Work);
    card.SetMarkType(MarkType_Border);
    EXPECT_EQ(card.GetMarkType(), MarkType_Border);

    // The list takes its end-point type from the settings, not the argument.
    EXPECT_EQ(card.EndPointType(), 1);
    card.InitList(1);
    EXPECT_EQ(card.EndPointType(), 0);
    Settings("EndPointType=1\n", "");
    card.InitList(0);
    EXPECT_EQ(card.EndPointType(), 1);
    // The second InitList adds no sub-call, because a list is already open.
    EXPECT_EQ(card.Calls(), QStringList({"InitList(2,0)"})) << "an open list is not opened again";
    EXPECT_DOUBLE_EQ(card.MarkBufferTime(), 0);
}

TEST_F(MarkCardBaseTest, ListEventsFollowOneList)
{
    // The mark time the fake reports; it shows up as MarkBufferTime once a list has been executed.
    card.markTimeMs = 12.5;
    card.StartMark();
    EXPECT_TRUE(card.Calls().isEmpty()) << "no list, nothing to execute";

    card.InitList(1);
    EXPECT_TRUE(card.ListOpen());
    EXPECT_FALSE(card.ListHasData());
    DOT3 single{1, 1, 0};
    card.AddList(&single, 1, 0);
    // A single point adds no vector, while a delay counts as list data.
    EXPECT_FALSE(card.ListHasData()) << "a single point is no vector";
    card.AddBufDelay(10);
    EXPECT_TRUE(card.ListHasData());
    // The stop flag stays set through StartMark until the next InitList clears it.
    card.StopMark();
    EXPECT_TRUE(card.IsTrigerStop());
    card.StartMark();
    // StartMark executes the list and closes it, so it is neither open nor holding data.
    EXPECT_FALSE(card.ListOpen());
    EXPECT_FALSE(card.ListHasData());
    EXPECT_DOUBLE_EQ(card.MarkBufferTime(), 12.5);

    card.InitList(1);
    EXPECT_FALSE(card.IsTrigerStop()) << "a new list clears the stop of the last one";
}

TEST_F(MarkCardBaseTest, WaitWithoutTimeEndsOnlyWhenAnotherThreadStops)
{
    // Zero and negative times both mean waiting until the status leaves Marking.
    for (int ms : {0, -5}) {
        SCOPED_TRACE(ms);
        card.SetMarkStaus(MarkStatus_Marking);
        std::atomic<bool> waiting{false};
        std::atomic<bool> returned{false};
        // RunInWorkers runs each lambda on its own thread; the check after it assumes both have
        // finished.
        RunInWorkers({
            [&] {
                waiting = true;
                card.WaitTime(ms);
                returned = true;
            },
            [&] {
                while (!waiting)
                    QThread::yieldCurrentThread();
                // 50 ms gives the waiter time to return if it were going to, before the check that
                // it has not.
                QThread::msleep(50);
                EXPECT_FALSE(returned.load()) << "no time given: it waits for the stop";
                card.SetMarkStaus(MarkStatus_Stop);
            },
        });
        EXPECT_TRUE(returned);
    }

    // The loop ended on Stop, so even a 5000 ms wait returns at once.
    QElapsedTimer clock;
    clock.start();
    card.WaitTime(5000);
    EXPECT_LT(clock.elapsed(), 1000) << "already stopped: no wait";
}

TEST_F(MarkCardBaseTest, PausedTimeDoesNotCountTowardTheWait)
{
    card.SetMarkStaus(MarkStatus_Marking);
    std::atomic<bool> waiting{false};
    // Written by the waiting worker and read only after RunInWorkers returns.
    qint64 waited = 0;
    RunInWorkers({
        [&] {
            QElapsedTimer clock;
            clock.start();
            waiting = true;
            card.WaitTime(100);
            waited = clock.elapsed();
        },
        [&] {
            while (!waiting)
                QThread::yieldCurrentThread();
            card.SetMarkStaus(MarkStatus_Pause);
            // A 100 ms wait with a 300 ms pause inside it: if the pause counted, the wait would
            // end near 100 ms. Excluding it gives about 400, and the check allows 20 ms slack.
            QThread::msleep(300);
            card.SetMarkStaus(MarkStatus_Marking);
        },
    });
    EXPECT_GE(waited, 380);
    // WaitTime leaves the status as the other thread set it.
    EXPECT_TRUE(card.IsMarking());
}

TEST(ManualResetEventTest, StaysSetUntilResetAndWakesWaitersOfOtherThreads)
{
    ManualResetEvent event(false);
    // A zero timeout only polls; an unset event gives false at once.
    EXPECT_FALSE(event.WaitOne(0));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(event.WaitOne(60));
    // The timed wait lasts about its 60 ms; 55 allows for timer rounding.
    EXPECT_GE(clock.elapsed(), 55);

    std::atomic<bool> woken{false};
    // The 20000 ms limit is never reached: the Set from the other thread ends the wait after about
    // 20 ms.
    RunInWorkers({
        [&] { woken = event.WaitOne(20000); },
        [&] {
            QThread::msleep(20);
            event.Set();
        },
    });
    EXPECT_TRUE(woken);
    // Unlike an auto-reset event, it stays set across repeated waits until Reset.
    EXPECT_TRUE(event.WaitOne(0));
    EXPECT_TRUE(event.WaitOne(0));
    event.Reset();
    EXPECT_FALSE(event.WaitOne(0));
    // An event constructed set answers at once.
    EXPECT_TRUE(ManualResetEvent(true).WaitOne(0));
}
