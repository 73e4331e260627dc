// The main window's paths to the job window: which run window counts as
// shown, the run keys and the stop input by visibility, the ready output,
// start-up mode 2, the delayed stop of the current document, the host's
// stop with a document queued, and inputs toggled on the card for a while
// with the job running.

#include "JobFixture.h"

#include "../mainwindow/PlatformGridRun.h"
#include "../mainwindow/SlowCardStop.h"

#include "ActiveRuns.h"
#include "ExternalResponse.h"
#include "IOCheckedSys.h"

#include <QKeyEvent>
#include <map>
#include <set>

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

    // The window shown and supervising, a running job of entry a on input 0.
    MultiDocMark* ShownJob()
    {
        MultiDocMark* job = StartJob();
        MainWindow::Instance()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(MainWindow::Instance()));
        OpenDoc("a");
        AddEntry(job, "a", 1, 1);
        MainWindow::Instance()->ShowMultDocMarkWindow();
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

    // Both shown count as the box (1): F8 goes to the box, not the job.
    const int from = DailyLog().size();
    SetPattern(0x0);
    // Supervision has handed the job the fall before the next rise.
    ASSERT_TRUE(WaitFor([&] { return DailyLog().mid(from).contains("MultDocMark Triger File Input:Last->800001,Input->800000"); }));
    SetPattern(0x1);
    ASSERT_TRUE(WaitCurrent("a"));
    box->show();
    EXPECT_EQ(window->MarkWindowIsVisible(), 1);
    Key(Qt::Key_F8);
    QTest::qWait(100);
    EXPECT_EQ(job->Thread().CurrentName(), "a");
    box->hide();

    // Shortcuts off: F8 is an ordinary key.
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
    MultiDocMark* job = StartJob();
    MainWindow::Instance()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainWindow::Instance()));
    OpenDoc("a");
    OpenDoc("b");
    AddEntry(job, "a", 1, 1);
    AddEntry(job, "b", 2, 2);
    MainWindow::Instance()->ShowMultDocMarkWindow();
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
