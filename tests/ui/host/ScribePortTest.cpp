// The scribe port on the main window as the program builds it: hosts are
// the test's own sockets on port 10306, replies are read as GBK, and the
// offset runs reach the simulated card, which holds a pass while the test
// asks. Two documents "A" and "B" of one point each are open.

#include "HostFixture.h"
#include "ScribeHost.h"

#include "FullDisk.h"
#include "GapWatch.h"
#include "HostResponseTcp.h"
#include "MarkShapeContainer.h"
#include "MarkingMParam_TQ.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTextCodec>
#include <memory>
#include <sys/socket.h>

namespace {

const char kStopCommand[] = "_TQMarkStop();";
const char kStopReply[] = "_TQMarkStop(0,终止运行成功);";

CCDBufdata Record(double x, double y, double angle, double cx, double cy)
{
    CCDBufdata data;
    data.m_dbOffsetX = x;
    data.m_dbOffsetY = y;
    data.m_dbAngle = angle;
    data.m_dbCenterX = cx;
    data.m_dbCenterY = cy;
    return data;
}

// What remains in the correction buffer, oldest first (and it is emptied).
QVector<CCDBufdata> TakeCorrections()
{
    QVector<CCDBufdata> records;
    CCDBufdata data;
    while (MarkShapeContainer::GetCCDBuf(data))
        records << data;
    return records;
}

// The window in central control (the scribe port serves in every mode), so
// the HSX host can start a run beside the scribe scribe.
class ScribePortTest : public HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_FIBER);
        MarkShapeContainer::ClearCCDBuf();
        StartHost();
        ASSERT_NE(HostResponseTcp::Instance(), nullptr);
        ASSERT_TRUE(HostResponseTcp::Instance()->IsListening());
        ASSERT_NE(OpenDoc("A"), nullptr);
        ASSERT_NE(OpenDoc("B"), nullptr);
        ASSERT_TRUE(scribe.Connect());
        gaps = std::make_unique<GapWatch>();
    }

    void TearDown() override
    {
        if (gaps) {
            EXPECT_LT(gaps->LongestGapMs(), kGuiGapLimitMs);
        }
        gaps.reset();
        MarkShapeContainer::ClearCCDBuf();
        HostFixture::TearDown();
    }

    int Tasks() { return Sim().TaskCount(); }

    ScribeHost scribe;
    std::unique_ptr<GapWatch> gaps;
};

// --- framing and stop ----------------------------------------------------------

TEST_F(ScribePortTest, CommandsAreFramedBySemicolonsWhateverTheSegmentsAndAnsweredInGbk)
{
    // The reply's bytes are GBK, not UTF-8.
    scribe.Send(kStopCommand);
    EXPECT_TRUE(QTest::qWaitFor([&] { return scribe.Raw().endsWith(");"); }));
    EXPECT_EQ(scribe.Raw(), QTextCodec::codecForName("GBK")->fromUnicode(U(kStopReply)));
    EXPECT_EQ(scribe.Next(), U(kStopReply));

    // Two commands in one segment: two replies in order.
    scribe.Send(QByteArray(kStopCommand) + "_TQGetLayerParas();");
    EXPECT_EQ(scribe.Next(), U(kStopReply));
    EXPECT_EQ(scribe.Next(), U("_TQGetLayerParas(1,数据格式错误);"));

    // One command a byte at a time: answered when its ";" arrives.
    scribe.Socket().setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QByteArray split = kStopCommand;
    for (int i = 0; i < split.size() - 1; ++i) {
        scribe.Send(split.mid(i, 1));
        QTest::qWait(1);
    }
    EXPECT_TRUE(scribe.Next(100).isEmpty());
    scribe.Send(";");
    EXPECT_EQ(scribe.Next(), U(kStopReply));

    // Segments that ask nothing, a stop with an argument, a test command and
    // a text after a NUL byte get no reply.
    const char quietText[] = "nothing;_TQMarkStop(1);_TQTest(hello);\0_TQMarkStop();";
    const QByteArray quiet(quietText, sizeof quietText - 1);
    scribe.Send(quiet);
    // What follows the NUL is dropped only within its own chunk, so the probe
    // must not share it: there is nothing to wait for but time.
    QTest::qWait(200);
    EXPECT_EQ(scribe.RepliesBeforeProbe(), QStringList());
}

