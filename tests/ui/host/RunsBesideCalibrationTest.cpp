// A calibration marking takes its turn on the card like every other run: a
// grid run of the high-precision dialog held on the simulated card refuses
// the run box's start button, the run input, the job window and a host's
// run, each without counting, unlocking or idling anything, and ends whole
// once let go; a start queued while the grid run or the splice square gets
// ready is refused the same way; and a calibration marking asked for while
// the run box runs is refused with the operator told why.

#include "HostFixture.h"

#include "../mainwindow/CardStrokes.h"

#include "ActiveRuns.h"
#include "BoxCalibStandard.h"
#include "BoxRunStatus.h"
#include "CalibrationMarking.h"
#include "Form_Marking.h"
#include "Form_Splice.h"
#include "LanguageManager.h"
#include "ManualHighCarlibration.h"
#include "ManualHighCarlibrationData.h"
#include "MultiDocMark.h"
#include "SystemParam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>

namespace {

using CardStrokes::kLaserOn;

// What a refused start leaves as it found it: the run box's counter, its
// file and its state text, the main window's lock, the card's run state, the
// card's tasks, and the box's looped red-light preview selection.
struct Trace {
    int runCount;
    QByteArray counterFile;
    QString boxStatus;
    bool windowLocked;
    MarkStatus card;
    int tasks;
    bool redLoopTicked;

    bool operator==(const Trace& o) const
    {
        return runCount == o.runCount && counterFile == o.counterFile && boxStatus == o.boxStatus
               && windowLocked == o.windowLocked && card == o.card && tasks == o.tasks
               && redLoopTicked == o.redLoopTicked;
    }
};

std::ostream& operator<<(std::ostream& out, const Trace& t)
{
    return out << "count " << t.runCount << ", file '" << t.counterFile.toStdString() << "', status '"
               << t.boxStatus.toStdString() << "', locked " << t.windowLocked << ", card " << int(t.card)
               << ", tasks " << t.tasks << ", red loop ticked " << t.redLoopTicked;
}

// A way to start a run or a marking, with what the case needs set first.
struct Start {
    const char* name;
    std::function<void()> ask;
    std::function<void()> prepare = nullptr;
};

class RunsBesideCalibrationTest : public HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // No setting of an earlier case (a platform, another figure) comes back.
        QDir(Env().Path("ini/ManualCarlib")).removeRecursively();
        ManualHighCarlibrationData::ResetInstance();
        // The dialog marks with high-precision correction on; an empty table
        // corrects nothing.
        ASSERT_TRUE(Env().Dir().writeFile("ini/HighPrecisionCali.cl", QByteArray(66049 * 16, '\0')));
        QFile::remove(Env().Path("ini/Marking.ini"));
    }

    void TearDown() override
    {
        Sim().HoldTask(0);
        HostFixture::TearDown();
        *BoxRunStatus::Instance() = BoxRunStatus();
        ManualHighCarlibrationData::ResetInstance();
    }

    // The window in central control with a current document of one point,
    // and the run box shown, as the run input needs it.
    Form_Marking* StartBoxBesideHost()
    {
        StartHost();
        OpenDoc("P");
        Form_Marking* box = Form_Marking::Instance();
        EXPECT_NE(box, nullptr);
        box->show();
        return box;
    }

    // The high-precision dialog for a 3 x 3 grid of 5 mm crosses by the scanner.
    static std::unique_ptr<ManualHighCarlibration> GridDialog()
    {
        auto dialog = std::make_unique<ManualHighCarlibration>(0, 200, 2000, MainWindow::Instance());
        dialog->findChild<QCheckBox*>("checkBox_EnableHighCarlibration")->setChecked(true);
        EXPECT_TRUE(dialog->findChild<QPushButton*>("pushButton_Mark1")->isEnabled());
        dialog->findChild<QComboBox*>("comboBox_Points")->setCurrentIndex(0);
        dialog->findChild<QComboBox*>("comboBox_Graph")->setCurrentIndex(0);
        dialog->findChild<QCheckBox*>("checkBox_PlatformEnable")->setChecked(false);
        dialog->findChild<QDoubleSpinBox*>("doubleSpinBox_Range")->setValue(100);
        dialog->findChild<QLineEdit*>("lineEdit_CrossLineLength")->setText("5");
        return dialog;
    }

    // Clicks the dialog's mark button, which returns once the grid run has
    // ended. `whileHeld` runs once while the card holds the run's list;
    // the card is let go after it, or after 15 s if it never ran.
    bool RunHeldGrid(ManualHighCarlibration& dialog, const std::function<void()>& whileHeld)
    {
        Sim().HoldTask(1);
        const int tasks = Sim().TaskCount();
        bool held = false;
        QElapsedTimer sinceClick;
        sinceClick.start();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (held)
                return;
            if (Sim().TaskCount() != tasks + 1 || Sim().taskInfo(tasks).pagesReceived == 0) {
                if (sinceClick.elapsed() > 15000)
                    Sim().HoldTask(0);
                return;
            }
            held = true;
            whileHeld();
            Sim().HoldTask(0);
        });
        watch.start(10);
        dialog.findChild<QPushButton*>("pushButton_Mark1")->click();
        watch.stop();
        Sim().HoldTask(0);
        return held;
    }

    // The grid run's list, all of it: nine crosses, then the corner, ended
    // by the card and not by a stop.
    ::testing::AssertionResult GridWhole(int task)
    {
        if (Sim().TaskCount() != task + 1)
            return ::testing::AssertionFailure() << Sim().TaskCount() - task << " tasks since the grid run's";
        if (Sim().taskInfo(task).endReport != 0x0100u)
            return ::testing::AssertionFailure() << "end report " << Sim().taskInfo(task).endReport;
        const size_t lit = CardStrokes::TimesOf(Sim(), kLaserOn, task).size();
        if (lit != 9u * 2 + 1)
            return ::testing::AssertionFailure() << lit << " strokes lit";
        QVector<QPointF> ends;
        for (const QPointF& centre : ManualHighCarlibrationData::Instance()->Calculate(QPointF(-50, -50), 3))
            ends << centre - QPointF(2.5, 0) << centre + QPointF(2.5, 0) << centre + QPointF(0, 2.5)
                 << centre - QPointF(0, 2.5);
        ends << QPointF(-75, -62.5) << QPointF(-75, -75) << QPointF(-50, -75);
        return CardStrokes::VisitsInOrder(CardStrokes::Positions(Sim(), task), ends);
    }

    Trace Now(Form_Marking* box)
    {
        return {box->RunCount(),
                Env().Dir().readFile("ini/Marking.ini"),
                box->findChild<QLabel*>("labelStatus")->text(),
                !Central()->isEnabled(),
                CardStatus(),
                Sim().TaskCount(),
                box->findChild<QRadioButton*>("radioButtonRedPre")->isChecked()
                    && box->findChild<QCheckBox*>("checkBoxLoopMark")->isChecked()};
    }
    // A start that went ahead after all has ended and reported its end.
    static void Settle()
    {
        EXPECT_TRUE(WaitFor([] {
            return !Form_Marking::Instance()->IsRunning() && !MultiDocMark::Instance()->IsRunning();
        }));
        QCoreApplication::processEvents();
    }

    static QWidget* Central() { return MainWindow::Instance()->findChild<QWidget*>("centralwidget"); }
};

