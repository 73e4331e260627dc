// The main window's run paths on the simulated card: run, stop, pause,
// preview, door and alarm inputs on the run windows, the run keys by the
// visible run window, the start-up modes, the end of a held run at
// shutdown before the card closes, and stops that reach a looped run while
// the rest of the card's stop is slowed.

#include "JobFixture.h"

#include "../mainwindow/HeldLayerTable.h"
#include "../mainwindow/PlatformGridRun.h"
#include "../mainwindow/SlowCardStop.h"

#include "ActiveRuns.h"
#include "ExternalResponse.h"
#include "GlassParam.h"
#include "SystemParam.h"
#include "IOCheckedSys.h"
#include "InputFunctions.h"
#include "ShowDebugInfo.h"
#include "MarkShapeContainer.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

const uint32_t kRun = 1u << 0, kStop = 1u << 1, kDoor = 1u << 2, kEmergency = 1u << 3, kLaserAlarm = 1u << 4,
               kChiller = 1u << 5, kPause = 1u << 6, kPreview = 1u << 7, kJobInput = 1u << 9;
// Bits 22 to 25 carry the fibre laser's state; 2 is "no alarm".
const uint32_t kLaserQuiet = 2u << 22;

// Where a looped run stands when a stop comes.
enum class Standing { OnTheCard, BetweenPasses, OnItsWayToTheCard };

class RunPathsTest : public JobFixture
{
protected:
    void SetUp() override
    {
        JobFixture::SetUp();
        GlassParam::Instance()->SetCheckSafeInRun(false);
        GlassParam::Instance()->SetSafeTrigerType(SafeTriger_Stop);
        Sim().SetInputs(kLaserQuiet);
        WriteFunctions(0);
    }

    // The input functions on their bits, each active high; the stop input
    // acts after `stopDelayMs` when that is not 0. Read when the window starts.
    void WriteFunctions(int stopDelayMs)
    {
        WriteInputFunctions(Env().Path("ini/IOUsed.ini"),
                            {ActiveHigh("运行", kRun), ActiveHigh("终止", kStop, stopDelayMs),
                             ActiveHigh("机台安全门1", kDoor), ActiveHigh("急停按钮", kEmergency),
                             ActiveHigh("激光器报警", kLaserAlarm), ActiveHigh("水冷机报警", kChiller),
                             ActiveHigh("暂停", kPause), ActiveHigh("红光预览", kPreview)});
    }

    void SetInputs(uint32_t inputs)
    {
        Sim().SetInputs(kLaserQuiet | inputs);
        ASSERT_TRUE(WaitFor([&] { return Card()->GetInput() == (kLaserQuiet | inputs); }));
        QTest::qWait(100);
    }

