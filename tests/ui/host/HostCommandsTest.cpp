// The executor through the HSX port: the replies and refusals of the run and
// document commands, a host run held on the card and stopped, a host run
// stopped on its way to the card while the card's stop is slowed, the busy rule
// beside other run sources, offset runs, the run-data text, and the end of
// host runs and offset runs when the window is cleared.

#include "HostFixture.h"

#include "../mainwindow/HeldLayerTable.h"
#include "../mainwindow/PlatformGridRun.h"
#include "../mainwindow/SlowCardStop.h"

#include "ActiveRuns.h"
#include "FullDisk.h"
#include "Form_Marking.h"
#include "MarkShapeContainer.h"
#include "MarkingMParam_TQ.h"
#include "RunDataGather.h"
#include "SystemParam.h"

#include <QAction>
#include <QSignalSpy>
#include <QThreadPool>
#include <atomic>
#include <memory>

namespace {

class HostCommandsTest : public HostFixture
{
};

TEST_F(HostCommandsTest, EachCommandGetsItsReplyOrNoneAndRefusalsChangeNothing)
{
    StartHost();
    struct Case {
        const char* name;
        QStringList params;
        const char* reply;  // null: no reply
    };
    const Case withoutDocument[] = {
        {"RunManualStart", {"0", "0"}, "1,无打开的文档"},
        {"RunManualStop", {""}, "0,终止运行成功"},
    };
    for (const Case& c : withoutDocument) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host.Ask(c.name, c.params), U(c.reply));
    }
    OpenDoc("Empty", false);
    const Case cases[] = {
        {"RunManualStart", {"0", "0"}, "1,流程为空"},
        {"RunManualStart", {"0"}, "1,数据格式错误"},
        {"SetCurDoc", {""}, "1,接收消息列表为空"},
        {"SetCurDoc", {"Nope"}, "1,切换文档失败"},
        {"SetCurDoc", {"empty"}, "1,切换文档失败"},
        {"SetCurDoc", {"Empty"}, "0,文档切换成功"},
        {"SyncFile", {""}, "1,接收消息列表个数错误,个数为1"},
        {"SyncFile", {"", "A", ""}, "1,接收消息列表个数错误,个数为3"},
        {"StandardBoxCalib", {"0"}, nullptr},
        {"Hello", {"0"}, nullptr},
        {"ManualHighBoxCalib", {"7"}, "0,手动高精度校正成功"},
        {"RunManualStopNow", {""}, "0,终止运行成功"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply)
            EXPECT_EQ(host.Ask(c.name, c.params), U(c.reply));
        else
            EXPECT_TRUE(host.AskExpectingNoReply(c.name, c.params));
    }
    EXPECT_EQ(OpenNames(), QStringList{"Empty"});
    EXPECT_FALSE(QFile::exists(Env().Path("MarkFile/A.mkf")));
}

TEST_F(HostCommandsTest, SyncStopsAtABadNameKeepingTheEarlierDocumentAndNamesAreMatchedAsStored)
{
    StartHost();
    OpenDoc("Old");
    EXPECT_EQ(host.Ask("SyncFile", {"", "Plan", "", "../x"}), U("1,../x文档同步失败"));
    EXPECT_EQ(OpenNames(), QStringList{"Plan"});
    EXPECT_TRUE(QFile::exists(Env().Path("MarkFile/Plan.mkf")));
    EXPECT_FALSE(QFile::exists(Env().Path("x.mkf")));
    EXPECT_EQ(host.Ask("SetCurDoc", {"plan"}), U("1,切换文档失败"));
    EXPECT_EQ(host.Ask("SetCurDoc", {"Plan"}), U("0,文档切换成功"));
    EXPECT_EQ(host.Ask("SyncFile", {"", "A", "", "B"}), U("0,文档同步成功"));
    EXPECT_EQ(OpenNames(), (QStringList{"A", "B"}));
}

