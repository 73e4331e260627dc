// The main window's paths to the job window: which run window counts as
// shown, the run keys and the stop input by visibility, the ready output,
// start-up mode 2, the delayed stop of the current document, the host's
// stop with a document queued, every stop of a document on its way to the
// card while the card's stop is slowed, and inputs toggled on the card for a
// while with the job running.

#include "JobFixture.h"

#include "../mainwindow/HeldLayerTable.h"
#include "../mainwindow/PlatformGridRun.h"
#include "../mainwindow/SlowCardStop.h"

#include "ActiveRuns.h"
#include "ExternalResponse.h"
#include "IOCheckedSys.h"

#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QSpinBox>
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace {

const int kReadyBit = 8;

class JobRunPathsTest : public JobFixture
{
protected:
    static void Key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(MainWindow::Instance(), &press);
    }
    bool ReadyOutput() { return (Sim().Outputs() >> kReadyBit) & 1u; }

    // The window shown and supervising, a job (not started) of an entry for
    // each document, the n-th on input n.
    MultiDocMark* ShownJobOf(const QStringList& names)
    {
        MultiDocMark* job = StartJob();
        MainWindow::Instance()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(MainWindow::Instance()));
        for (int n = 0; n < names.size(); ++n) {
            OpenDoc(names[n]);
            AddEntry(job, names[n], 1u << n, 1u << n);
        }
        MainWindow::Instance()->ShowMultDocMarkWindow();
        return job;
    }
    // A running job of entry a on input 0.
    MultiDocMark* ShownJob()
    {
        MultiDocMark* job = ShownJobOf({"a"});
        job->StartMark();
        EXPECT_TRUE(WaitJobStatus(MultiMark_Waiting));
        return job;
    }
};

TEST_F(JobRunPathsTest, TheReadyOutputFollowsTheJobWindow)
{
    StartJob();
    MainWindow* window = MainWindow::Instance();
    IOOutputSet::Instance()->SetEnableReadyOut(true);
    ASSERT_EQ(IOOutputSet::Instance()->GetReadyOut(), kReadyBit);

    window->ShowMultDocMarkWindow();
    EXPECT_EQ(window->MarkWindowIsVisible(), 2);
    EXPECT_TRUE(WaitFor([&] { return ReadyOutput(); }));
    MultiDocMark::Instance()->close();
    EXPECT_EQ(window->MarkWindowIsVisible(), 0);
    EXPECT_TRUE(WaitFor([&] { return !ReadyOutput(); }));

    // With the box shown: centred, and the output still set.
    Form_Marking::Instance()->show();
    window->ShowMultDocMarkWindow();
    EXPECT_EQ(window->MarkWindowIsVisible(), 1);
    EXPECT_TRUE(WaitFor([&] { return ReadyOutput(); }));
    window->findChild<QAction*>("actionMark")->trigger();
    EXPECT_TRUE(WaitFor([&] { return !ReadyOutput(); }));
    IOOutputSet::Instance()->SetEnableReadyOut(false);
}

TEST_F(JobRunPathsTest, StartUpModeTwoShowsAndStartsTheJob)
{
    WriteUiSettings("[System]\nStartUpMark=2\n");
    MultiDocMark* job = StartJob();
    MainWindow::Instance()->StartUp();
    EXPECT_TRUE(job->isVisible());
    EXPECT_EQ(MainWindow::Instance()->MarkWindowIsVisible(), 2);
    EXPECT_TRUE(job->IsRunning());
    ASSERT_TRUE(WaitJobStatus(MultiMark_Waiting));
    job->EndJob();
}

