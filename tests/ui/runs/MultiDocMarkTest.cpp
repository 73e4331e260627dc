// The job window on the simulated card: the trigger rule, the queue and its
// worker, stopping a document and ending the job, the manual trigger, the
// run count, the one-run-at-a-time rule beside the run box, and the end of a
// running job at shutdown.

#include "JobFixture.h"

#include "ActiveRuns.h"
#include "FullDisk.h"

#include <QSpinBox>

namespace {

// Fixture for the job window: RunJob, MarkingAWithBQueued and EndJob bring the single MultiDocMark
// instance into a known state, so each test or case starts from a waiting job and leaves an ended
// one.
class MultiDocMarkTest : public JobFixture
{
protected:
    // A started job of entries on documents that are open.
    MultiDocMark* RunJob(const QVector<TrigerDoc>& entries, uint32_t startPattern = 0)
    {
        // The same window is reused across calls and only started when none exists, so loops of
        // cases keep one instance.
        MultiDocMark* job = MultiDocMark::Instance() ? MultiDocMark::Instance() : StartJob();
        // Without this, entries from the previous case would stay in the job and could fire first.
        job->ClearDocs();
        for (TrigerDoc entry : entries) {
            // An entry's document is opened only when absent, so a case can still close one
            // afterwards to test a closed document.
            if (!MainWindow::Instance()->GetDoc(entry.file))
                OpenDoc(entry.file);
            job->AddDoc(entry);
        }
        // Set before StartMark so the job starts from this input; with start 0x1, feeding 0x3
        // leaves input 0 unchanged and fires nothing.
        SetPattern(startPattern);
        job->StartMark();
        // Callers feed inputs right away, so the job must already be waiting for triggers.
        EXPECT_TRUE(WaitJobStatus(MultiMark_Waiting));
        return job;
    }

    // Entry fires when the inputs selected by mask equal level; level 0 with mask 1 fires on input
    // 0 falling.
    static TrigerDoc Entry(const char* file, quint32 level, quint32 mask)
    {
        TrigerDoc entry;
        entry.file = QString::fromLatin1(file);
        entry.level = level;
        entry.mask = mask;
        return entry;
    }

    // A running job of a on input 0 and b on input 1, a held on the card
    // and b queued behind it; null when it did not come so far.
    MultiDocMark* MarkingAWithBQueued()
    {
        // Passes stay on the card until Sim().HoldTask(0) releases them, so a stays current while
        // b waits.
        HoldPasses();
        MultiDocMark* job = RunJob({Entry("a", 1, 1), Entry("b", 2, 2)});
        // 0x1 raises input 0 and fires a; 0x3 then raises input 1 and fires b, which queues behind
        // the held a.
        Feed(job, 0x1);
        Feed(job, 0x3);
        // Both waits must succeed; callers assert on the pointer.
        return WaitCurrent("a") && WaitPassOnCard() ? job : nullptr;
    }