TEST_F(RunsBesideCalibrationTest, AHeldGridRunRefusesEveryOtherStartEndsWholeAndIsRefusedBesideTheRunBox)
{
    Form_Marking* box = StartBoxBesideHost();
    MainWindow* window = MainWindow::Instance();
    std::unique_ptr<ManualHighCarlibration> dialog = GridDialog();
    const std::vector<Start> starts = {
        {"the run box's start button", [box] { box->findChild<QPushButton*>("pushButtonStart")->click(); }},
        {"the run input", [window] { window->IOStartRun(); }},
        // The hand-over stops the box's preview and ticks work: there is no
        // such preview to hand over.
        {"the run input with the red-light loop hand-over", [window] { window->IOStartRun(); },
         [box] {
             SystemParam::Instance()->SetEnableTriggerWhenRedLoop(true);
             box->SetRunSelection(MarkType_RedLight, true);
         }},
        {"the job window", [] { MultiDocMark::Instance()->StartMark(); }},
        {"a host", [this] { EXPECT_EQ(host.Ask("RunManualStart", {"0", "0"}), U("1,文档正在运行中")); }},
    };

    const int gridTask = Sim().TaskCount();
    bool gridRunning = false;
    const bool held = RunHeldGrid(*dialog, [&] {
        gridRunning = ActiveRuns::AnyActive();
        // The grid run locks the window through a queued call.
        EXPECT_TRUE(WaitFor([] { return !Central()->isEnabled(); }));
        for (const Start& start : starts) {
            SCOPED_TRACE(start.name);
            if (start.prepare)
                start.prepare();
            const Trace before = Now(box);
            start.ask();
            Settle();
            EXPECT_EQ(Now(box), before);
            EXPECT_FALSE(MultiDocMark::Instance()->IsRunning());
            EXPECT_TRUE(before.windowLocked);
            EXPECT_EQ(before.card, MarkStatus_Marking);
        }
        SystemParam::Instance()->SetEnableTriggerWhenRedLoop(false);
        box->SetRunSelection(MarkType_Work, false);
    });
    ASSERT_TRUE(held) << "the grid run never reached the card";
    EXPECT_TRUE(gridRunning) << "the grid run is one of the active runs";
    EXPECT_TRUE(GridWhole(gridTask));
    EXPECT_EQ(box->RunCount(), 0);
    EXPECT_FALSE(QFile::exists(Env().Path("ini/Marking.ini")));
    ASSERT_TRUE(WaitFor([] { return Central()->isEnabled(); }));
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);
    EXPECT_FALSE(BoxRunStatus::Instance()->m_bHighPreRunning);
    EXPECT_FALSE(ActiveRuns::AnyActive());
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());

    // The other way: the run box holds a pass, and each calibration marking
    // asked for is refused with the operator told why; the pass goes on.
    HoldRuns();
    box->findChild<QPushButton*>("pushButtonStart")->click();
    ASSERT_TRUE(WaitRunOnCard());
    BoxCalibStandard standard(0, 200, 2000, window);
    standard.findChild<QDoubleSpinBox*>("doubleSpinBoxMaxArea")->setValue(100);
    Form_Splice splice(0, 200, 2000, window);
    const std::vector<Start> markings = {
        {"the grid run", [&] { dialog->findChild<QPushButton*>("pushButton_Mark1")->click(); }},
        {"the standard test figure", [&] { standard.findChild<QPushButton*>("pushButtonOK")->click(); }},
        {"the splice square", [&] { splice.findChild<QPushButton*>("pushButtonOK")->click(); }},
    };
    const QByteArray standardRecord = Env().Dir().readFile("ini/StandardBoxCalib.ini");
    for (const Start& marking : markings) {
        SCOPED_TRACE(marking.name);
        const int asked = answers.AskedBoxes().size();
        const int tasks = Sim().TaskCount();
        answers.AnswerNextBox(QMessageBox::Ok);
        marking.ask();
        ASSERT_EQ(answers.AskedBoxes().size(), asked + 1);
        EXPECT_EQ(answers.AskedBoxes().back().request.text, LanguageManager::GetLanText("文档正在运行中"));
        EXPECT_EQ(Sim().TaskCount(), tasks);
        EXPECT_TRUE(box->IsRunning());
        EXPECT_EQ(CardStatus(), MarkStatus_Marking);
        EXPECT_FALSE(CalibrationMarking::IsBusy());
        const BoxRunStatus* status = BoxRunStatus::Instance();
        EXPECT_FALSE(status->m_bCalibBusy || status->m_bSpliceRunning || status->m_bHighPreRunning);
    }
    EXPECT_EQ(Env().Dir().readFile("ini/StandardBoxCalib.ini"), standardRecord);
    Sim().HoldTask(0);
    ASSERT_TRUE(WaitFor([&] { return box->RunCount() == 1 && !box->IsRunning(); }));
    EXPECT_EQ(Sim().taskInfo(Sim().TaskCount() - 1).endReport, 0x0100u);
}