TEST_F(ScribePortTest, AStopEndsAHeldOffsetRunWhichThenReportsFailure)
{
    HoldRuns();
    scribe.Send("_TQSetOffset(0);");
    ASSERT_TRUE(WaitRunOnCard());
    EXPECT_EQ(scribe.Ask(kStopCommand), U(kStopReply));
    EXPECT_EQ(scribe.Next(), U("_TQSetOffset(1,文档执行失败);"));
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);
}

// An offset run whose document could not be saved while it marked (a text
// object saves it after each step of its text) replies which document.
TEST_F(ScribePortTest, AnOffsetRunWhoseDocumentCouldNotBeSavedRepliesWhichDocument)
{
    HoldRuns();
    scribe.Send("_TQSetOffset(0);");
    ASSERT_TRUE(WaitRunOnCard());
    {
        const FullDisk disk(Env().Path("MarkFile"));
        EXPECT_FALSE(MainWindow::Instance()->GetDoc("A")->GetMarkTools()->SaveDoc());
    }
    Sim().HoldTask(0);
    EXPECT_EQ(scribe.Next(), U("_TQSetOffset(1,保存失败:A);"));
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);
}

// --- layer query ---------------------------------------------------------------

TEST_F(ScribePortTest, ALayerIsSentFieldByFieldWithTheFrequencyScaledForItsCardType)
{
    LayerData layer;
    layer.Workcount = 2;
    layer.Vel = 123.5;
    layer.RedSpeed = 1500;
    layer.Powers = 66.6;
    layer.Waveform = 4;
    layer.MarkHz = 20;
    layer.QpulseWidth = 12.5;
    layer.OpenDelay = -150;
    layer.CloseDelay = 80;
    layer.EndDelay = 999;
    layer.TurningDelay = 9;
    layer.JumpVel = 3000;
    layer.JumpDelay = 300;
    layer.MarkDelay = 50;
    layer.nJumpDelayMin = 7;
    layer.SetPointTime = 12999;
    layer.ValveElec = 1.25;
    layer.dbJumpDelayMaxLen = 1.0 / 3;
    layer.UseDefault = false;
    MainWindow::Instance()->GetDoc("B")->GetLayerParams()->SetLayerData(19, layer);

    struct Case {
        MarkCardType card;
        const char* frequency;
    };
    for (const Case& c : {Case{MarkCard_FIBER, "20000"}, Case{MarkCard_YLR, "20"}, Case{MarkCard_SPI, "20000"},
                          Case{MarkCard_EP, "20000"}, Case{MarkCard_YAG, "20"}}) {
        MarkingMParam_TQ::Instance()->SetMarkCardType(c.card);
        EXPECT_EQ(scribe.Ask("_TQGetLayerParas(1,19);"),
                  U("_TQGetLayerParas(0,2,123.5,1500,66.6,4,%1,12.5,-150,80,9,3000,300,50,7,12,1.25,0.333333,0);")
                      .arg(QString::fromLatin1(c.frequency)))
            << c.card;
    }
}