TEST_F(HostCommandsTest, SyncTextHoldingNeitherSectionKeepsTheStoredDocumentAndEndsTheSync)
{
    StartHost();
    ASSERT_TRUE(OpenDoc("Plan")->SaveDoc());
    const QByteArray stored = Env().Dir().readFile("MarkFile/Plan.mkf");
    ASSERT_TRUE(stored.contains("MarkShapeBeg"));
    // One line each, as the link carries them: a marker alone is a whole
    // line, but no end follows it.
    const char* const notDocuments[] = {"Plan", "MarkShapeBeg", "MarkShapeBeg MarkShapeEnd", "LayerParamExEnd"};
    for (const char* text : notDocuments) {
        SCOPED_TRACE(text);
        const int logged = ErrorLog().count("Plan");
        EXPECT_EQ(host.Ask("SyncFile", {"", "A", U(text), "Plan", "", "B"}), U("1,Plan文档同步失败"));
        EXPECT_EQ(Env().Dir().readFile("MarkFile/Plan.mkf"), stored);
        EXPECT_EQ(OpenNames(), QStringList{"A"}) << "the pair before stays open, the rest are closed";
        EXPECT_FALSE(QFile::exists(Env().Path("MarkFile/B.mkf")));
        EXPECT_EQ(ErrorLog().count("Plan"), logged + 1);
    }
}

TEST_F(HostCommandsTest, AHostRunMarksTheCurrentDocumentAndRepliesWhenItEnds)
{
    StartHost();
    OpenDoc("P");
    const int tasks = Sim().TaskCount();
    EXPECT_EQ(host.Ask("RunManualStart", {"0", "0"}), U("0,文档执行成功"));
    EXPECT_GT(Sim().TaskCount(), tasks);
    ASSERT_TRUE(WaitHostIdle());
    // A mark type that is no number is a work run; loop 2 a single pass.
    EXPECT_EQ(host.Ask("RunManualStart", {"abc", "2"}), U("0,文档执行成功"));
    ASSERT_TRUE(WaitHostIdle());
    EXPECT_TRUE(Action("actionMark")->isEnabled());
    // Loop 1 asks the marking loop to repeat until stopped.
    SystemParam::Instance()->SetBufLoop(true);
    host.Send("RunManualStart", {"abc", "1"});
    ASSERT_TRUE(WaitFor([] { return ExternalResponse::Instance()->HasActiveWork(); }));
    QTest::qWait(300);
    EXPECT_TRUE(ExternalResponse::Instance()->HasActiveWork());
    EXPECT_EQ(host.Ask("RunManualStop", {""}), U("1,文档执行失败"));
    EXPECT_EQ(host.Reply(), U("0,终止运行成功"));
    ASSERT_TRUE(WaitHostIdle());
    SystemParam::Instance()->SetBufLoop(false);
}

// A host run whose document could not be saved while it marked (a text
// object saves it after each step of its text) fails, and the reply names
// the document rather than telling of a run that failed in general.
TEST_F(HostCommandsTest, AHostRunWhoseDocumentCouldNotBeSavedRepliesWhichDocument)
{
    StartHost();
    QRulerView* doc = OpenDoc("P");
    ASSERT_NE(doc, nullptr);
    HoldRuns();
    host.Send("RunManualStart", {"0", "0"});
    ASSERT_TRUE(WaitRunOnCard());
    {
        const FullDisk disk(Env().Path("MarkFile"));
        EXPECT_FALSE(doc->GetMarkTools()->SaveDoc());
    }
    Sim().HoldTask(0);
    EXPECT_EQ(host.Reply(), U("1,保存失败:P"));
    ASSERT_TRUE(WaitHostIdle());
    // Saved again, the next run succeeds.
    EXPECT_EQ(host.Ask("RunManualStart", {"0", "0"}), U("0,文档执行成功"));
    ASSERT_TRUE(WaitHostIdle());
}