// A start that the event processing lets through while a calibration
// dialog gets its marking ready, before the marking has reached its worker.
TEST_F(RunsBesideCalibrationTest, AStartQueuedAsACalibrationMarkingIsAskedForIsRefused)
{
    Form_Marking* box = StartBoxBesideHost();
    std::unique_ptr<ManualHighCarlibration> grid = GridDialog();
    Form_Splice splice(0, 200, 2000, MainWindow::Instance());
    struct Marking {
        const char* name;
        std::function<void()> ask;
        std::function<::testing::AssertionResult(int task)> whole;
    };
    const auto endedByTheCard = [this](int task) -> ::testing::AssertionResult {
        if (Sim().TaskCount() != task + 1)
            return ::testing::AssertionFailure() << Sim().TaskCount() - task << " tasks since the marking's";
        if (Sim().taskInfo(task).endReport != 0x0100u)
            return ::testing::AssertionFailure() << "end report " << Sim().taskInfo(task).endReport;
        return ::testing::AssertionSuccess();
    };
    const Marking markings[] = {
        {"the grid run", [&] { grid->findChild<QPushButton*>("pushButton_Mark1")->click(); },
         [this](int task) { return GridWhole(task); }},
        {"the splice square", [&] { splice.findChild<QPushButton*>("pushButtonOK")->click(); }, endedByTheCard},
    };
    for (const Marking& marking : markings) {
        SCOPED_TRACE(marking.name);
        const int task = Sim().TaskCount();
        bool asked = false;
        QMetaObject::invokeMethod(
            box,
            [&] {
                asked = true;
                box->findChild<QPushButton*>("pushButtonStart")->click();
            },
            Qt::QueuedConnection);
        marking.ask();
        ASSERT_TRUE(asked);
        Settle();
        EXPECT_EQ(box->RunCount(), 0);
        EXPECT_TRUE(marking.whole(task));
        EXPECT_EQ(CardStatus(), MarkStatus_Stop);
        EXPECT_FALSE(ActiveRuns::AnyActive());
    }
}

}