    void EndJob(MultiDocMark* job)
    {
        // The held pass is released before Stop so the worker can end and WaitJobEnded can
        // succeed.
        Sim().HoldTask(0);
        job->findChild<QPushButton*>("pushButtonStop")->click();
        ASSERT_TRUE(WaitJobEnded());
    }
};

TEST_F(MultiDocMarkTest, EntriesFireWhenTheirMaskedInputsNewlyShowTheLevel)
{
    struct Case {
        const char* name;
        QVector<TrigerDoc> entries;
        uint32_t start;
        QVector<uint32_t> inputs;
        QVector<int> fired;
    };
    // a and b watch inputs 0 and 1 at level 1; low watches input 0 for level 0, so it fires on a
    // fall.
    const TrigerDoc a = Entry("a", 0x1, 0x1), b = Entry("b", 0x2, 0x2), low = Entry("a", 0x0, 0x1);
    // Trace "falls and rises again": 0x1 fires a, 0x3 leaves input 0 high, 0x2 drops it, 0x3
    // raises it again, giving {0, 0}. In "two at once" both inputs rise in one word and only the
    // first entry counts.
    const Case cases[] = {
        {"rising input 0", {a}, 0x0, {0x1, 0x1}, {0}},
        {"another input changes", {a}, 0x1, {0x3}, {}},
        {"falls and rises again", {a}, 0x0, {0x1, 0x3, 0x2, 0x3}, {0, 0}},
        {"two at once: the first entry only", {a, b}, 0x0, {0x3}, {0}},
        {"the second alone", {a, b}, 0x1, {0x3}, {1}},
        {"falling input 0", {low}, 0x1, {0x0}, {0}},
        {"low already at the start", {low}, 0x0, {0x0, 0x1, 0x0}, {0}},
        {"the first entry's document is closed", {Entry("missing", 1, 1), a}, 0x0, {0x1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MultiDocMark* job = RunJob(c.entries, c.start);
        // Only the last case opened "missing"; closing it after the start leaves its entry first
        // in line but without a document, and a, matching the same input, is not taken instead.
        MainWindow::Instance()->CloseFile("missing");
        // FiredSince reads the log from here, so earlier cases' firings are not counted.
        const int from = DailyLog().size();
        for (uint32_t input : c.inputs)
            Feed(job, input);
        EXPECT_EQ(FiredSince(from), c.fired);
        EndJob(job);
    }
}

TEST_F(MultiDocMarkTest, TheLogNamesTheInputsAndAChangeIsJudgedAgainAfterAnAlarmOrAQuickReturn)
{
    MultiDocMark* job = RunJob({Entry("a", 1, 1)});
    MainWindow* window = MainWindow::Instance();
    int from = DailyLog().size();

    // The card already shows the word again: the change is not seen.
    SetPattern(0);
    // The pattern was set back to 0, so the reported change no longer matches what the card shows
    // and nothing fires.
    job->InputChange(kJobLaserQuiet | 1);
    // A pending safety alarm: not seen either.
    SetPattern(1);
    // The alarm is raised only around this one call, so the next poll below sees no alarm.
    window->SetSafeAlarm(true, MainWindow::SafeDoor1);
    job->InputChange(kJobLaserQuiet | 1);
    window->SetSafeAlarm(false, MainWindow::SafeDoor1);
    EXPECT_EQ(FiredSince(from), QVector<int>{});
    EXPECT_FALSE(DailyLog().mid(from).contains("Triger File Input"));

    // The next poll judges the same change from the same last input.
    job->InputChange(kJobLaserQuiet | 1);
    const QString log = DailyLog().mid(from);
    // The last input stays at its value from before the two ignored polls, so this poll still sees
    // the same change.
    EXPECT_TRUE(log.contains("MultDocMark Triger File Input:Last->800000,Input->800001")) << log.toStdString();
    // The same words as the line above, printed in decimal: 0x800000 is 8388608 and 0x800001 is
    // 8388609.
    EXPECT_TRUE(log.contains("MultDocMark Triger File: 0,1,0,1,8388608,8388609,1,1,a")) << log.toStdString();
    EndJob(job);

    // With the job idle a change is only logged.
    from = DailyLog().size();
    // The job is idle after EndJob, so this change is logged but marks nothing.
    Feed(job, 0);
    EXPECT_TRUE(DailyLog().mid(from).contains("Input:Last->800001,Input->800000"));
    EXPECT_EQ(FiredSince(from), QVector<int>{});
}

TEST_F(MultiDocMarkTest, ADocumentIsQueuedOnceAndNotWhileItIsMarked)
{
    HoldPasses();
    MultiDocMark* job = RunJob({Entry("a", 1, 1), Entry("b", 2, 2)});
    Feed(job, 0x1);
    ASSERT_TRUE(WaitCurrent("a"));
    ASSERT_TRUE(WaitJobStatus(MultiMark_Marking));
    ASSERT_TRUE(WaitPassOnCard());
    // Trace: 0x3 fires b, 0x1 drops input 1, 0x3 fires b again; it is already queued, so the queue
    // keeps one b.
    Feed(job, 0x3);
    Feed(job, 0x1);
    Feed(job, 0x3);
    // a fires again while it is marked.
    Feed(job, 0x2);
    // 0x2 then 0x3 drops and raises input 0, so a fires a second time while current; FiredSince
    // counts two of each entry.
    Feed(job, 0x3);
    EXPECT_EQ(FiredSince(0).count(0), 2);
    EXPECT_EQ(FiredSince(0).count(1), 2);
    EXPECT_EQ(job->Thread().QueuedNames(), QStringList{"b"});
    EXPECT_EQ(job->Thread().CurrentName(), "a");

    // Released, a then b are marked, each once.
    const int tasks = Sim().TaskCount();
    Sim().HoldTask(0);
    // a's held pass and b's pass make a run count of 2.
    ASSERT_TRUE(WaitFor([&] { return job->RunCount() == 2 && job->GetMarkStatus() == MultiMark_Waiting; }));
    // Only b adds a task, so a was not queued again while it was being marked.
    EXPECT_EQ(Sim().TaskCount(), tasks + 1);
    EndJob(job);
}

TEST_F(MultiDocMarkTest, StopMarkEndsTheCurrentDocumentDropsTheWaitingOnesAndTheJobGoesOn)
{
    HoldPasses();
    MultiDocMark* job = RunJob({Entry("a", 1, 1), Entry("b", 2, 2), Entry("c", 4, 4), Entry("d", 8, 8)});
    // Each word raises one more input, firing a, b, c and d in that order.
    for (uint32_t input : {0x1u, 0x3u, 0x7u, 0xFu})
        Feed(job, input);
    ASSERT_TRUE(WaitCurrent("a"));
    ASSERT_TRUE(WaitPassOnCard());
    EXPECT_EQ(job->Thread().QueuedNames(), (QStringList{"b", "c", "d"}));

    job->StopMark();
    // The queue is emptied before StopMark returns, not later by the worker.
    EXPECT_TRUE(job->Thread().QueuedNames().isEmpty());
    ASSERT_TRUE(WaitFor([&] { return job->Thread().CurrentName().isEmpty() && job->GetMarkStatus() == MultiMark_Waiting; }));
    // Only a was started, so the dropped documents are not counted.
    EXPECT_EQ(job->RunCount(), 1);
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);

    // New triggers are taken.
    Feed(job, 0xD);
    Feed(job, 0xF);
    ASSERT_TRUE(WaitCurrent("b"));
    EndJob(job);
}

TEST_F(MultiDocMarkTest, TheStopButtonEndsTheJobAndUnlocksTheControls)
{
    HoldPasses();
    MultiDocMark* job = RunJob({Entry("a", 1, 1)});
    auto* run = JobChild<QPushButton>("pushButtonRun");
    auto* stop = JobChild<QPushButton>("pushButtonStop");
    auto* central = MainWindow::Instance()->findChild<QWidget*>("centralwidget");
    EXPECT_FALSE(run->isEnabled());
    EXPECT_FALSE(JobChild<QListWidget>("listWidget")->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(central->isEnabled());
    EXPECT_TRUE(job->IsRunning());
    EXPECT_TRUE(ActiveRuns::AnyActive());
    // Close and Esc are refused while the job runs.
    job->show();
    job->close();
    QTest::keyClick(job, Qt::Key_Escape);
    EXPECT_TRUE(job->isVisible());

    Feed(job, 0x1);
    ASSERT_TRUE(WaitPassOnCard());
    stop->click();
    // The GUI thread does not wait: the controls unlock when the worker has ended.
    ASSERT_TRUE(WaitJobEnded());
    EXPECT_EQ(job->GetMarkStatus(), MultiMark_Idle);
    EXPECT_TRUE(JobChild<QListWidget>("listWidget")->isEnabled());
    EXPECT_TRUE(JobChild<QCheckBox>("checkBoxRed")->isEnabled());
    // Without a job file the Run button stays off.
    EXPECT_EQ(run->isEnabled(), job->HasFile());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(central->isEnabled());
    EXPECT_FALSE(ActiveRuns::AnyActive());
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);
    job->close();
    EXPECT_FALSE(job->isVisible());
}

// A document the job could not save while it was marked (a text object
// saves it after each step of its text): the job ends, with its queue, and
// its window says which document; later triggers mark nothing.
TEST_F(MultiDocMarkTest, ADocumentThatCouldNotBeSavedEndsTheJobAndTheWindowSaysWhich)
{
    MultiDocMark* job = MarkingAWithBQueued();
    ASSERT_TRUE(job);
    {
        // The full disk lasts only for this block, so only the SaveDoc call inside it fails.
        const FullDisk disk(Env().Path("MarkFile"));
        EXPECT_FALSE(MainWindow::Instance()->GetDoc("a")->GetMarkTools()->SaveDoc());
    }
    const int tasks = Sim().TaskCount();
    Sim().HoldTask(0);
    // When the job does not end by itself it is stopped, so a failed check leaves no job running
    // into later tests.
    const bool ended = WaitFor([&] { return !job->IsRunning(); }, 3000);
    if (!ended)
        EndJob(job);
    ASSERT_TRUE(ended) << "the job went on";
    // An unchanged task count means b, queued behind a, was never marked.
    EXPECT_EQ(Sim().TaskCount(), tasks) << "the queued document was marked";
    EXPECT_TRUE(WaitFor([] {
        return JobChild<QLabel>("labelStatus")->text().endsWith(QString::fromUtf8("保存失败:a"));
    })) << JobChild<QLabel>("labelStatus")->text().toStdString();
    EXPECT_FALSE(JobChild<QPushButton>("pushButtonStop")->isEnabled());
    EXPECT_TRUE(MainWindow::Instance()->findChild<QWidget*>("centralwidget")->isEnabled());

    // 0x0 then 0x1 raises input 0 again, and the manual trigger follows, so both ways of firing
    // are tried on the ended job.
    Feed(job, 0x0);
    Feed(job, 0x1);
    JobChild<QPushButton>("pushButtonTriger0")->click();
    QTest::qWait(100);
    EXPECT_EQ(Sim().TaskCount(), tasks);
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);
}

TEST_F(MultiDocMarkTest, TheManualTriggerQueuesTheChosenEntryWhileTheJobRuns)
{
    HoldPasses();
    MultiDocMark* job = StartJob();
    OpenDoc("a");
    OpenDoc("b");
    AddEntry(job, "a", 1, 1);
    AddEntry(job, "b", 2, 2);
    auto* index = JobChild<QSpinBox>("spinBoxTrigerIndex");
    auto* trigger = JobChild<QPushButton>("pushButtonTriger0");
    // Clicked while the job is idle, this trigger marks nothing.
    index->setValue(1);
    trigger->click();
    QTest::qWait(100);
    EXPECT_EQ(job->RunCount(), 0) << "idle";

    job->StartMark();
    ASSERT_TRUE(WaitJobStatus(MultiMark_Waiting));
    // There is no entry 5 among the two, so this click queues nothing; the empty queue below shows
    // it.
    index->setValue(5);
    trigger->click();
    index->setValue(1);
    trigger->click();
    ASSERT_TRUE(WaitCurrent("b"));
    EXPECT_TRUE(job->Thread().QueuedNames().isEmpty());
    EndJob(job);
}

TEST_F(MultiDocMarkTest, TheRunCountCountsDocumentsAndIsResetOnlyWhileNothingIsMarked)
{
    HoldPasses();
    MultiDocMark* job = RunJob({Entry("a", 1, 1)});
    auto* count = JobChild<QLabel>("labelRunCount");
    Feed(job, 0x1);
    ASSERT_TRUE(WaitJobStatus(MultiMark_Marking));
    EXPECT_EQ(count->text(), "1");
    // While a document is marked the double-click asks nothing and keeps the count.
    QTest::mouseDClick(count, Qt::LeftButton);
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());