TEST_F(JobRunPathsTest, RunKeysAndTheStopInputByTheVisibleRunWindow)
{
    HoldPasses();
    MultiDocMark* job = ShownJob();
    Form_Marking* box = Form_Marking::Instance();
    MainWindow* window = MainWindow::Instance();
    SetPattern(0x1);
    ASSERT_TRUE(WaitCurrent("a"));
    ASSERT_TRUE(WaitPassOnCard());

    // Job window shown (2): F6 and F7 do nothing, F8 stops the document, the job goes on.
    Key(Qt::Key_F6);
    Key(Qt::Key_F7);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->IsRunning());
    Key(Qt::Key_F8);
    ASSERT_TRUE(WaitFor([&] { return job->Thread().CurrentName().isEmpty(); }));
    ASSERT_TRUE(WaitJobStatus(MultiMark_Waiting));

    // F5 centres the job window even inside the main window.
    job->move(window->frameGeometry().topLeft() + QPoint(5, 5));
    Key(Qt::Key_F5);
    EXPECT_EQ(job->frameGeometry().topLeft(),
              MainWindow::CenteredMarkWindow(window->frameGeometry(), job->frameGeometry(), true).topLeft());

    // The fall of the pattern, then its rise marks "a" again.
    const auto triggerAgain = [&] {
        const int from = DailyLog().size();
        SetPattern(0x0);
        // Supervision has handed the job the fall before the next rise.
        ASSERT_TRUE(WaitFor(
            [&] { return DailyLog().mid(from).contains("MultDocMark Triger File Input:Last->800001,Input->800000"); }));
        SetPattern(0x1);
        ASSERT_TRUE(WaitCurrent("a"));
    };

    // Both shown count as the box (1): F8 stops the job's document all the
    // same, as every stop stops every run.
    triggerAgain();
    box->show();
    EXPECT_EQ(window->MarkWindowIsVisible(), 1);
    Key(Qt::Key_F8);
    EXPECT_TRUE(WaitFor([&] { return job->Thread().CurrentName().isEmpty(); }));
    EXPECT_TRUE(job->IsRunning());
    box->hide();

    // Shortcuts off: F8 is an ordinary key.
    triggerAgain();
    SystemParam::Instance()->EnableShortCut = 0;
    Key(Qt::Key_F8);
    QTest::qWait(100);
    EXPECT_EQ(job->Thread().CurrentName(), "a");
    SystemParam::Instance()->EnableShortCut = 1;
    job->EndJob();
}

TEST_F(JobRunPathsTest, TheDelayedStopStopsTheCurrentDocumentAboutASecondLater)
{
    HoldPasses();
    MultiDocMark* job = ShownJob();
    SetPattern(0x1);
    ASSERT_TRUE(WaitCurrent("a"));
    JobChild<QPushButton>("pushButtonStopMark")->click();
    EXPECT_EQ(job->Thread().CurrentName(), "a");
    ASSERT_TRUE(WaitFor([&] { return job->Thread().CurrentName().isEmpty(); }));
    EXPECT_TRUE(job->IsRunning());
    job->EndJob();
}

// The host's stop while the job marks a with b queued behind it. The card's
// stop releases a at once, and the rest of the stop comes only after the
// job has gone on: b must be dropped before the card is told.
TEST_F(JobRunPathsTest, AHostStopDropsTheQueuedDocumentBeforeTheCardReleasesTheCurrentOne)
{
    // With axes on the card, its stop stops them too, where the stop is slowed.
    ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini", PlatformGridRun::kTwoAxes));
    HoldPasses();
    MultiDocMark* job = ShownJobOf({"a", "b"});
    job->StartMark();
    ASSERT_TRUE(WaitJobStatus(MultiMark_Waiting));
    SetPattern(0x1);
    ASSERT_TRUE(WaitCurrent("a"));
    ASSERT_TRUE(WaitPassOnCard());
    SetPattern(0x3);
    ASSERT_TRUE(WaitFor([&] { return job->Thread().QueuedNames() == QStringList{"b"}; }));
    const int tasks = Sim().TaskCount();

    SlowCardStop slowStop(Sim(), [job] {
        return job->Thread().QueuedNames().isEmpty() && job->Thread().CurrentName() != "a";
    });
    slowStop.Arm(tasks - 1);
    ExternalResponse::Instance()->TQMarkStop();
    EXPECT_TRUE(slowStop.Waited()) << "the card's stop came first and the job had its time";
    ASSERT_TRUE(job->Thread().Pending().isEmpty()) << job->Thread().Pending().join(' ').toStdString();
    ASSERT_TRUE(WaitJobStatus(MultiMark_Waiting));
    EXPECT_EQ(Sim().TaskCount(), tasks) << "nothing marked after the stop";
    EXPECT_TRUE(job->IsRunning()) << "the job waits for its inputs again";
    job->EndJob();
    QFile::remove(Env().Path("ini/Card1AxisPara.ini"));
}

