// The run box on the simulated card: the states a run goes through and what
// each shows and switches, Esc and the run keys, the pass counter and its
// file, looping, pausing and stopping, previews that leave the GUI thread
// free, nudges during a looped preview, the hand-over of a start to an
// ending worker, the end of a run when the box goes, and the Z buttons of
// the debug mode on the card's axis.

#include "RunsFixture.h"

#include "../mainwindow/CardStrokes.h"

#include "ActiveRuns.h"
#include "Class_CardPara.h"
#include "FullDisk.h"
#include "IOOutputSet.h"
#include "MoveCardManager.h"
#include "RedLoopPreview.h"
#include "SystemParam.h"
#include "ThreadClock.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace {

class RunBoxTest : public RunsFixture
{
protected:
    // A looped red-light preview of three points one above the other,
    // selected, in the main window's current document (the one the loop
    // preview's buttons move).
    Form_Marking* StartPreviewBox()
    {
        Form_Marking* box = StartBox();
        m_doc = OpenDoc("loop");
        EXPECT_EQ(MainWindow::Instance()->GetCurDoc(), m_doc);
        QRulerView* doc = m_doc;
        box->SetDocumentSource([doc] { return doc; });
        m_doc->AddMarkPoint(QPointF(1, kYs[1]));
        m_doc->AddMarkPoint(QPointF(1, kYs[2]));
        m_doc->SelectAllObj();
        Child<QCheckBox>("checkBoxLoopMark")->setChecked(true);
        return box;
    }
    double X() const { return m_doc->GetMarkTools()->GetMarkTools()[0]->BoundRect().center().x(); }

    static constexpr double kYs[3] = {1, 6, 11};
};

TEST_F(RunBoxTest, AHeldPassGoesThroughRunningPausedAndFinishedWithItsTextsControlsAndCardStatus)
{
    Form_Marking* box = StartBox();
    box->show();
    HoldPasses();
    auto* start = Child<QPushButton>("pushButtonStart");
    auto* cancel = Child<QPushButton>("pushButtonCancel");
    auto* loop = Child<QCheckBox>("checkBoxLoopMark");
    EXPECT_TRUE(StatusText().isEmpty());

    start->click();
    ASSERT_TRUE(WaitPassOnCard());
    ASSERT_TRUE(WaitFor([&] { return StatusText() == QString::fromUtf8("运行开始..."); }));
    EXPECT_EQ(start->text(), QString::fromUtf8("暂停(F6)"));
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(loop->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("pushButtonStop")->isEnabled());
    EXPECT_EQ(CardStatus(), MarkStatus_Marking);
    EXPECT_TRUE(box->IsRunning());
    EXPECT_TRUE(ActiveRuns::AnyActive());

    // Closing and Esc are refused while the run is active.
    box->close();
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->isVisible());

    start->click();
    EXPECT_EQ(StatusText(), QString::fromUtf8("用户暂停..."));
    EXPECT_EQ(start->text(), QString::fromUtf8("开始(F6)"));
    EXPECT_EQ(CardStatus(), MarkStatus_Pause);
    EXPECT_FALSE(cancel->isEnabled());

    start->click();
    EXPECT_EQ(StatusText(), QString::fromUtf8("运行开始..."));
    EXPECT_EQ(CardStatus(), MarkStatus_Marking);

    Child<QPushButton>("pushButtonStop")->click();
    ASSERT_TRUE(WaitRunEnded());
    ASSERT_TRUE(WaitFor([&] { return StatusText() == QString::fromUtf8("完成或终止运行..."); }));
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);
    EXPECT_TRUE(loop->isEnabled());
    EXPECT_EQ(box->RunCount(), 1);
    EXPECT_FALSE(ActiveRuns::AnyActive());
    bool red = false, green = false, yellow = false;
    IOOutputSet::Instance()->GetLightStatus(red, green, yellow);
    EXPECT_TRUE(yellow);
    EXPECT_FALSE(green);
    box->close();
    EXPECT_FALSE(box->isVisible());
}