    Sim().HoldTask(0);
    ASSERT_TRUE(WaitJobStatus(MultiMark_Waiting));
    // Each answer is given before the double-click that asks, so No keeps the count and Yes clears
    // it.
    answers.AnswerNextBox(QMessageBox::No);
    QTest::mouseDClick(count, Qt::LeftButton);
    EXPECT_EQ(job->RunCount(), 1);
    answers.AnswerNextBox(QMessageBox::Yes);
    QTest::mouseDClick(count, Qt::LeftButton);
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("提示/是否将运行次数清零"));
    EXPECT_EQ(answers.AskedBoxes().last().request.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(job->RunCount(), 0);
    EXPECT_EQ(count->text(), "0");
    EndJob(job);
}

TEST_F(MultiDocMarkTest, ADocumentClosedBeforeItsTurnIsNotMarkedAndCountsAsFailed)
{
    MultiDocMark* job = MarkingAWithBQueued();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Thread().QueuedNames(), QStringList{"b"});
    MainWindow::Instance()->CloseFile("b");
    const int tasks = Sim().TaskCount();
    Sim().HoldTask(0);
    // The closed b is dropped at its turn and counted as failed rather than marked.
    ASSERT_TRUE(WaitFor([&] { return job->Thread().FailedCount() == 1; }));
    ASSERT_TRUE(WaitJobStatus(MultiMark_Waiting));
    // No new task: b never reached the card.
    EXPECT_EQ(Sim().TaskCount(), tasks);
    EXPECT_TRUE(DailyLog().contains("MultDocMark File Closed:b"));
    EndJob(job);
}