TEST_F(HostCommandsTest, AHeldHostRunRefusesEverySourceAndItsStopRepliesAfterTheRunWithoutBlockingTheGui)
{
    MainWindow* window = StartHost();
    OpenDoc("P");
    OpenDoc("Q");
    HoldRuns();
    host.Send("RunManualStart", {"0", "0"});
    ASSERT_TRUE(WaitRunOnCard());
    ASSERT_TRUE(WaitFor([] { return !Action("actionMark")->isEnabled(); }));
    EXPECT_FALSE(Action("actionMultiDocMark")->isEnabled());
    EXPECT_TRUE(ActiveRuns::AnyActive());

    EXPECT_EQ(host.Ask("RunManualStart", {"0", "0"}), U("1,文档正在运行中"));
    EXPECT_EQ(host.Ask("SetCurDoc", {"P"}), U("1,文档正在运行中"));
    EXPECT_EQ(host.Ask("SyncFile", {"", "R"}), U("1,文档正在运行中"));
    EXPECT_EQ(host.Ask("StandrdBoxCalib", QVector<QString>(25, "1").toList()), U("1,文档正在运行中"));
    EXPECT_EQ(OpenNames(), (QStringList{"P", "Q"}));
    EXPECT_EQ(window->GetActiveView()->GetFileName(), "Q");
    // The run box starts nothing beside the host's run.
    Form_Marking::Instance()->StartMark(false);
    EXPECT_FALSE(Form_Marking::Instance()->IsRunning());

    GapWatch watch;
    host.Send("RunManualStop", {""});
    EXPECT_EQ(host.Reply(), U("1,文档执行失败"));
    EXPECT_EQ(host.Reply(), U("0,终止运行成功"));
    EXPECT_LT(watch.LongestGapMs(), kGuiGapLimitMs);
    ASSERT_TRUE(WaitHostIdle());
    ASSERT_TRUE(WaitFor([] { return Action("actionMark")->isEnabled(); }));
    EXPECT_TRUE(Action("actionMultiDocMark")->isEnabled());
    EXPECT_FALSE(ActiveRuns::AnyActive());
}

// The host's stop while a host run is on its way to the card, its layer
// table not yet sent. The card's stop finds nothing to stop, and the rest of
// the stop comes only after the run has gone on or ended: the run must know
// of the stop before the card is told, and so never reaches the card.
TEST_F(HostCommandsTest, AHostStopEndsAHostRunOnItsWayToTheCardBeforeItGetsThere)
{
    // With axes on the card, its stop stops them too, where the stop is slowed.
    ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini", PlatformGridRun::kTwoAxes));
    StartHost();
    OpenDoc("P");
    // The stop waits after a task the card has ended.
    ASSERT_EQ(host.Ask("RunManualStart", {"0", "0"}), U("0,文档执行成功"));
    ASSERT_TRUE(WaitHostIdle());
    HeldLayerTable table;
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        table.Arm();
        host.Send("RunManualStart", {"0", "0"});
        ASSERT_TRUE(table.WaitHeld());
        int tasks = -1;
        SlowCardStop slowStop(
            Sim(), [&] { return Sim().TaskCount() > tasks || !ExternalResponse::Instance()->HasActiveWork(); },
            [&] {
                tasks = Sim().TaskCount();
                table.Release();
            });
        slowStop.Arm(Sim().TaskCount() - 1);
        host.Send("RunManualStop", {""});
        QStringList replies;
        for (int k = 0; k < 2; ++k)
            replies << host.Reply();
        table.Release();
        ASSERT_TRUE(WaitHostIdle());

        EXPECT_TRUE(slowStop.Waited()) << "the card's stop came first and the run had its time";
        EXPECT_EQ(replies, (QStringList{U("1,文档执行失败"), U("0,终止运行成功")}));
        EXPECT_EQ(Sim().TaskCount(), tasks) << "the run reached the card after the stop";
        EXPECT_TRUE(WaitFor([] { return Action("actionMark")->isEnabled(); }));
    }
    QFile::remove(Env().Path("ini/Card1AxisPara.ini"));
}

TEST_F(HostCommandsTest, WhileAnotherSourceIsActiveWithAnIdleCardDocumentsAreNotTouched)
{
    // A job waiting for its triggers, or a stopped run whose worker has not
    // ended yet: the card is idle, the worker is not.
    StartHost();
    OpenDoc("P");
    int owner = 0;
    ActiveRuns::Register(&owner, [] { return true; });
    ASSERT_EQ(CardStatus(), MarkStatus_Stop);
    EXPECT_EQ(host.Ask("RunManualStart", {"0", "0"}), U("1,文档正在运行中"));
    EXPECT_EQ(host.Ask("SetCurDoc", {"P"}), U("1,文档正在运行中"));
    EXPECT_EQ(host.Ask("SyncFile", {"", "R"}), U("1,文档正在运行中"));
    QString msg;
    EXPECT_FALSE(ExternalResponse::Instance()->TQSetOffset(QStringLiteral("P"), {}, msg));
    ActiveRuns::Unregister(&owner);
    EXPECT_EQ(msg, U("文档正在运行中"));
    EXPECT_EQ(OpenNames(), QStringList{"P"});
    EXPECT_TRUE(QFile::exists(Env().Path("MarkFile/P.mkf")));
    EXPECT_FALSE(QFile::exists(Env().Path("MarkFile/R.mkf")));
}