// Keys pressed in the box reach its focused control first and go up to the
// box when the control leaves them, as an operator's do.
TEST_F(RunBoxTest, EscClosesTheBoxOnlyWhileNoRunIsActiveAndTheRunKeysStillActThroughTheMainWindow)
{
    Form_Marking* box = StartBox();
    MainWindow* window = MainWindow::Instance();
    // F6 needs a current document in the main window.
    OpenDoc("a");
    HoldPasses();
    auto* start = Child<QPushButton>("pushButtonStart");

    // No run window: F6 opens the box.
    QTest::keyClick(window, Qt::Key_F6);
    ASSERT_TRUE(box->isVisible());
    // Return in the delay field neither presses the start button nor closes the box.
    QTest::keyClick(Child<QSpinBox>("spinBox"), Qt::Key_Return);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->IsRunning());
    QTest::keyClick(start, Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());

    QTest::keyClick(window, Qt::Key_F6);
    ASSERT_TRUE(box->isVisible());
    QTest::keyClick(window, Qt::Key_F6);
    ASSERT_TRUE(WaitPassOnCard());
    QTest::keyClick(start, Qt::Key_Escape);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->IsRunning());
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());

    QTest::keyClick(window, Qt::Key_F8);
    ASSERT_TRUE(WaitRunEnded());
    EXPECT_EQ(box->RunCount(), 1);
    QTest::keyClick(start, Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
}

TEST_F(RunBoxTest, PassesAreCountedIntoTheCounterFileAndANewBoxReadsItBack)
{
    QFile::remove(Env().Path("ini/Marking.ini"));
    Form_Marking* box = StartBox();
    const int before = box->RunCount();
    EXPECT_EQ(before, 0);
    // Without a document a pass fails at once, is counted, and the run ends.
    box->SetDocumentSource([] { return nullptr; });
    for (int n = 1; n <= 3; ++n) {
        Child<QPushButton>("pushButtonStart")->click();
        ASSERT_TRUE(WaitFor([&] { return box->RunCount() == n && !box->IsRunning(); }));
    }
    EXPECT_TRUE(Env().Dir().readFile("ini/Marking.ini").contains("[General]\nMarkCnt=3"));

    // Double-click on the counter: No keeps it, Yes clears it and its file.
    auto* label = Child<QLabel>("labelRunCnt");
    answers.AnswerNextBox(QMessageBox::No);
    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_EQ(box->RunCount(), 3);
    answers.AnswerNextBox(QMessageBox::Yes);
    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_EQ(box->RunCount(), 0);
    EXPECT_EQ(label->text(), "0");
    EXPECT_TRUE(Env().Dir().readFile("ini/Marking.ini").contains("MarkCnt=0"));
}

// With the settings folder full, a pass is still counted (it was made), the
// status line says which file it could not write and the file keeps its
// count; the next pass with room stores the whole count. A reset that cannot
// be stored is shown in a box and leaves the count as the file holds it. A
// document a text object could not save during the pass (its note) is named
// on the status line too.
TEST_F(RunBoxTest, WhatAPassOrAResetCannotWriteIsShownAndTheFileKeepsItsCount)
{
    ASSERT_TRUE(Env().Dir().writeFile("ini/Marking.ini", "[General]\nMarkCnt=5\n"));
    Form_Marking* box = StartBox();
    box->SetDocumentSource([] { return nullptr; });
    const QByteArray stored = Env().Dir().readFile("ini/Marking.ini");
    const QString failed = QString::fromUtf8("保存失败:Marking.ini");
    {
        const FullDisk disk(Env().Path("ini"));
        Child<QPushButton>("pushButtonStart")->click();
        ASSERT_TRUE(WaitFor([&] { return box->RunCount() == 6 && !box->IsRunning(); }));
        EXPECT_TRUE(StatusText().endsWith(failed)) << StatusText().toStdString();

        answers.AnswerNextBox(QMessageBox::Yes);
        answers.AnswerNextBox(QMessageBox::Ok);
        QTest::mouseDClick(Child<QLabel>("labelRunCnt"), Qt::LeftButton);
        ASSERT_FALSE(answers.AskedBoxes().isEmpty());
        EXPECT_EQ(answers.AskedBoxes().last().request.title, QString::fromUtf8("保存"));
        EXPECT_EQ(answers.AskedBoxes().last().request.text, failed);
        EXPECT_EQ(box->RunCount(), 6);
        EXPECT_EQ(Child<QLabel>("labelRunCnt")->text(), "6");
    }
    EXPECT_EQ(Env().Dir().readFile("ini/Marking.ini"), stored);

    // Room again; a document's save failed meanwhile (a text object's step).
    QRulerView* doc = OpenDoc("serial");
    ASSERT_NE(doc, nullptr);
    box->SetDocumentSource([doc] { return doc; });
    {
        const FullDisk disk(Env().Path("MarkFile"));
        EXPECT_FALSE(doc->GetMarkTools()->SaveDoc());
    }
    Child<QPushButton>("pushButtonStart")->click();
    ASSERT_TRUE(WaitFor([&] { return box->RunCount() == 7 && !box->IsRunning(); }));
    EXPECT_TRUE(Env().Dir().readFile("ini/Marking.ini").contains("MarkCnt=7"));
    EXPECT_TRUE(StatusText().endsWith(QString::fromUtf8("保存失败:serial"))) << StatusText().toStdString();

    // A pass that wrote what it had to shows no failure.
    Child<QPushButton>("pushButtonStart")->click();
    ASSERT_TRUE(WaitFor([&] { return box->RunCount() == 8 && !box->IsRunning(); }));
    EXPECT_FALSE(StatusText().contains(QString::fromUtf8("保存失败"))) << StatusText().toStdString();
}