TEST_F(MultiDocMarkTest, NothingStartsBesideTheJobsHeldPassWhichEndsComplete)
{
    HoldPasses();
    MultiDocMark* job = RunJob({Entry("a", 1, 1)});
    MainWindow* window = MainWindow::Instance();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    Feed(job, 0x1);
    ASSERT_TRUE(WaitPassOnCard());
    const int task = Sim().CurrentTask();

    // The run box beside it: F6, its Start button and its start refuse.
    Form_Marking* box = Form_Marking::Instance();
    box->show();
    // F6, the Start button and the run request are each tried, and none may start the box beside
    // the job.
    QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &f6);
    Child<QPushButton>("pushButtonStart")->click();
    window->IOStartRun();
    QTest::qWait(100);
    EXPECT_FALSE(box->IsRunning());
    // The card still holds the job's task, so no call replaced it.
    EXPECT_EQ(Sim().CurrentTask(), task);
    EXPECT_EQ(CardStatus(), MarkStatus_Marking);

    Sim().HoldTask(0);
    ASSERT_TRUE(WaitJobStatus(MultiMark_Waiting));
    SimCardTaskInfo info{};
    // After release the held pass finished on its own, with stopped 0, so the refused starts did
    // not cut it short.
    ASSERT_EQ(Sim().GetTaskInfo(task, &info), 0);
    EXPECT_EQ(info.state, SIMCARD_TASK_FINISHED);
    EXPECT_EQ(info.stopped, 0);
    EXPECT_EQ(info.endReport, 0x0100u);
    EndJob(job);
}