// The job's document a on its way to the card (its layer table held) with
// b queued behind it, stopped by F8, by the window's delayed stop, by its
// stop button (which ends the job) and by the host's stop, three times each.
// The card's stop finds nothing on the card and releases a at once, while
// the rest of the stop comes only after the job has gone on or a has ended:
// each stop must mark a stopped before it tells the card, and b must not
// start.
TEST_F(JobRunPathsTest, EveryStopEndsADocumentOnItsWayToTheCardBeforeItGetsThere)
{
    // With axes on the card, its stop stops them too, where the stop is slowed.
    ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini", PlatformGridRun::kTwoAxes));
    MultiDocMark* job = ShownJobOf({"a", "b"});
    // Outlives the job's worker, which asks it for each document.
    HeldLayerTable table;
    std::atomic<int> starts{0};
    const QMetaObject::Connection counting = QObject::connect(
        &job->Thread(), &MultiMarkThread::markstatusChange, &job->Thread(),
        [&](int status, QString) {
            if (status == MultiMark_Marking)
                ++starts;
        },
        Qt::DirectConnection);
    const auto endJob = qScopeGuard([&] {
        job->EndJob();
        QObject::disconnect(counting);
    });
    const auto trigger = [](int entry) {
        JobChild<QSpinBox>("spinBoxTrigerIndex")->setValue(entry);
        JobChild<QPushButton>("pushButtonTriger0")->click();
    };
    // The card's stop waits after a task the card has ended: a marked whole leaves one.
    job->StartMark();
    ASSERT_TRUE(WaitJobStatus(MultiMark_Waiting));
    const int before = Sim().TaskCount();
    trigger(0);
    ASSERT_TRUE(WaitFor([&] {
        return Sim().TaskCount() > before && Sim().taskInfo(Sim().TaskCount() - 1).state == SIMCARD_TASK_FINISHED
               && job->Thread().Pending().isEmpty();
    }));

    struct Stop {
        const char* name;
        std::function<void()> stop;
        bool endsTheJob;
    };
    const Stop stops[] = {{"F8", [] { Key(Qt::Key_F8); }, false},
                          {"the delayed stop", [] { JobChild<QPushButton>("pushButtonStopMark")->click(); }, false},
                          {"the stop button", [] { JobChild<QPushButton>("pushButtonStop")->click(); }, true},
                          {"the host's stop", [] { ExternalResponse::Instance()->TQMarkStop(); }, false}};
    for (const Stop& stop : stops) {
        for (int n = 1; n <= 3 && !HasFatalFailure(); ++n) {
            SCOPED_TRACE(std::string(stop.name) + ", " + std::to_string(n));
            if (!job->IsRunning())
                job->StartMark();
            ASSERT_TRUE(WaitJobStatus(MultiMark_Waiting));
            table.Arm();
            trigger(0);
            ASSERT_TRUE(table.WaitHeld()) << "a never went towards the card";
            trigger(1);
            EXPECT_EQ(job->Thread().Pending(), (QStringList{"a", "b"}));

            int startsAtStop = -1;
            int tasksAtStop = -1;
            std::atomic<bool> began{false};
            SlowCardStop slowStop(
                Sim(),
                [&] {
                    return starts > startsAtStop || Sim().TaskCount() > tasksAtStop
                           || job->Thread().CurrentName().isEmpty();
                },
                [&] {
                    startsAtStop = starts;
                    tasksAtStop = Sim().TaskCount();
                    began = true;
                    table.Release();
                });
            slowStop.Arm(Sim().TaskCount() - 1);
            stop.stop();
            // The delayed stop comes a second after its click.
            const bool stopped = WaitFor([&] { return began.load(); });
            table.Release();
            ASSERT_TRUE(stopped) << "the card was never stopped";
            // An ended job takes nothing more; a job that goes on has dropped b.
            ASSERT_TRUE(WaitFor([&] {
                return stop.endsTheJob ? !job->IsRunning()
                                       : job->Thread().Pending().isEmpty() && job->GetMarkStatus() == MultiMark_Waiting;
            })) << job->Thread().Pending().join(' ').toStdString();

            EXPECT_TRUE(slowStop.Waited()) << "the card's stop came first and the job had its time";
            EXPECT_EQ(Sim().TaskCount(), tasksAtStop) << "a reached the card after the stop";
            EXPECT_EQ(starts, startsAtStop) << "a document started after the stop";
            EXPECT_EQ(Sim().TaskRunning(), 0) << "the card is busy";
            EXPECT_EQ(CardStatus(), MarkStatus_Stop);
            EXPECT_EQ(job->IsRunning(), !stop.endsTheJob);
        }
    }
    QFile::remove(Env().Path("ini/Card1AxisPara.ini"));
}