TEST_F(ScribePortTest, LayerQueriesThatCannotBeAnsweredSayWhy)
{
    struct Case {
        const char* command;
        const char* reply;
    };
    const Case cases[] = {
        {"_TQGetLayerParas(0);", "1,有效数据长度错误"},
        {"_TQGetLayerParas();", "1,数据格式错误"},
        {"_TQGetLayerParas(0,1;", "1,数据格式错误"},
        {"x)_TQGetLayerParas(0,1;", "1,数据格式错误"},
        {"_TQGetLayerParas(2,0);", "1,文档号超出范围"},
        {"_TQGetLayerParas(-1,0);", "1,文档号超出范围"},
        {"_TQGetLayerParas(0,20);", "1,数据格式错误"},
        {"_TQGetLayerParas(0,-1);", "1,数据格式错误"},
        {"_TQGetLayerParas(0,abc);", "1,数据格式错误"},
        {"_TQGetLayerParas(0,1.5);", "1,数据格式错误"},
        {"_TQGetLayerParas(0x1,0);", "1,数据格式错误"},
        {"_TQGetLayerParas(0,3x);", "1,数据格式错误"},
        {"_TQGetLayerParas(,0);", "1,数据格式错误"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scribe.Ask(c.command), U("_TQGetLayerParas(") + U(c.reply) + U(");")) << c.command;
    // The default layer of document 1 for comparison: the query itself works.
    EXPECT_TRUE(scribe.Ask("_TQGetLayerParas(1,0);").startsWith(U("_TQGetLayerParas(0,")));
}

// --- offset runs ---------------------------------------------------------------

TEST_F(ScribePortTest, AnOffsetRunLoadsItsRecordsInOrderAndRunsTheDocumentOnce)
{
    const int before = Tasks();
    EXPECT_EQ(scribe.Ask("_TQSetOffset(1%1.5,-2,0.01,10,20,0,0#-3,4.25,-0.5,0,0,7,8);"),
              U("_TQSetOffset(0,文档执行成功);"));
    EXPECT_EQ(Tasks(), before + 1);
    EXPECT_EQ(MainWindow::Instance()->GetActiveView(), MainWindow::Instance()->GetDoc("B"));
    const QVector<CCDBufdata> records = TakeCorrections();
    ASSERT_EQ(records.size(), 2);
    const CCDBufdata expected[] = {Record(1.5, -2, 0.01, 10, 20), Record(-3, 4.25, -0.5, 0, 0)};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(records[i].m_nKind, CCDBufdata::Offset);
        EXPECT_DOUBLE_EQ(records[i].m_dbOffsetX, expected[i].m_dbOffsetX) << i;
        EXPECT_DOUBLE_EQ(records[i].m_dbOffsetY, expected[i].m_dbOffsetY) << i;
        EXPECT_DOUBLE_EQ(records[i].m_dbAngle, expected[i].m_dbAngle) << i;
        EXPECT_DOUBLE_EQ(records[i].m_dbCenterX, expected[i].m_dbCenterX) << i;
        EXPECT_DOUBLE_EQ(records[i].m_dbCenterY, expected[i].m_dbCenterY) << i;
        // The two trailing fields are not used.
        EXPECT_EQ(records[i].m_dbOffsetX2, 0) << i;
        EXPECT_EQ(records[i].m_dbOffsetY2, 0) << i;
        EXPECT_TRUE(records[i].m_bGalvo) << i;
        EXPECT_FALSE(records[i].m_bMotion) << i;
        EXPECT_TRUE(records[i].m_vShapes.isEmpty()) << i;
    }

    // Without records the buffer keeps what it holds.
    MarkShapeContainer::AddCCDBuf(Record(9, 9, 0, 0, 0));
    EXPECT_EQ(scribe.Ask("_TQSetOffset(0);"), U("_TQSetOffset(0,文档执行成功);"));
    EXPECT_EQ(Tasks(), before + 2);
    EXPECT_EQ(MainWindow::Instance()->GetActiveView(), MainWindow::Instance()->GetDoc("A"));
    const QVector<CCDBufdata> kept = TakeCorrections();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].m_dbOffsetX, 9);
}

TEST_F(ScribePortTest, OffsetCommandsWithBadNumbersOrRecordsRunNothingAndLeaveTheBufferAlone)
{
    struct Case {
        const char* command;
        const char* reply;
    };
    const Case cases[] = {
        {"_TQSetOffset(0%1,2,3);", "1,有效数据长度错误"},
        {"_TQSetOffset(0%1,2,3,4,5,6,7,8);", "1,有效数据长度错误"},
        {"_TQSetOffset(0%1,2,3,4,5,6,7#1,2);", "1,有效数据长度错误"},
        {"_TQSetOffset(0%);", "1,有效数据长度错误"},
        {"_TQSetOffset(0%1,2,3,4,5,6,7#);", "1,有效数据长度错误"},
        {"_TQSetOffset(0%x,2,3,4,5,6,7);", "1,数据格式错误"},
        {"_TQSetOffset(0%1,2,3,4,5,6,);", "1,数据格式错误"},
        {"_TQSetOffset(0%1,nan,3,4,5,6,7);", "1,数据格式错误"},
        {"_TQSetOffset(0%1,2,inf,4,5,6,7);", "1,数据格式错误"},
        {"_TQSetOffset(0%1,2,3,1e999,5,6,7);", "1,数据格式错误"},
        {"_TQSetOffset(0%1,2,3,4,5x,6,7);", "1,数据格式错误"},
        {"_TQSetOffset(0%1,2,3,4,5,6,7#1,2,3,4,5,6,seven);", "1,数据格式错误"},
        {"_TQSetOffset(zero%1,2,3,4,5,6,7);", "1,数据格式错误"},
        {"_TQSetOffset(0.5);", "1,数据格式错误"},
        {"_TQSetOffset();", "1,数据格式错误"},
        {"_TQSetOffset(0;", "1,数据格式错误"},
        {"_TQSetOffset(2);", "1,文档号超出范围"},
        {"_TQSetOffset(-1%1,2,3,4,5,6,7);", "1,文档号超出范围"},
    };
    const int before = Tasks();
    for (const Case& c : cases) {
        MarkShapeContainer::AddCCDBuf(Record(9, 9, 0, 0, 0));
        EXPECT_EQ(scribe.Ask(c.command), U("_TQSetOffset(") + U(c.reply) + U(");")) << c.command;
        const QVector<CCDBufdata> kept = TakeCorrections();
        ASSERT_EQ(kept.size(), 1) << c.command;
        EXPECT_EQ(kept[0].m_dbOffsetX, 9) << c.command;
    }
    EXPECT_EQ(Tasks(), before);
}