// A document that a pass could not save (a text object saves it after each
// step of its text) ends a looped run with that pass, whatever the delay,
// and the status line says which.
TEST_F(RunBoxTest, APassThatCouldNotSaveItsDocumentEndsALoopedRun)
{
    Form_Marking* box = StartBox();
    m_doc = OpenDoc("serial");
    ASSERT_NE(m_doc, nullptr);
    QRulerView* doc = m_doc;
    box->SetDocumentSource([doc] { return doc; });
    box->show();
    Child<QCheckBox>("checkBoxLoopMark")->setChecked(true);
    SystemParam::Instance()->SetBufLoop(false);
    for (const int delay : {50, 0}) {
        SCOPED_TRACE(delay);
        Child<QSpinBox>("spinBox")->setValue(delay);
        const int counted = box->RunCount();
        HoldPasses();
        box->StartMark(false);
        ASSERT_TRUE(WaitPassOnCard());
        {
            const FullDisk disk(Env().Path("MarkFile"));
            EXPECT_FALSE(doc->GetMarkTools()->SaveDoc());
        }
        Sim().HoldTask(0);
        const bool ended = WaitFor([&] { return !box->IsRunning(); }, 3000);
        if (!ended)
            box->StopMark();
        ASSERT_TRUE(WaitRunEnded());
        EXPECT_TRUE(ended) << "the run went on after the pass";
        EXPECT_EQ(box->RunCount(), counted + 1);
        EXPECT_TRUE(StatusText().endsWith(QString::fromUtf8("保存失败:serial"))) << StatusText().toStdString();
    }
}

TEST_F(RunBoxTest, ALoopedRunPassesUntilStoppedAndAZeroDelayWaitsAfterOnePass)
{
    Form_Marking* box = StartBox();
    SystemParam::Instance()->SetBufLoop(false);
    Child<QCheckBox>("checkBoxLoopMark")->setChecked(true);
    auto* delay = Child<QSpinBox>("spinBox");

    delay->setValue(50);
    Child<QPushButton>("pushButtonStart")->click();
    ASSERT_TRUE(WaitFor([&] { return box->RunCount() >= 3; }));
    EXPECT_TRUE(box->IsRunning());
    box->StopMark();
    ASSERT_TRUE(WaitRunEnded());

    delay->setValue(0);
    const int before = box->RunCount();
    Child<QPushButton>("pushButtonStart")->click();
    ASSERT_TRUE(WaitFor([&] { return box->RunCount() == before + 1; }));
    QTest::qWait(200);
    EXPECT_EQ(box->RunCount(), before + 1);
    EXPECT_TRUE(box->IsRunning());
    // Pausing during the wait and stopping while paused ends the run.
    box->PauseMark();
    box->StopMark();
    ASSERT_TRUE(WaitRunEnded());
    EXPECT_EQ(box->RunCount(), before + 1);
}

TEST_F(RunBoxTest, ALoopedPreviewReturnsAtOnceAndTheGuiThreadNeverStalls)
{
    Form_Marking* box = StartBox();
    Child<QCheckBox>("checkBoxLoopMark")->setChecked(true);
    Child<QSpinBox>("spinBox")->setValue(10);
    // The GUI thread's own time: a loaded machine does not count as a pause.
    ThreadClock call;
    box->StartMarkPreview();
    EXPECT_LT(call.elapsed(), 500);
    EXPECT_TRUE(Child<QRadioButton>("radioButtonRedPre")->isChecked());

    qint64 largestGap = 0;
    ThreadClock gap;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        largestGap = qMax(largestGap, gap.restart());
    });
    ticker.start(10);
    // The document's marking loop repeats the preview on the card.
    ASSERT_TRUE(WaitPassOnCard());
    QTest::qWait(1000);
    EXPECT_TRUE(box->IsRunning());
    ticker.stop();
    EXPECT_LT(largestGap, 500);
    EXPECT_TRUE(box->IsRedLoopRun());
    box->StopMark();
    ASSERT_TRUE(WaitRunEnded());
}