// The job's worker has taken document a and waits for the GUI thread to
// copy its layers; the GUI thread takes a stop first (F8, or the stop button
// that ends the job). The document then must not send its layer table: the
// card was idle when it was told to stop, so nothing on the card would end
// what came after.
TEST_F(JobRunPathsTest, AStopBeforeTheDocumentsLayersAreCopiedSendsNoLayerTable)
{
    struct Stop {
        const char* name;
        std::function<void()> stop;
        bool endsTheJob;
    };
    const Stop stops[] = {{"F8", [] { Key(Qt::Key_F8); }, false},
                          {"the stop button", [] { JobChild<QPushButton>("pushButtonStop")->click(); }, true}};
    MultiDocMark* job = ShownJobOf({"a"});
    // Outlives the job's worker, which asks it for each document.
    HeldLayerTable table;
    const auto endJob = qScopeGuard([&] { job->EndJob(); });
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        if (!job->IsRunning())
            job->StartMark();
        ASSERT_TRUE(WaitJobStatus(MultiMark_Waiting));
        const int tasks = Sim().TaskCount();
        table.Arm();
        JobChild<QSpinBox>("spinBoxTrigerIndex")->setValue(0);
        JobChild<QPushButton>("pushButtonTriger0")->click();
        // No events here: the worker's call for the layers waits in the queue.
        QDeadlineTimer deadline(10000);
        while (job->Thread().CurrentName() != "a" && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(job->Thread().CurrentName(), "a");
        stop.stop();
        // A layer table sent is held for a while: the document may take that long.
        ASSERT_TRUE(WaitFor([&] { return job->Thread().CurrentName().isEmpty(); }, 15000));
        EXPECT_FALSE(table.Held()) << "the layer table went to the card after the stop";
        table.Release();
        EXPECT_TRUE(WaitFor([&] {
            return stop.endsTheJob ? !job->IsRunning() : job->GetMarkStatus() == MultiMark_Waiting;
        }));
        EXPECT_EQ(Sim().TaskCount(), tasks);
        EXPECT_EQ(CardStatus(), MarkStatus_Stop);
    }
}

TEST_F(JobRunPathsTest, InputsToggledForAWhileQueueEachDocumentAtMostOnceAndTheJobStopsCleanly)
{
    // A few seconds of toggling stand for a long run; the rule is checked at every tick.
    MultiDocMark* job = StartJob();
    MainWindow::Instance()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainWindow::Instance()));
    const QStringList names{"a", "b", "c"};
    for (int n = 0; n < names.size(); ++n) {
        OpenDoc(names[n]);
        AddEntry(job, names[n], 1u << n, 1u << n);
    }
    std::map<QString, int> marked;
    QObject::connect(&job->Thread(), &MultiMarkThread::markstatusChange, job, [&](int status, QString name) {
        if (status == MultiMark_Marking)
            ++marked[name];
    });
    MainWindow::Instance()->ShowMultDocMarkWindow();
    job->StartMark();
    ASSERT_TRUE(WaitJobStatus(MultiMark_Waiting));
    const int from = DailyLog().size();

    bool duplicate = false;
    uint32_t pattern = 0;
    int step = 0;
    QTimer toggler;
    QObject::connect(&toggler, &QTimer::timeout, [&] {
        const QStringList pending = job->Thread().Pending();
        if (int(std::set<QString>(pending.begin(), pending.end()).size()) != pending.size())
            duplicate = true;
        pattern ^= 1u << (step++ % 3);
        Sim().SetInputs(kJobLaserQuiet | pattern);
    });
    toggler.start(30);
    QTest::qWait(3000);
    toggler.stop();
    EXPECT_FALSE(duplicate);

    job->StopMark();
    JobChild<QPushButton>("pushButtonStop")->click();
    ASSERT_TRUE(WaitJobEnded());
    // Every document was triggered and marked, never more often than it was triggered.
    const QVector<int> fired = FiredSince(from);
    for (int n = 0; n < names.size(); ++n) {
        SCOPED_TRACE(names[n].toStdString());
        EXPECT_GT(fired.count(n), 0);
        EXPECT_GT(marked[names[n]], 0);
        EXPECT_LE(marked[names[n]], fired.count(n));
    }
    EXPECT_FALSE(ActiveRuns::AnyActive());
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);
}

} // namespace