TEST_F(ScribePortTest, AnOffsetRunWhileAnotherSourceRunsIsRefused)
{
    HoldRuns();
    host.Send(U("RunManualStart"), {"0", "0"});
    ASSERT_TRUE(WaitRunOnCard());
    const int before = Tasks();
    MarkShapeContainer::AddCCDBuf(Record(9, 9, 0, 0, 0));
    EXPECT_EQ(scribe.Ask("_TQSetOffset(0%1,2,3,4,5,6,7);"), U("_TQSetOffset(1,文档正在运行中);"));
    EXPECT_EQ(TakeCorrections().size(), 1);
    EXPECT_EQ(Tasks(), before);
    // A stop from the scribe port ends the HSX host's run too.
    EXPECT_EQ(scribe.Ask(kStopCommand), U(kStopReply));
    EXPECT_EQ(host.Reply(), U("1,文档执行失败"));
}

TEST_F(ScribePortTest, OffsetRunsQueueOneAtATimeAndAStopDropsTheQueuedOnes)
{
    HoldRuns();
    scribe.Send("_TQSetOffset(0);_TQSetOffset(1);");
    ASSERT_TRUE(WaitRunOnCard());
    const int running = Tasks();
    // The second waits for the first instead of being refused.
    Sim().HoldTask(0);
    EXPECT_EQ(scribe.Next(), U("_TQSetOffset(0,文档执行成功);"));
    EXPECT_EQ(scribe.Next(), U("_TQSetOffset(0,文档执行成功);"));
    EXPECT_EQ(Tasks(), running + 1);

    HoldRuns();
    scribe.Send("_TQSetOffset(0);_TQSetOffset(1);");
    ASSERT_TRUE(WaitFor([&] { return Tasks() == running + 2 && Sim().TaskRunning() != 0; }));
    EXPECT_EQ(scribe.Ask(kStopCommand), U(kStopReply));
    // The queued one ends as stopped, before the held one has wound down.
    QStringList replies{scribe.Next(), scribe.Next()};
    replies.sort();
    EXPECT_EQ(replies, QStringList({U("_TQSetOffset(1,文档执行失败);"), U("_TQSetOffset(1,文档执行失败);")}));
    EXPECT_EQ(scribe.RepliesBeforeProbe(), QStringList());
    EXPECT_EQ(Tasks(), running + 2);
}

// --- hosts -----------------------------------------------------------------------

TEST_F(ScribePortTest, ANewHostReplacesTheOldOneWhichGetsNothingMoreAndLeavesNoHalfCommand)
{
    HoldRuns();
    scribe.Send("_TQSetOffset(0);");
    ASSERT_TRUE(WaitRunOnCard());
    // The half command arrives with a probe, so it is known to be in.
    scribe.Send(QByteArray(kProbe) + "_TQMarkSt");
    ASSERT_EQ(scribe.Next(), U(kProbeReply));

    ScribeHost next;
    ASSERT_TRUE(next.Connect());
    EXPECT_TRUE(scribe.WaitClosed());
    // The old host's half command is not completed by the new host's text
    // (which would stop the held run and answer).
    next.Send("op();");
    Sim().HoldTask(0);
    // Offset runs go one at a time: this one's reply follows the old one's,
    // which belonged to the old host and reaches nobody.
    EXPECT_EQ(next.Ask("_TQSetOffset(0);"), U("_TQSetOffset(0,文档执行成功);"));
    EXPECT_EQ(next.RepliesBeforeProbe(), QStringList());
}