TEST_F(HostCommandsTest, TheEndOfRunReplyOfAHostThatLeftReachesNobodyNotEvenAHostThatCameAfter)
{
    StartHost();
    OpenDoc("P");
    HoldRuns();
    host.Send("RunManualStart", {"0", "0"});
    ASSERT_TRUE(WaitRunOnCard());
    host.Close();
    HostClient next;
    ASSERT_TRUE(next.Connect());
    EXPECT_EQ(next.Ask("RunManualStop", {""}), U("0,终止运行成功"));
    EXPECT_EQ(next.Reply(300), QString());
}

// Runs a synchronous offset call on a pool worker, as the scribe port does.
struct OffsetCall {
    std::atomic<bool> done{false};
    bool result = false;
    QString msg;
    bool cardOpenAtReturn = false;
};

std::shared_ptr<OffsetCall> OffsetOnWorker(std::function<bool(QString&)> call)
{
    auto state = std::make_shared<OffsetCall>();
    QThreadPool::globalInstance()->start([state, call] {
        state->result = call(state->msg);
        state->cardOpenAtReturn = MarkCardInstance::Instance()->IsCardOpend();
        state->done = true;
    });
    return state;
}

CCDBufdata Offset(double x, double y)
{
    CCDBufdata record;
    record.m_dbOffsetX = x;
    record.m_dbOffsetY = y;
    return record;
}