TEST_F(RunBoxTest, AStartDuringTheEndOfARunIsCarriedOutAfterItAndAStopInBetweenDropsIt)
{
    Form_Marking* box = StartBox();
    HoldPasses();
    box->StartMark(false);
    ASSERT_TRUE(WaitPassOnCard());
    // Stopped: a start now is kept for the ending worker.
    box->StopMark();
    box->StartMarkPreview();
    EXPECT_TRUE(box->Thread().HasPendingStart());
    Sim().HoldTask(0);
    // The kept preview runs once the stopped worker has ended.
    ASSERT_TRUE(WaitFor([&] { return box->RunCount() == 2 && !box->IsRunning(); }));
    EXPECT_TRUE(box->IsRedView());
    HoldPasses();

    // A stop after the kept start drops it.
    box->StartMark(false);
    ASSERT_TRUE(WaitPassOnCard());
    box->StopMark();
    box->StartMark(false);
    box->StopMark();
    EXPECT_FALSE(box->Thread().HasPendingStart());
    ASSERT_TRUE(WaitRunEnded());
    QTest::qWait(100);
    EXPECT_FALSE(box->IsRunning());
}

// A start that comes after the stopped worker has ended but before its end
// has reached the GUI thread: the new run is not ended by the end of the
// last one (the card set idle, the window unlocked) and goes on.
TEST_F(RunBoxTest, AStartBeforeTheLastRunsEndIsTakenIsNotEndedByIt)
{
    Form_Marking* box = StartBox();
    box->show();
    auto* central = MainWindow::Instance()->findChild<QWidget*>("centralwidget");
    box->StartMarkPreview(true, true, 10, MarkType_RedLight);
    // On the card: the worker no longer asks the GUI thread for its document.
    ASSERT_TRUE(WaitFor([&] { return box->IsRedLoopRun(); }) && WaitPassOnCard());
    box->StopMark();
    // No events meanwhile: the end of the stopped run waits in the queue.
    for (int ms = 0; ms < 15000 && box->IsRunning(); ++ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(box->IsRunning());
    box->StartMarkPreview(true, true, 10, MarkType_RedLight);
    ASSERT_TRUE(WaitFor([&] { return box->IsRedLoopRun(); }));
    QTest::qWait(300);
    EXPECT_TRUE(box->IsRedLoopRun());
    EXPECT_EQ(CardStatus(), MarkStatus_Marking);
    EXPECT_FALSE(central->isEnabled());
    box->StopMark();
    ASSERT_TRUE(WaitRunEnded());
    EXPECT_TRUE(central->isEnabled());
}

TEST_F(RunBoxTest, AHundredRedLoopHandOversAllStartAndEndInTheRunningPreview)
{
    Form_Marking* box = StartBox();
    SystemParam::Instance()->SetEnableTriggerWhenRedLoop(true);
    MainWindow* window = MainWindow::Instance();
    box->show();
    box->StartMarkPreview(true, true, 10, MarkType_RedLight);
    ASSERT_TRUE(WaitFor([&] { return box->IsRedLoopRun(); }));
    for (int n = 0; n < 100; ++n) {
        SCOPED_TRACE(n);
        const int before = box->RunCount();
        window->IOStartRun();
        // The work pass is counted, and the preview runs again.
        ASSERT_TRUE(WaitFor([&] { return box->RunCount() > before && box->IsRedLoopRun()
                                         && !box->Thread().GetEnableTriggerWhenRedLoop(); }))
            << box->RunCount() << " " << box->IsRunning() << " " << box->IsRedLoopRun() << " "
            << box->Thread().GetEnableTriggerWhenRedLoop() << " " << int(CardStatus()) << " "
            << box->Thread().HasPendingStart() << " " << StatusText().toStdString();
    }
    EXPECT_TRUE(box->IsRunning());
    EXPECT_TRUE(Child<QCheckBox>("checkBoxLoopMark")->isChecked());
    box->StopMark();
    ASSERT_TRUE(WaitRunEnded());
    SystemParam::Instance()->SetEnableTriggerWhenRedLoop(false);
}

// Where the scanner dwells on the card (the steps of a jump follow each
// other every 10 µs), read as the card's words arrive, and the whole passes
// among the dwells: a point at each height in turn. A pass may begin in one
// task and end in the next, which is how a card list rebuilt in the middle
// of a pass shows. The card's record of the task being read forgets what
// was read, so a preview of any length is seen whole; a record that filled
// all the same fails the watch, as nothing more can be seen.
class PassWatch
{
public:
    using Pass = std::array<double, 3>;

    PassWatch(const SimCardControl& sim, const double (&ys)[3], int firstTask)
        : m_sim(sim), m_ys(ys), m_task(firstTask)
    {
    }

    // Takes what has reached the card since the last call.
    void Read()
    {
        while (m_failure.empty() && m_task < m_sim.TaskCount()) {
            // Once a newer task exists, nothing more comes to this one.
            const bool last = m_task + 1 >= m_sim.TaskCount();
            if (!m_reader)
                m_reader = std::make_unique<CardStrokes::PositionReader>(m_sim, m_task);
            for (const CardStrokes::Stroke& step : m_reader->Next())
                Step(step);
            if (m_reader->Full()) {
                m_failure = "the record of task " + std::to_string(m_task) + " is full after "
                            + std::to_string(m_passes.size()) + " passes";
                return;
            }
            if (last) {
                m_sim.RestartTaskRecord(m_task, m_reader->NextWord());
                return;
            }
            ++m_task;
            m_reader.reset();
            m_haveStep = false;
        }
    }

    // The x of each point of each whole pass, in the order they reached the card.
    const std::vector<Pass>& Passes() const { return m_passes; }
    // Why the watch sees no more, empty while it does.
    const std::string& Failure() const { return m_failure; }

private:
    void Step(const CardStrokes::Stroke& step)
    {
        if (m_haveStep && step.time - m_step.time > 1000)
            Dwell(m_step);
        m_step = step;
        m_haveStep = true;
    }

    void Dwell(const CardStrokes::Stroke& point)
    {
        auto at = [&](size_t n) { return std::fabs(point.y - m_ys[n]) < 1e-3; };
        if (!at(m_run.size()))
            m_run.clear();
        if (!at(m_run.size()))
            return;
        m_run.push_back(point.x);
        if (m_run.size() < 3)
            return;
        m_passes.push_back({m_run[0], m_run[1], m_run[2]});
        m_run.clear();
    }

    const SimCardControl& m_sim;
    const double (&m_ys)[3];
    int m_task;
    std::unique_ptr<CardStrokes::PositionReader> m_reader;
    CardStrokes::Stroke m_step{};
    bool m_haveStep = false;
    std::vector<double> m_run;
    std::vector<Pass> m_passes;
    std::string m_failure;
};

// Another thread nudges the objects while a looped red-light preview marks
// them: each pass reaches the card with its objects as they stood at one
// moment, no nudge is lost, and once the nudges stop the preview goes on
// with whole passes that show them all. The loop preview's buttons move the
// selection and the red-view arrow keys move every object; either has the
// preview rebuild its card list, which drops what the card has not taken
// yet: taps faster than a pass reaches the card leave no pass whole, so a
// tap comes, as a person's does, once the last one shows. What the card
// shows paces the nudges, never the clock, so a slow machine only takes
// longer.
TEST_F(RunBoxTest, NudgesDuringALoopedPreviewMoveWholePassesOnly)
{
    struct Case {
        const char* path;
        // Nudges made, and nudged positions seen on the card, before the nudging stops.
        int nudges;
        int positions;
        // Another thread asks for one nudge to the right; false when none was taken.
        std::function<bool(QRulerView*)> nudge;
    };
    const double d = QRulerView::GetKeyMoveDist();
    // Presses asked for by the nudging thread, made by the GUI thread as it
    // waits below: a press belongs to the GUI thread, and a counter is a
    // hand-over every checker sees.
    std::atomic<int> presses{0};
    const Case cases[] = {
        {"the loop preview's buttons", 300, 300,
         [&presses](QRulerView*) {
             ++presses;
             return true;
         }},
        {"the red-view arrow keys", 10, 10,
         [](QRulerView* doc) {
             // As the key thread does: the move itself runs in the GUI thread.
             if (!doc->QueueKey(Qt::Key_Right))
                 return false;
             doc->OnKeyUpDonwEvent(1, false);
             return true;
         }}};
    Form_Marking* box = StartPreviewBox();
    auto* preview = MainWindow::Instance()->findChild<RedLoopPreview*>();
    ASSERT_NE(preview, nullptr);
    // The button that moves by +x: Left, unless the Y axis is inverted.
    auto* right = preview->findChild<QPushButton*>(SystemParam::Instance()->InvertY() ? "pushButtonRight"
                                                                                     : "pushButtonLeft");
    ASSERT_NE(right, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const double x0 = X();
        const int firstTask = Sim().TaskCount();
        PassWatch watch(Sim(), kYs, firstTask);
        // The nudges the last whole pass on the card shows.
        std::atomic<int> shown{0};
        std::set<int> positions;
        auto read = [&] {
            for (; presses > 0; --presses)
                right->click();
            watch.Read();
            for (const PassWatch::Pass& pass : watch.Passes())
                positions.insert(int(std::lround((pass[0] - x0) / d)));
            if (!watch.Passes().empty())
                shown = int(std::lround((watch.Passes().back()[0] - x0) / d));
            return !watch.Failure().empty();
        };
        box->StartMarkPreview();
        ASSERT_TRUE(WaitPassOnCard());

        std::atomic<bool> nudging{true};
        std::atomic<int> nudges{0};
        std::thread nudger([&] {
            while (nudging) {
                if (c.nudge(m_doc))
                    ++nudges;
                while (nudging && nudges != shown)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const bool enough = WaitFor(
            [&] {
                return read()
                    || (nudges >= c.nudges && int(positions.size()) - int(positions.count(0)) >= c.positions);
            },
            60000);
        nudging = false;
        nudger.join();
        // A press the thread asked for as the wait above ended is made now.
        read();
        // Each nudge had the running preview rebuild its card list, a task
        // of its own on the card: a move left to the list the card holds
        // would show only after the passes written before it.
        EXPECT_TRUE(WaitFor([&] { return Sim().TaskCount() - firstTask >= nudges + 1; }))
            << Sim().TaskCount() - firstTask << " tasks for " << nudges << " nudges";
        ASSERT_EQ(watch.Failure(), "");
        EXPECT_TRUE(enough) << nudges << " nudges, " << watch.Passes().size() << " passes at "
                            << positions.size() << " positions";
        // Once the document stands where the nudges put it, the preview
        // marks whole passes there.
        ASSERT_TRUE(WaitFor([&] { return std::fabs(X() - (x0 + nudges * d)) < d / 2; }))
            << X() - x0 << " after " << nudges << " nudges";
        const size_t settled = watch.Passes().size();
        auto atFinal = [&] {
            size_t n = 0;
            for (size_t i = settled; i < watch.Passes().size(); ++i)
                n += std::lround((watch.Passes()[i][0] - x0) / d) == nudges;
            return n;
        };
        EXPECT_TRUE(WaitFor([&] { return read() || (shown == nudges && atFinal() >= 2); }))
            << shown << " of " << nudges << " nudges shown, " << atFinal() << " passes there since";
        ASSERT_EQ(watch.Failure(), "");
        box->StopMark();
        ASSERT_TRUE(WaitRunEnded());

        int torn = 0;
        for (size_t i = 0; i < watch.Passes().size(); ++i) {
            const PassWatch::Pass& pass = watch.Passes()[i];
            const double steps = (pass[0] - x0) / d;
            const bool whole = std::fabs(steps - std::round(steps)) < 0.1;
            if (whole && std::fabs(pass[1] - pass[0]) < 1e-3 && std::fabs(pass[2] - pass[0]) < 1e-3)
                continue;
            if (torn++ == 0)
                ADD_FAILURE() << "pass " << i + 1 << " marks x " << pass[0] << ", " << pass[1] << ", " << pass[2];
        }
        EXPECT_EQ(torn, 0) << "of " << watch.Passes().size() << " passes";
    }
}

// A record that fills before a nudge shows fails the watch with what
// happened, at once, where the watch would otherwise wait for passes the
// card no longer records. The nudge here rebuilds no card list, so it could
// only show in the full task.
TEST_F(RunBoxTest, AWatchWhoseRecordFilledFailsWithItsTextRatherThanWaiting)
{
    Form_Marking* box = StartPreviewBox();
    Sim().SetWordRecordLimit(20000);
    const double x0 = X();
    PassWatch watch(Sim(), kYs, Sim().TaskCount());
    box->StartMarkPreview();
    ASSERT_TRUE(WaitPassOnCard());
    const int task = Sim().CurrentTask();
    ASSERT_TRUE(WaitFor([&] { return Sim().taskInfo(task).recordFull != 0; }));
    m_doc->MoveSelectObjRelative(QRulerView::GetKeyMoveDist(), 0);
    ASSERT_TRUE(WaitFor([&] { return X() != x0; }));

    const bool ended = WaitFor([&] {
        watch.Read();
        return !watch.Failure().empty() || (!watch.Passes().empty() && std::fabs(watch.Passes().back()[0] - x0) > 1e-3);
    });
    box->StopMark();
    ASSERT_TRUE(WaitRunEnded());
    EXPECT_TRUE(ended) << "the watch waited out its time with " << watch.Passes().size() << " passes";
    ASSERT_FALSE(watch.Passes().empty());
    EXPECT_EQ(watch.Failure(),
              "the record of task " + std::to_string(task) + " is full after " + std::to_string(watch.Passes().size())
                  + " passes");
}

// The red-light loop preview asked for while the box runs a laser pass,
// running or paused: the preview window is refused and goes, the pass is
// neither resumed nor taken for a loop that a run request interrupts, and
// closing the window leaves it alone.
TEST_F(RunBoxTest, TheLoopPreviewBesideALaserPassLeavesThePassAsItWas)
{
    Form_Marking* box = StartPreviewBox();
    box->show();
    SystemParam::Instance()->SetEnableTriggerWhenRedLoop(true);
    Child<QCheckBox>("checkBoxLoopMark")->setChecked(false);
    HoldPasses();
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        box->StartMark(false);
        ASSERT_TRUE(WaitPassOnCard());
        const int task = Sim().TaskCount() - 1;
        if (paused)
            box->PauseMark();
        const MarkStatus status = CardStatus();

        Action("actionRedLoopPreview")->trigger();
        RedLoopPreview* preview = MainWindow::Instance()->findChildren<RedLoopPreview*>().last();
        EXPECT_TRUE(WaitFor([&] { return !preview->isVisible(); })) << "the refused window stays";
        EXPECT_TRUE(Child<QRadioButton>("radioButtonRun")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>("checkBoxLoopMark")->isChecked());
        EXPECT_EQ(box->Thread().IsPaused(), paused);
        EXPECT_EQ(CardStatus(), status);
        EXPECT_FALSE(box->IsRedLoopRun());
        if (!paused) {
            // A run request with the switch on goes to no loop.
            MainWindow::Instance()->IOStartRun();
        }
        preview->close();
        QTest::qWait(100);
        EXPECT_TRUE(box->IsRunning());
        EXPECT_EQ(Sim().TaskCount(), task + 1) << "the pass was stopped and started again";
        EXPECT_NE(Sim().taskInfo(task).state, SIMCARD_TASK_FINISHED);
        box->StopMark();
        ASSERT_TRUE(WaitRunEnded());
    }
    SystemParam::Instance()->SetEnableTriggerWhenRedLoop(false);
}

TEST_F(RunBoxTest, NothingStartsBesideAnotherRunAndThatRunIsLeftAlone)
{
    Form_Marking* box = StartBox();
    box->show();
    std::atomic<bool> otherRuns{true};
    int owner = 0;
    ActiveRuns::Register(&owner, [&] { return otherRuns.load(); });
    const int before = Sim().TaskCount();
    box->StartMark(false);
    Child<QPushButton>("pushButtonStart")->click();
    box->StartMarkPreview();
    QTest::qWait(100);
    EXPECT_FALSE(box->IsRunning());
    EXPECT_EQ(Sim().TaskCount(), before);
    otherRuns = false;
    box->StartMark(false);
    ASSERT_TRUE(WaitFor([&] { return box->RunCount() == 1 && !box->IsRunning(); }));
    ActiveRuns::Unregister(&owner);
}

TEST_F(RunBoxTest, DestroyingTheBoxDuringAHeldPassStopsTheCardAndJoinsTheWorker)
{
    Form_Marking* box = StartBox();
    HoldPasses();
    box->StartMark(false);
    ASSERT_TRUE(WaitPassOnCard());
    delete box;
    EXPECT_EQ(Form_Marking::Instance(), nullptr);
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);
    EXPECT_FALSE(ActiveRuns::AnyActive());
}

TEST_F(RunBoxTest, TheZButtonsStepFromWhereTheAxisStandsOrJogUntilReleased)
{
    // The Z axis (logical 3, the default) drives card axis 3 at 100 pulses per mm.
    ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini",
                                      "[SYSTEM]\nEnableMove=1\nAxisCount=3\n"
                                      "[AXIS3]\nAxisNo=3\nPtoPMoveLVel=5\nPtoPMoveLAcc=50\n"
                                      "PtoPMoveHVel=40\nPtoPMoveHAcc=400\n"));
    Env().SetKey("OTHER", "m_MarkDebugMode", 1);
    Form_Marking* box = StartBox();
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    ASSERT_TRUE(MoveCardManager::Instance()->IsCardOpened());
    auto* up = Child<QPushButton>("pushButtonMoveUp");
    auto* down = Child<QPushButton>("pushButtonMoveDown");
    auto* step = Child<QDoubleSpinBox>("doubleSpinBoxStep");
    ASSERT_TRUE(up->isVisible());
    auto axis = [this] {
        SimCardAxis record{};
        EXPECT_EQ(Sim().GetAxis(3, &record), 0);
        return record;
    };
    const uint32_t zero = 0x7FFFFF;
    // Both move at the axis's low speed and acceleration: 5 mm/s is a period
    // of 100000 card ticks, 50 mm/s² the acceleration word 562.
    const uint32_t kLowSpeedPeriod = 100000, kLowAccWord = 562;

    // A step moves by the step from the position the card reports, so steps add up.
    struct StepCase {
        double step;
        QPushButton* button;
        uint32_t position;
    };
    const StepCase steps[] = {
        {1.5, up, zero + 150}, {1.5, up, zero + 300}, {0.25, down, zero + 275}, {0.01, down, zero + 274}};
    for (const StepCase& c : steps) {
        SCOPED_TRACE(c.position - zero);
        const SimCardAxis before = axis();
        step->setValue(c.step);
        QTest::mouseClick(c.button, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return axis().moves == before.moves + 1; }));
        EXPECT_EQ(axis().position, c.position);
        EXPECT_EQ(axis().jogs, before.jogs);
        EXPECT_EQ(axis().stops, before.stops) << "releasing a step button stops nothing";
        EXPECT_EQ(axis().velocityP2, kLowSpeedPeriod);
        EXPECT_EQ(axis().accP1, kLowAccWord);
    }

    // Below 0.01 (0 and negative values) the button jogs while held, and
    // the release stops the axes; the jog's target is the end of the counter.
    struct JogCase {
        double step;
        QPushButton* button;
        uint32_t target;
    };
    const JogCase jogs[] = {{0, up, 0xFFFFFE}, {-1, down, 1}};
    for (const JogCase& c : jogs) {
        SCOPED_TRACE(c.step);
        const SimCardAxis before = axis();
        const int first = Sim().CommandCount();
        step->setValue(c.step);
        QTest::mousePress(c.button, Qt::LeftButton);
        EXPECT_EQ(axis().jogs, before.jogs + 1);
        EXPECT_EQ(axis().stops, before.stops);
        std::vector<SimCardCommand> starts;
        for (const SimCardCommand& command : Sim().commandsNumbered(0x125, first))
            if ((command.p1 & 0x1000000) && command.p2 == 2)
                starts.push_back(command);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].p1 & 0xFFFFFF, c.target);
        QTest::mouseRelease(c.button, Qt::LeftButton);
        EXPECT_EQ(axis().stops, before.stops + 1);
        EXPECT_EQ(axis().moves, before.moves);
        EXPECT_EQ(axis().velocityP2, kLowSpeedPeriod);
        EXPECT_EQ(axis().accP1, kLowAccWord);
    }

    // A Z axis beyond the configured axes moves nothing.
    Class_CardPara::Instance()->m_AxisCount = 2;
    const SimCardAxis before = axis();
    step->setValue(1);
    QTest::mouseClick(up, Qt::LeftButton);
    step->setValue(0);
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_EQ(axis().moves, before.moves);
    EXPECT_EQ(axis().jogs, before.jogs);
    EXPECT_EQ(axis().position, before.position);
}

} // namespace