TEST_F(MultiDocMarkTest, TheJobDoesNotStartBesideARunningBox)
{
    Form_Marking* box = StartBox();
    HoldPasses();
    box->StartMark(false);
    ASSERT_TRUE(WaitPassOnCard());
    MultiDocMark* job = MultiDocMark::Instance();
    job->StartMark();
    QTest::qWait(100);
    // A running box refuses the job's start, and Stop stays off with it.
    EXPECT_FALSE(job->IsRunning());
    EXPECT_FALSE(JobChild<QPushButton>("pushButtonStop")->isEnabled());
    box->StopMark();
    ASSERT_TRUE(WaitRunEnded());
    job->StartMark();
    // Once the box's run has ended, StartMark takes the job at once, without waiting.
    EXPECT_TRUE(job->IsRunning());
    EndJob(job);
}

TEST_F(MultiDocMarkTest, ShutdownDuringAHeldDocumentEndsTheJobBeforeTheCardCloses)
{
    HoldPasses();
    MultiDocMark* job = RunJob({Entry("a", 1, 1), Entry("b", 2, 2)});
    Feed(job, 0x1);
    Feed(job, 0x3);
    ASSERT_TRUE(WaitPassOnCard());
    // Shutdown, with a held pass and b queued, must end the job and unregister it before the card
    // closes.
    MainWindow::ClearMainWnd();
    EXPECT_EQ(MultiDocMark::Instance(), nullptr);
    EXPECT_FALSE(ActiveRuns::AnyActive());
    EXPECT_FALSE(Sim().IsOpen());
}

TEST_F(MultiDocMarkTest, DestroyingTheWindowDuringAHeldDocumentStopsTheCardAndJoinsTheWorker)
{
    HoldPasses();
    MultiDocMark* job = RunJob({Entry("a", 1, 1)});
    Feed(job, 0x1);
    ASSERT_TRUE(WaitPassOnCard());
    // Deleting the window itself stops the card and ends its run before the destructor returns.
    delete job;
    EXPECT_EQ(MultiDocMark::Instance(), nullptr);
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);
    EXPECT_FALSE(ActiveRuns::AnyActive());
}

} // namespace