TEST_F(ScribePortTest, AHostThatLeavesIsForgottenAndItsLateReplyReachesNobody)
{
    HoldRuns();
    scribe.Send("_TQSetOffset(0);");
    ASSERT_TRUE(WaitRunOnCard());
    scribe.Socket().abort();
    ASSERT_TRUE(WaitFor([] { return !HostResponseTcp::Instance()->HasClient(); }));

    ScribeHost next;
    ASSERT_TRUE(next.Connect());
    Sim().HoldTask(0);
    EXPECT_EQ(next.Ask("_TQSetOffset(0);"), U("_TQSetOffset(0,文档执行成功);"));
    EXPECT_EQ(next.RepliesBeforeProbe(), QStringList());
}

// --- hostile hosts, with the GUI thread watched throughout -------------------------

TEST_F(ScribePortTest, HostsThatConnectAndCloseLeaveTheNextOneUnharmed)
{
    for (int i = 0; i < 20; ++i) {
        QTcpSocket passing;
        passing.connectToHost(QHostAddress::LocalHost, kScribePort);
        ASSERT_TRUE(passing.waitForConnected(5000));
        if (i % 2) {
            passing.write("_TQMarkSt");
            passing.flush();
        }
        passing.abort();
    }
    ScribeHost next;
    ASSERT_TRUE(next.Connect());
    EXPECT_EQ(next.Ask(kStopCommand), U(kStopReply));
}

TEST_F(ScribePortTest, HalfACommandThatStallsHoldsNothingUp)
{
    scribe.Send("_TQGetLayerParas(0,");
    QTest::qWait(300);
    EXPECT_TRUE(scribe.Next(10).isEmpty());
    scribe.Send("0);");
    EXPECT_TRUE(scribe.Next().startsWith(U("_TQGetLayerParas(0,")));
}

TEST_F(ScribePortTest, AMegabyteOfJunkIsDroppedAndTheCommandAfterItAnswered)
{
    QByteArray junk(1 << 20, Qt::Uninitialized);
    for (char& byte : junk) {
        do
            byte = char(QRandomGenerator::global()->bounded(256));
        while (byte == '\0' || byte == ';');
    }
    scribe.Send(junk + ";");
    EXPECT_EQ(scribe.Ask(kStopCommand), U(kStopReply));
    EXPECT_TRUE(HostResponseTcp::Instance()->HasClient());
}

// The two limits move megabytes through the window's thread by design: these
// cases hold the port to its limits, the cases above hold the window to its pace.
TEST_F(ScribePortTest, MoreThanFourMebibytesWithoutASemicolonDropTheHost)
{
    gaps.reset();
    scribe.Send(QByteArray(HostResponseTcp::kMaxPendingBytes - 16, 'x'));
    // Just under the limit the host stays.
    EXPECT_EQ(scribe.RepliesBeforeProbe(), QStringList());
    scribe.Send(QByteArray(HostResponseTcp::kMaxPendingBytes + 1, 'x'));
    EXPECT_TRUE(scribe.WaitClosed(10000));

    ScribeHost next;
    ASSERT_TRUE(next.Connect());
    EXPECT_EQ(next.Ask(kStopCommand), U(kStopReply));
}

TEST_F(ScribePortTest, AHostThatTakesNoneOfItsRepliesIsDroppedPastTheirLimit)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the 200,000 replies this needs take minutes in an AddressSanitizer build";
#endif
    gaps.reset();
    // The test's host stops reading; the system's buffers fill first, then
    // the replies wait in the scribe port.
    scribe.Socket().setReadBufferSize(1);
    // The system may grow a silent host's receive buffer to tens of megabytes
    // and take every reply; a small fixed one leaves them to the scribe port.
    const int kernelBuffer = 64 * 1024;
    ASSERT_EQ(::setsockopt(int(scribe.Socket().socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &kernelBuffer,
                           sizeof kernelBuffer),
              0);
    QByteArray flood;
    for (int i = 0; i < 200000; ++i)
        flood += "_TQGetLayerParas(0,0);";
    scribe.Send(flood);
    // Tens of thousands of commands are answered first: a guard against a
    // port that never drops the host.
    EXPECT_TRUE(QTest::qWaitFor([] { return !HostResponseTcp::Instance()->HasClient(); }, 30000));

    ScribeHost next;
    ASSERT_TRUE(next.Connect());
    EXPECT_EQ(next.Ask(kStopCommand), U(kStopReply));
}

}