TEST_F(HostCommandsTest, OffsetRunsSelectTheirDocumentLoadTheRecordsInOrderAndReportTheirResult)
{
    MainWindow* window = StartHost();
    OpenDoc("A");
    OpenDoc("B");
    window->SetCurDoc(0);
    ExternalResponse* executor = ExternalResponse::Instance();
    MarkShapeContainer::ClearCCDBuf();

    struct Case {
        const char* what;
        std::function<bool(QString&)> call;
        bool result;
        const char* msg;
        const char* current;
    };
    const QVector<CCDBufdata> two{Offset(1, 2), Offset(3, 4)};
    const Case cases[] = {
        {"index 1 with two records", [&](QString& m) { return executor->TQSetOffset(1, two, m); }, true,
         "文档执行成功", "B"},
        {"index 2 of 2", [&](QString& m) { return executor->TQSetOffset(2, {}, m); }, false, "文档号超出范围", "B"},
        {"name A", [&](QString& m) { return executor->TQSetOffset(QStringLiteral("A"), {}, m); }, true,
         "文档执行成功", "A"},
        {"name a", [&](QString& m) { return executor->TQSetOffset(QStringLiteral("a"), {}, m); }, false,
         "该文档不存在", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto call = OffsetOnWorker(c.call);
        ASSERT_TRUE(WaitFor([&] { return call->done.load(); }));
        EXPECT_EQ(call->result, c.result);
        EXPECT_EQ(call->msg, U(c.msg));
        EXPECT_EQ(window->GetActiveView()->GetFileName(), c.current);
        ASSERT_TRUE(WaitHostIdle());
    }
    // The records wait in order; a run without records left them alone.
    CCDBufdata first, second, none;
    ASSERT_TRUE(MarkShapeContainer::GetCCDBuf(first));
    ASSERT_TRUE(MarkShapeContainer::GetCCDBuf(second));
    EXPECT_FALSE(MarkShapeContainer::GetCCDBuf(none));
    EXPECT_EQ(first.m_dbOffsetX, 1);
    EXPECT_EQ(second.m_dbOffsetY, 4);

    // The forms that return at once report only a refusal.
    QSignalSpy finished(executor, &ExternalResponse::MarkFinish);
    executor->TQSetOffset(5, {});
    executor->TQSetOffset(QStringLiteral("zz"), {});
    HoldRuns();
    executor->TQSetOffset(0, {});
    ASSERT_TRUE(WaitRunOnCard());
    executor->TQSetOffset(QStringLiteral("A"), {});
    ASSERT_EQ(finished.size(), 3);
    EXPECT_EQ(finished[0], (QVariantList{false, U("文档号超出范围")}));
    EXPECT_EQ(finished[1], (QVariantList{false, U("该文档不存在")}));
    EXPECT_EQ(finished[2], (QVariantList{false, U("文档正在运行中")}));
    executor->TQMarkStop();
    ASSERT_TRUE(WaitHostIdle());
}

TEST_F(HostCommandsTest, DurationsAndTheRunDataText)
{
    struct Duration {
        long long ms;
        const char* text;
    };
    const Duration durations[] = {
        {0, "00:00:00.000"},         {999, "00:00:00.999"},          {61001, "00:01:01.001"},
        {3599999, "00:59:59.999"},   {86399999, "23:59:59.999"},     {90061001, "25:01:01.001"},
        {360000000, "100:00:00.000"},
    };
    for (const Duration& d : durations)
        EXPECT_EQ(ExternalResponse::FormatHHMMSS3(d.ms), d.text) << d.ms;

    StartHost();
    ExternalResponse* executor = ExternalResponse::Instance();
    QString text = "x";
    EXPECT_FALSE(executor->TQGetSendRunData(text));
    EXPECT_EQ(text, U("当前文档为空"));

    OpenDoc("P");
    RunDataGather* data = RunDataGather::Instance();
    LayerData layer;
    layer.Powers = 55.5;
    layer.MarkHz = 20;
    layer.QpulseWidth = 50;
    layer.Vel = 1234.5;
    struct Case {
        const char* what;
        bool result;
        QVector<LayerData> layers;
        MarkCardType type;
        const char* text;
    };
    const MarkCardType kilohertzType = static_cast<MarkCardType>(0);
    const MarkCardType hertzType = static_cast<MarkCardType>(1);
    const Case cases[] = {
        {"no layers", false, {}, kilohertzType, "1,"},
        {"kilohertz card", true, {LayerData(), layer}, kilohertzType, "0,55.500,20000,25.000,1234.500,4321"},
        {"hertz card", true, {layer}, hertzType, "0,55.500,20,25000.000,1234.500,4321"},
    };
    const MarkCardType before = MarkingMParam_TQ::Instance()->GetMarkCardType();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data->SetRunResult(c.result);
        data->SetLayerList(c.layers);
        data->SetRunTime(4321);
        MarkingMParam_TQ::Instance()->SetMarkCardType(c.type);
        text.clear();
        EXPECT_TRUE(executor->TQGetSendRunData(text));
        EXPECT_EQ(text, U(c.text));
    }
    MarkingMParam_TQ::Instance()->SetMarkCardType(before);
}

TEST_F(HostCommandsTest, ClearingTheWindowEndsAHeldHostRunAndAHeldOffsetRunBeforeTheCardCloses)
{
    StartHost();
    OpenDoc("A");
    OpenDoc("B");
    HoldRuns();
    host.Send("RunManualStart", {"0", "0"});
    ASSERT_TRUE(WaitRunOnCard());
    MainWindow::ClearMainWnd();
    EXPECT_FALSE(ExternalResponse::Instance()->HasActiveWork());
    EXPECT_FALSE(Card()->IsCardOpend());
    HostLinks::Shutdown();

    FreshCard();
    StartHost();
    OpenDoc("A");
    HoldRuns();
    ExternalResponse* executor = ExternalResponse::Instance();
    auto call = OffsetOnWorker([executor](QString& m) { return executor->TQSetOffset(0, {}, m); });
    ASSERT_TRUE(WaitRunOnCard());
    MainWindow::ClearMainWnd();
    EXPECT_TRUE(call->done.load());
    EXPECT_FALSE(call->result);
    EXPECT_EQ(call->msg, U("文档执行失败"));
    EXPECT_TRUE(call->cardOpenAtReturn);
    EXPECT_FALSE(Card()->IsCardOpend());
}

} // namespace