    static void Key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(MainWindow::Instance(), &press);
    }

    // A work run that interrupted a red-light loop preview ends just as the
    // window's shutdown begins, with a run input queued meanwhile and, when
    // asked, a host request waiting; the window is gone afterwards.
    void ShutdownAsARedLoopTriggerRunEnds(bool hostRequestWaiting)
    {
        Form_Marking* box = StartBox();
        SystemParam::Instance()->SetEnableTriggerWhenRedLoop(true);
        box->show();
        box->StartMarkPreview(true, true, 10, MarkType_RedLight);
        ASSERT_TRUE(WaitFor([&] { return box->IsRedLoopRun(); }));
        // The run input's hand-over, with the work pass held on the card once
        // the preview has ended.
        box->StopMark();
        ASSERT_TRUE(WaitFor([&] { return !box->IsRunning(); }));
        box->SetRunSelection(MarkType_Work, false);
        HoldPasses();
        box->StartMark(true);
        ASSERT_TRUE(WaitFor([&] { return box->Thread().GetEnableTriggerWhenRedLoop() && Sim().TaskRunning() != 0; }));

        // The worker stays at its very end, with its last signals sent, until
        // the GUI thread has taken the first of them (the end of a trigger run
        // restarts the preview) inside the shutdown.
        std::atomic<bool> atEnd{false};
        std::atomic<bool> mayEnd{false};
        std::atomic<int> passStarts{0};
        QObject::connect(
            &box->Thread(), &MarkingThread::workerEnded, &box->Thread(),
            [&] {
                atEnd = true;
                for (int ms = 0; ms < 20000 && !mayEnd; ++ms)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            Qt::DirectConnection);
        QObject::connect(
            ShowDebugInfo::Instance(), &ShowDebugInfo::AddShowTextSignal, &box->Thread(),
            [&](const QString& line) {
                if (line.contains(QString::fromUtf8("红光循环时触发运行完成")))
                    mayEnd = true;
            },
            Qt::DirectConnection);
        Sim().HoldTask(0);
        // No events meanwhile: the run's end waits in the GUI thread's queue.
        for (int ms = 0; ms < 15000 && !atEnd; ++ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(atEnd);
        QObject::connect(&box->Thread(), &MarkingThread::markstart, &box->Thread(), [&] { ++passStarts; },
                         Qt::DirectConnection);
        // The run input: its polls wait in the queue too.
        Sim().SetInputs(kLaserQuiet | kRun);
        bool offsetDone = true;
        QString offsetText;
        std::thread offsetWorker;
        if (hostRequestWaiting)
            offsetWorker = std::thread(
                [&] { offsetDone = ExternalResponse::Instance()->TQSetOffset(0, QVector<CCDBufdata>(), offsetText); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const int tasks = Sim().TaskCount();

        // Should a run start that nobody stops, the card is stopped from here
        // after a while, so the test fails instead of hanging.
        std::atomic<bool> ended{false};
        std::atomic<bool> forced{false};
        std::thread watchdog([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!ended) {
                if (std::chrono::steady_clock::now() > deadline) {
                    forced = true;
                    Card()->SetMarkStaus(MarkStatus_Stop);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        MainWindow::ClearMainWnd();
        ended = true;
        watchdog.join();
        mayEnd = true;
        if (offsetWorker.joinable()) {
            offsetWorker.join();
            EXPECT_FALSE(offsetDone);
            EXPECT_EQ(offsetText, QString::fromUtf8("文档执行失败"));
        }

        EXPECT_FALSE(forced) << "the shutdown waited for a run that nothing stopped";
        EXPECT_EQ(passStarts, 0);
        EXPECT_EQ(Sim().TaskCount(), tasks);
        EXPECT_EQ(MainWindow::Instance(), nullptr);
        EXPECT_FALSE(Sim().IsOpen());
        SystemParam::Instance()->SetEnableTriggerWhenRedLoop(false);
    }

    // Starts the box's looped run, stops it by `stop` once it stands `at`,
    // and holds the rest of the card's stop until the run has started
    // another pass, given the card another task, or ended. `starts` counts
    // the run's pass starts as its worker makes them.
    void StopALoopedRun(Form_Marking* box, Standing at, const std::function<void()>& stop,
                        const std::atomic<int>& starts)
    {
        // Outlives the run, which may ask it until it ends.
        HeldLayerTable table;
        const int counted = box->RunCount();
        if (at == Standing::OnTheCard)
            HoldPasses();
        if (at == Standing::OnItsWayToTheCard)
            table.Arm();
        box->StartMark(false);
        bool standing = false;
        switch (at) {
        case Standing::OnTheCard:
            standing = WaitPassOnCard();
            break;
        case Standing::BetweenPasses:
            standing = WaitFor([&] { return box->RunCount() > counted; });
            break;
        case Standing::OnItsWayToTheCard:
            standing = table.WaitHeld();
            break;
        }
        int startsAtStop = -1;
        int tasksAtStop = -1;
        bool waited = false;
        if (standing) {
            SlowCardStop slowStop(
                Sim(),
                [&] { return starts > startsAtStop || Sim().TaskCount() > tasksAtStop || !box->IsRunning(); },
                [&] {
                    startsAtStop = starts;
                    tasksAtStop = Sim().TaskCount();
                    table.Release();
                });
            slowStop.Arm(Sim().TaskCount() - 1);
            stop();
            waited = slowStop.Waited();
        } else {
            box->StopMark();
        }
        table.Release();
        Sim().HoldTask(0);
        if (!WaitRunEnded()) {
            box->EndRun();
            FAIL() << "the run went on";
        }
        ASSERT_TRUE(standing) << "the run never stood where it was to be stopped";
        EXPECT_TRUE(waited) << "the card's stop came first and the run had its time";
        EXPECT_EQ(starts, startsAtStop) << "a pass started after the stop";
        EXPECT_EQ(Sim().TaskCount(), tasksAtStop) << "the card got a task after the stop";
        EXPECT_EQ(box->RunCount(), counted + startsAtStop) << "the counter counts the passes started before it";
        EXPECT_EQ(CardStatus(), MarkStatus_Stop);
    }
};

TEST_F(RunPathsTest, ARunInputWithoutARunWindowOpensTheBoxAndTheNextEdgeStartsIt)
{
    Form_Marking* box = StartBox();
    MainWindow* window = MainWindow::Instance();
    HoldPasses();
    EXPECT_EQ(window->MarkWindowIsVisible(), 0);
    SetInputs(kRun);
    EXPECT_EQ(window->MarkWindowIsVisible(), 1);
    EXPECT_FALSE(box->IsRunning());
    SetInputs(0);
    SetInputs(kRun);
    ASSERT_TRUE(WaitPassOnCard());
    EXPECT_TRUE(box->IsRunning());

    // The stop input stops the held pass.
    SetInputs(kStop);
    ASSERT_TRUE(WaitRunEnded());
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);
}

TEST_F(RunPathsTest, ADoorOpeningStopsOrPausesAHeldPassByTheTriggerType)
{
    struct Case {
        int trigerType;
        bool stopped, paused;
    };
    const Case cases[] = {{SafeTriger_Stop, true, false}, {1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigerType);
        GlassParam::Instance()->SetSafeTrigerType(static_cast<SafeTrigerType>(c.trigerType));
        Form_Marking* box = StartBox();
        box->show();
        HoldPasses();
        box->StartMark(false);
        ASSERT_TRUE(WaitPassOnCard());
        SetInputs(kDoor);
        EXPECT_TRUE(MainWindow::Instance()->IsSafeAlarm(MainWindow::SafeDoor1));
        if (c.stopped) {
            EXPECT_TRUE(WaitRunEnded());
        }
        if (c.paused) {
            EXPECT_EQ(CardStatus(), MarkStatus_Pause);
            EXPECT_TRUE(box->IsRunning());
        }
        SetInputs(0);
        MainWindow::ClearMainWnd();
        EXPECT_EQ(Form_Marking::Instance(), nullptr);
    }
}

TEST_F(RunPathsTest, WithCheckSafeInRunADoorOpeningOnAnIdleCardOnlySetsTheSafetyBit)
{
    GlassParam::Instance()->SetCheckSafeInRun(true);
    Form_Marking* box = StartBox();
    MainWindow* window = MainWindow::Instance();
    box->show();
    HoldPasses();
    // The card's mark status reads idle while a pass is held, so anything the
    // door stopped or paused would show: an idle card only gets the bit.
    struct Case {
        int trigerType;
        bool cardIdle;
    };
    for (const Case& c : {Case{SafeTriger_Stop, true}, Case{1, true}, Case{SafeTriger_Stop, false}}) {
        SCOPED_TRACE(testing::Message() << "trigger type " << c.trigerType << (c.cardIdle ? ", idle" : ", marking"));
        GlassParam::Instance()->SetSafeTrigerType(static_cast<SafeTrigerType>(c.trigerType));
        box->StartMark(false);
        ASSERT_TRUE(WaitPassOnCard());
        if (c.cardIdle)
            Card()->SetMarkStaus(MarkStatus_Stop);
        SetInputs(kDoor);
        EXPECT_TRUE(window->IsSafeAlarm(MainWindow::SafeDoor1));
        if (c.cardIdle) {
            EXPECT_TRUE(box->IsRunning());
            EXPECT_NE(Sim().TaskRunning(), 0);
            EXPECT_EQ(CardStatus(), MarkStatus_Stop) << "neither paused nor stopped";
            box->StopMark();
        }
        ASSERT_TRUE(WaitRunEnded());
        // The bit holds while the door is open: a start is refused.
        box->StartMark(false);
        QTest::qWait(100);
        EXPECT_FALSE(box->IsRunning());
        SetInputs(0);
        ASSERT_TRUE(WaitFor([&] { return window->CheckAlarmStatus(); }));
    }
}

TEST_F(RunPathsTest, RunKeysActByTheVisibleRunWindow)
{
    Form_Marking* box = StartBox();
    HoldPasses();
    // No run window: F8 and F7 open the box, nothing starts.
    Key(Qt::Key_F8);
    EXPECT_TRUE(box->isVisible());
    box->hide();
    Key(Qt::Key_F7);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->IsRunning());

    // The box shows: F7 previews, F8 stops, F6 needs a current document.
    Key(Qt::Key_F7);
    ASSERT_TRUE(WaitPassOnCard());
    EXPECT_TRUE(box->IsRedView());
    Key(Qt::Key_F8);
    ASSERT_TRUE(WaitRunEnded());

    // F5 centres a box lying inside the main window, a start does not move it.
    MainWindow* window = MainWindow::Instance();
    const QRect inside(window->frameGeometry().topLeft() + QPoint(5, 5), box->frameGeometry().size());
    box->move(inside.topLeft());
    window->MoveMarkWindow2Center(false);
    EXPECT_EQ(box->frameGeometry().topLeft(), inside.topLeft());
    Key(Qt::Key_F5);
    EXPECT_EQ(box->frameGeometry().topLeft(),
              MainWindow::CenteredMarkWindow(window->frameGeometry(), box->frameGeometry(), true).topLeft());

    // Shortcuts off: the keys are ordinary keys.
    SystemParam::Instance()->EnableShortCut = 0;
    box->hide();
    Key(Qt::Key_F8);
    EXPECT_FALSE(box->isVisible());
    SystemParam::Instance()->EnableShortCut = 1;
}

TEST_F(RunPathsTest, StartUpModeOneShowsTheBox)
{
    WriteUiSettings("[System]\nStartUpMark=1\n");
    Form_Marking* box = StartBox();
    MainWindow::Instance()->StartUp();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(MainWindow::Instance()->MarkWindowIsVisible(), 1);
}

TEST_F(RunPathsTest, ShutdownDuringAHeldPassEndsTheRunBeforeTheCardCloses)
{
    Form_Marking* box = StartBox();
    HoldPasses();
    box->StartMark(false);
    ASSERT_TRUE(WaitPassOnCard());
    MainWindow::ClearMainWnd();
    EXPECT_EQ(Form_Marking::Instance(), nullptr);
    EXPECT_FALSE(ActiveRuns::AnyActive());
    EXPECT_FALSE(Sim().IsOpen());
}

// A work run that interrupted a red-light loop preview ends just as the
// window's shutdown begins, and a run input arrives meanwhile: the shutdown
// ends by itself, and neither the preview the ended run restarts nor the run
// input start anything on the card.
TEST_F(RunPathsTest, ShutdownAsARedLoopTriggerRunEndsStartsNothing)
{
    ShutdownAsARedLoopTriggerRunEnds(false);
}

// The same with a scribe-port offset request whose worker waits for the GUI
// thread as the shutdown begins: the shutdown's wait for the host's work
// takes the events queued meanwhile, the ended run's restart among them,
// before the run windows end their runs.
TEST_F(RunPathsTest, ShutdownWaitingForAHostRequestAsARedLoopTriggerRunEndsStartsNothing)
{
    ShutdownAsARedLoopTriggerRunEnds(true);
}

TEST_F(RunPathsTest, AlarmInputsStopAHeldPassAndTheJobsCurrentDocument)
{
    Form_Marking* box = StartBox();
    MainWindow* window = MainWindow::Instance();
    MultiDocMark* job = MultiDocMark::Instance();
    OpenDoc("a");
    AddEntry(job, "a", kJobInput, kJobInput);
    HoldPasses();
    const std::pair<const char*, MainWindow::SafeAlarmBit> alarms[] = {
        {"emergency stop", MainWindow::SafeEmergencyStop},
        {"laser alarm", MainWindow::SafeLaserAlarm},
        {"chiller alarm", MainWindow::SafeChillerAlarm}};
    const uint32_t inputs[] = {kEmergency, kLaserAlarm, kChiller};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(alarms[n].first);
        box->show();
        box->StartMark(false);
        ASSERT_TRUE(WaitPassOnCard());
        SetInputs(inputs[n]);
        ASSERT_TRUE(WaitRunEnded());
        EXPECT_TRUE(window->IsSafeAlarm(alarms[n].second));
        SetInputs(0);
        ASSERT_TRUE(WaitFor([&] { return window->CheckAlarmStatus(); }));
        box->hide();

        window->ShowMultDocMarkWindow();
        job->StartMark();
        ASSERT_TRUE(WaitJobStatus(MultiMark_Waiting));
        SetInputs(kJobInput);
        ASSERT_TRUE(WaitCurrent("a"));
        ASSERT_TRUE(WaitPassOnCard());
        SetInputs(kJobInput | inputs[n]);
        // The document stops; the job goes on waiting.
        ASSERT_TRUE(WaitFor([&] { return job->Thread().CurrentName().isEmpty(); }));
        EXPECT_TRUE(job->IsRunning());
        SetInputs(0);
        ASSERT_TRUE(WaitFor([&] { return window->CheckAlarmStatus(); }));
        job->findChild<QPushButton*>("pushButtonStop")->click();
        ASSERT_TRUE(WaitJobEnded());
        job->hide();
    }
}

TEST_F(RunPathsTest, ThePauseAndPreviewInputsActOnTheShownBoxAndNotOnAShownJobWindow)
{
    Form_Marking* box = StartBox();
    MainWindow* window = MainWindow::Instance();
    MultiDocMark* job = MultiDocMark::Instance();
    HoldPasses();
    box->show();
    box->StartMark(false);
    ASSERT_TRUE(WaitPassOnCard());

    // The job window shown over the hidden box's run: the pause input leaves it.
    box->hide();
    job->show();
    ASSERT_EQ(window->MarkWindowIsVisible(), 2);
    SetInputs(kPause);
    EXPECT_FALSE(box->Thread().IsPaused());
    EXPECT_EQ(CardStatus(), MarkStatus_Marking);
    SetInputs(0);
    job->hide();
    box->show();
    SetInputs(kPause);
    EXPECT_TRUE(box->Thread().IsPaused());
    EXPECT_EQ(CardStatus(), MarkStatus_Pause);
    SetInputs(0);
    box->StopMark();
    ASSERT_TRUE(WaitRunEnded());

    // The preview input: nothing under the job window, a preview in the box.
    box->hide();
    job->show();
    SetInputs(kPreview);
    EXPECT_FALSE(box->IsRunning());
    SetInputs(0);
    job->hide();
    box->show();
    SetInputs(kPreview);
    ASSERT_TRUE(WaitPassOnCard());
    EXPECT_TRUE(box->IsRedView());
    box->StopMark();
    ASSERT_TRUE(WaitRunEnded());
}

TEST_F(RunPathsTest, StopAndRunInOneCycleStopFirstAndRunOnTheNextCycle)
{
    Form_Marking* box = StartBox();
    HoldPasses();
    box->show();
    SetInputs(kStop | kRun);
    // The stop ends that cycle's evaluation; the run edge is judged in the next one.
    ASSERT_TRUE(WaitPassOnCard());
    EXPECT_TRUE(box->IsRunning());
    box->StopMark();
    ASSERT_TRUE(WaitRunEnded());
}

TEST_F(RunPathsTest, ADelayedStopInputStopsTheRunNoEarlierThanItsDelay)
{
    WriteFunctions(1000);
    Form_Marking* box = StartBox();
    HoldPasses();
    box->show();
    box->StartMark(false);
    ASSERT_TRUE(WaitPassOnCard());
    QElapsedTimer sinceInput;
    sinceInput.start();
    SetInputs(kStop);
    ASSERT_TRUE(WaitRunEnded());
    EXPECT_GE(sinceInput.elapsed(), 1000);
}

TEST_F(RunPathsTest, F6InTeachingModeRecordsAPointAndStartsNothing)
{
    Form_Marking* box = StartBox();
    HoldPasses();
    box->show();
    QRulerView* view = OpenDoc("a");
    ASSERT_EQ(MainWindow::Instance()->GetActiveView(), view);
    const int before = view->GetMarkTools()->GetMarkTools().size();
    view->SetOperatorOnView(OperatorTeach);
    Key(Qt::Key_F6);
    EXPECT_EQ(view->GetMarkTools()->GetMarkTools().size(), before + 1);
    QTest::qWait(100);
    EXPECT_FALSE(box->IsRunning());

    view->SetOperatorOnView(OperatorSelect);
    Key(Qt::Key_F6);
    ASSERT_TRUE(WaitPassOnCard());
    EXPECT_EQ(view->GetMarkTools()->GetMarkTools().size(), before + 1);
    box->StopMark();
    ASSERT_TRUE(WaitRunEnded());
}

TEST_F(RunPathsTest, ArrowKeysNudgeTheDocumentOnlyDuringARedLightPreview)
{
    MainWindow* window = StartWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QRulerView* view = OpenDoc("a");
    Form_Marking* box = Form_Marking::Instance();
    box->show();
    auto x = [view] { return view->GetMarkTools()->GetMarkTools().first()->BoundRect().center().x(); };
    const double start = x();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);

    // No preview: the key is not taken.
    window->HandDirEventOnRedView(&right);
    QTest::qWait(100);
    EXPECT_EQ(x(), start);

    Child<QCheckBox>("checkBoxLoopMark")->setChecked(true);
    box->StartMarkPreview();
    ASSERT_TRUE(WaitFor([&] { return window->IsRedView(); }));
    window->HandDirEventOnRedView(&right);
    ASSERT_TRUE(WaitFor([&] { return x() != start; }));
    // One key, one nudge.
    const double nudged = x();
    QTest::qWait(100);
    EXPECT_EQ(x(), nudged);

    // The box marks the selected objects only, and none is selected.
    Child<QCheckBox>("checkBoxSelectMarking")->setChecked(true);
    window->HandDirEventOnRedView(&right);
    QTest::qWait(100);
    EXPECT_EQ(x(), nudged);
    Child<QCheckBox>("checkBoxSelectMarking")->setChecked(false);

    // Without the edit right the keys move nothing. The preview's worker
    // reads the settings object, so it is changed in place, not replaced.
    SystemParam::Instance()->SetEnableUserManager(true);
    LogInLimitedUser([](Authority& rights) { rights.m_bEditMarkTool = false; });
    ASSERT_FALSE(AuthorityManager::CanEditMarkTool());
    window->HandDirEventOnRedView(&right);
    QTest::qWait(100);
    EXPECT_EQ(x(), nudged);
    EXPECT_TRUE(window->IsRedView());
    box->StopMark();
    ASSERT_TRUE(WaitRunEnded());
}

// A looped work run of the box stopped on the card, between two passes and
// on its way to the card, by F8, by the box's stop button and by the host's
// stop. The card's stop comes first and releases the run at once, while the
// rest of the stop comes only after the run has gone on or ended: each stop
// must raise the run's flag before it tells the card, and the run must look
// at it before each step towards the card.
TEST_F(RunPathsTest, NoStopLetsALoopedRunStartAnotherPassWhileTheRestOfTheCardsStopWaits)
{
    // With axes on the card, its stop stops them too, where the stop is slowed.
    ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini", PlatformGridRun::kTwoAxes));
    Form_Marking* box = StartBox();
    box->show();
    SystemParam::Instance()->SetBufLoop(false);
    Child<QCheckBox>("checkBoxLoopMark")->setChecked(true);
    // Long enough to stop the run between two passes, short enough to end
    // inside the slowed stop.
    Child<QSpinBox>("spinBox")->setValue(2000);
    std::atomic<int> starts{0};
    const QMetaObject::Connection counting = QObject::connect(
        &box->Thread(), &MarkingThread::markstart, &box->Thread(), [&] { ++starts; }, Qt::DirectConnection);

    const std::pair<const char*, std::function<void()>> stops[] = {
        {"F8", [] { Key(Qt::Key_F8); }},
        {"the box's stop button", [] { Child<QPushButton>("pushButtonStop")->click(); }},
        {"the host's stop", [] { ExternalResponse::Instance()->TQMarkStop(); }}};
    // The card's stop waits after a task the card has ended: the first run
    // on the card leaves one for the places after it.
    const std::pair<const char*, Standing> places[] = {{"on the card", Standing::OnTheCard},
                                                       {"between two passes", Standing::BetweenPasses},
                                                       {"on its way to the card", Standing::OnItsWayToTheCard}};
    for (const auto& stop : stops) {
        for (const auto& place : places) {
            for (int n = 1; n <= 3 && !HasFatalFailure(); ++n) {
                SCOPED_TRACE(std::string(stop.first) + ", " + place.first + ", " + std::to_string(n));
                starts = 0;
                StopALoopedRun(box, place.second, stop.second, starts);
            }
        }
    }
    QObject::disconnect(counting);
    QFile::remove(Env().Path("ini/Card1AxisPara.ini"));
}

} // namespace

namespace {

// The work pass that interrupted a looped red-light preview ends on the
// card, and its worker has ended, just as a stop comes: the stop is final,
// the preview does not start again and the box ends as any stopped run.
TEST_F(RunPathsTest, AStopAsTheWorkPassOfARedLoopEndsLeadsBackIntoNoPreview)
{
    Form_Marking* box = StartBox();
    MainWindow* window = MainWindow::Instance();
    SystemParam::Instance()->SetEnableTriggerWhenRedLoop(true);
    box->show();
    const std::pair<const char*, std::function<void()>> stops[] = {
        {"the box's stop button", [] { Child<QPushButton>("pushButtonStop")->click(); }},
        {"F8", [] { Key(Qt::Key_F8); }},
        {"the host's stop", [] { ExternalResponse::Instance()->TQMarkStop(); }}};
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.first);
        box->StartMarkPreview(true, true, 10, MarkType_RedLight);
        ASSERT_TRUE(WaitFor([&] { return box->IsRedLoopRun(); }));
        HoldPasses();
        const int before = Sim().TaskCount();
        window->IOStartRun();
        ASSERT_TRUE(WaitFor([&] {
            return box->Thread().GetEnableTriggerWhenRedLoop() && Sim().TaskCount() > before
                   && Sim().TaskRunning() != 0;
        }));
        const int task = Sim().TaskCount() - 1;
        Sim().HoldTask(0);
        // No events meanwhile: the end of the work run waits in the GUI
        // thread's queue as the stop comes.
        for (int ms = 0; ms < 15000 && box->IsRunning(); ++ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(box->IsRunning());
        stop.second();
        EXPECT_TRUE(WaitRunEnded());
        QTest::qWait(200);
        EXPECT_FALSE(box->IsRunning()) << "the preview started again";
        EXPECT_EQ(Sim().TaskCount(), task + 1);
        EXPECT_TRUE(WaitFor([] { return StatusText() == QString::fromUtf8("完成或终止运行..."); }));
        box->StopMark();
        ASSERT_TRUE(WaitRunEnded());
    }
    SystemParam::Instance()->SetEnableTriggerWhenRedLoop(false);
}

} // namespace
