// Field calibration markings on the simulated card, beside the main window
// as the wizard opens them: the standard test figure and the grid marking as
// the card decodes them (positions in mm, laser on and off, dwell), the
// calibration record in the card library, libCalvero and flash, a held
// figure that only the stop button ends, a held grid run (by the scanner and
// by the platform's axes) ended by the stop button and by the machine's
// supervision, a standard record that the flash refuses, the splice square
// with its lights, speed and system mode, teaching, and a closed card.

#include "DocumentsFixture.h"
#include "DialogRules.h"

#include "CardStrokes.h"
#include "PlatformGridRun.h"

#include "BoxCalibStandard.h"
#include "BoxRunStatus.h"
#include "BoxSpliceParam.h"
#include "CalibrationMarking.h"
#include "ExternalResponse.h"
#include "CalibrationHandOff.h"
#include "FormTeaching.h"
#include "Form_Marking.h"
#include "Form_Splice.h"
#include "GlassParam.h"
#include "IMarkCardBase.h"
#include "IOCheckedSys.h"
#include "IOFuncList.h"
#include "LayerData.h"
#include "ManualHighCarlibration.h"
#include "ManualHighCarlibrationData.h"
#include "MarkCardInstance.h"
#include "MarkBoxThread.h"
#include "MarkTool.h"
#include "MarkToolPoint.h"
#include "MoveCardManager.h"
#include "RunDataGather.h"
#include "RunLaserStart.h"
#include "SystemParam.h"
#include "TQBoxWizard.h"
#include "XProfIniFile.h"
#include "InputFunctions.h"
#include "LaserSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace {

const int kWaitMs = 5000;
using CardStrokes::kLaserOff;
using CardStrokes::kLaserOn;
using CardStrokes::VisitsInOrder;
// The fibre laser's state bits of the input word: 2 waiting for emission, 1 an alarm.
const uint32_t kLaserQuiet = 2u << 22;
const uint32_t kLaserAlarm = 1u << 22;
const uint32_t kEmergencyStop = 1u << 7;
// The other stop sources of the supervised window's inputs.
const uint32_t kStopInput = 1u << 8;
const uint32_t kDoor = 1u << 9;
const uint32_t kLightCurtain = 1u << 10;
const uint32_t kLaserAlarmInput = 1u << 11;
const uint32_t kChillerAlarm = 1u << 12;

class CalibrationOnCardTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        WriteUiSettings("[Authority]\nEnable=0\n");
        GlassParam::Instance()->SetSafeTrigerType(SafeTriger_Stop);
        RunDataGather::Instance()->SetLaserAlarm(false);
        Sim().SetProfile(0x60);
        Sim().SetInputs(kLaserQuiet);
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(Env().Dir().path());
        QDir(Env().Path("ini/ManualCarlib")).removeRecursively();
        ManualHighCarlibrationData::ResetInstance();
    }

    void TearDown() override
    {
        Sim().HoldTask(0);
        MainWindowFixture::TearDown();
        ManualHighCarlibrationData::ResetInstance();
        QDir::setCurrent(m_previousDir);
        ForgetLaserSettings();
    }


    static IMarkCardBase* Card() { return MarkCardInstance::Instance(); }

    // The window's supervision with the emergency stop on input bit 7 and
    // the stop input, a door, the light curtain and the laser and chiller
    // alarms on bits 8 to 12.
    MainWindow* StartSupervising()
    {
        WriteInputFunctions(Env().Path("ini/IOUsed.ini"),
                            {ActiveHigh("急停按钮", kEmergencyStop), ActiveHigh("终止", kStopInput),
                             ActiveHigh("机台安全门1", kDoor), ActiveHigh("安全光栅", kLightCurtain),
                             ActiveHigh("激光器报警", kLaserAlarmInput), ActiveHigh("水冷机报警", kChillerAlarm)});
        MainWindow* window = StartWindow();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    // The supervision has evaluated the stop inputs of StartSupervising low.
    static bool StopInputsSeenLow()
    {
        for (const char* name : {"急停按钮", "终止", "机台安全门1", "安全光栅", "激光器报警", "水冷机报警"}) {
            const IOFuncList* function = IOCheckedSys::Instance()->GetFunObject(QString::fromUtf8(name));
            if (!function || function->m_LastInput != 0)
                return false;
        }
        return true;
    }

    std::vector<CardStrokes::Stroke> Positions(int task = -1) { return CardStrokes::Positions(Sim(), task); }
    std::vector<int64_t> TimesOf(uint32_t value, int task = -1) { return CardStrokes::TimesOf(Sim(), value, task); }

    static QWidget* Central() { return MainWindow::Instance()->findChild<QWidget*>("centralwidget"); }

    // The ways a held grid run is ended: the dialog's stop button, and the
    // emergency-stop input and the card's laser alarm through supervision
    // (which needs StartSupervising and the fibre alarm switched on).
    struct GridStop {
        const char* name;
        std::function<void(ManualHighCarlibration&)> stop;
    };
    std::vector<GridStop> GridStops()
    {
        return {
            {"stop button",
             [](ManualHighCarlibration& dialog) { dialog.findChild<QPushButton*>("pushButton_LaserStop")->click(); }},
            {"emergency stop", [this](ManualHighCarlibration&) { Sim().SetInputs(kLaserQuiet | kEmergencyStop); }},
            {"laser alarm", [this](ManualHighCarlibration&) { Sim().SetInputs(kLaserAlarm); }},
        };
    }

    // The card library's record, the scale keys, the standard values and the
    // flash tables: what a refused standard OK must leave alone.
    struct CalibrationState {
        SBoxPara record{};
        QByteArray recordFile, settings, standardFile;
        std::vector<uint8_t> laserTable, redTable;
    };
    CalibrationState SavedCalibration()
    {
        CalibrationState state;
        EXPECT_EQ(TQ_GetCaliPara(&state.record), 0);
        state.recordFile = Env().Dir().readFile("ini/CaliPara.cl");
        state.settings = Env().Dir().readFile("ini/REDuroRiza.cfg");
        state.standardFile = Env().Dir().readFile("ini/StandardBoxCalib.ini");
        state.laserTable = Sim().nor(0, 17 * 2048);
        state.redTable = Sim().nor(0x50000, 17 * 2048);
        return state;
    }
    static void ExpectSameCalibration(const CalibrationState& before, const CalibrationState& now)
    {
        EXPECT_EQ(std::memcmp(&now.record, &before.record, sizeof now.record), 0) << "the card library's record";
        EXPECT_EQ(now.recordFile, before.recordFile);
        EXPECT_EQ(now.settings, before.settings);
        EXPECT_EQ(now.standardFile, before.standardFile);
        EXPECT_TRUE(now.laserTable == before.laserTable) << "laser table";
        EXPECT_TRUE(now.redTable == before.redTable) << "red-light table";
    }

    // A calibration dialog of the window that marks once with the laser when
    // its button is pressed: the test figure, the splice square and the
    // 3 x 3 grid (for which the table file must exist). The dialogs that mark
    // on a worker of their own keep the press until the marking has ended.
    struct MarkingDialog {
        const char* name;
        std::function<QDialog*(MainWindow*)> open;
        const char* button;
        std::function<bool(QDialog&)> marking;
        bool pressWaits;
    };
    static std::vector<MarkingDialog> MarkingDialogs()
    {
        return {
            {"standard figure",
             [](MainWindow* window) {
                 auto* dialog = new BoxCalibStandard(0, 200, 2000, window);
                 dialog->findChild<QDoubleSpinBox*>("doubleSpinBoxSize")->setValue(20);
                 dialog->findChild<QCheckBox*>("checkBoxOpenLaser")->setChecked(true);
                 return dialog;
             },
             "pushButtonOK", [](QDialog& d) { return static_cast<BoxCalibStandard&>(d).IsMarking(); }, false},
            {"splice square",
             [](MainWindow* window) {
                 auto* dialog = new Form_Splice(0, 200, 2000, window);
                 dialog->findChild<QCheckBox*>("checkBoxLaser")->setChecked(true);
                 return dialog;
             },
             "pushButtonOK", [](QDialog& d) { return static_cast<Form_Splice&>(d).IsRunning(); }, true},
            {"grid",
             [](MainWindow* window) {
                 auto* dialog = new ManualHighCarlibration(0, 200, 2000, window);
                 dialog->findChild<QCheckBox*>("checkBox_EnableHighCarlibration")->setChecked(true);
                 dialog->findChild<QComboBox*>("comboBox_Points")->setCurrentIndex(0);
                 dialog->findChild<QLineEdit*>("lineEdit_CrossLineLength")->setText("5");
                 return dialog;
             },
             "pushButton_Mark1", [](QDialog& d) { return static_cast<ManualHighCarlibration&>(d).IsBusy(); }, true},
        };
    }

    // A marking the card holds, ended from outside while it is held.
    struct HeldMarking {
        int task = -1;
        bool ended = false;
        // The end did not end the marking: the card let it go after a while.
        bool releasedByTest = false;
    };
    // Starts the marking with `start` (which may return only once it has
    // ended) while the card holds every task; once the card holds all of
    // the marking's first task, `end` is called, once. A marking the end
    // does not end is let go after kWaitMs; `ended` says when it is over.
    HeldMarking HoldAndEnd(const std::function<void()>& start, const std::function<void()>& end,
                           const std::function<bool()>& over)
    {
        HeldMarking held;
        held.task = Sim().TaskCount();
        Sim().HoldTask(1);
        QElapsedTimer sinceEnd;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (held.ended) {
                if (!held.releasedByTest && sinceEnd.elapsed() > kWaitMs) {
                    held.releasedByTest = true;
                    Sim().HoldTask(0);
                }
                return;
            }
            if (Sim().TaskCount() != held.task + 1 || !Sim().taskInfo(held.task).endOfData)
                return;
            held.ended = true;
            sinceEnd.start();
            end();
        });
        watch.start(10);
        start();
        EXPECT_TRUE(QTest::qWaitFor(over, 3 * kWaitMs));
        watch.stop();
        Sim().HoldTask(0);
        return held;
    }

    QString m_previousDir;
};

// The standard figure's corners in marking order.
QVector<QPointF> FigureCorners(double size)
{
    QVector<QPointF> corners;
    for (const QVector<DOT3>& stroke : StandardTestFigure(size))
        for (const DOT3& p : stroke)
            corners << QPointF(p.x, p.y);
    return corners;
}

}

TEST_F(CalibrationOnCardTest, StandardFigureReachesTheCardWithTheNewRecord)
{
    StartWindow();
    struct Case {
        const char* name;
        bool laser;
    };
    for (const Case c : {Case{"red light", false}, Case{"laser", true}}) {
        SCOPED_TRACE(c.name);
        const QByteArray fileBefore = Env().Dir().readFile("ini/CaliPara.cl");
        const std::vector<uint8_t> flashBefore = Sim().nor(0, 17 * 2048);
        const int flashOps = Sim().FlashOpCount();
        const int tasks = Sim().TaskCount();
        // Each case moves the field's centre, so the tables change.
        const double offset = c.laser ? -1.25 : 2.5;

        BoxCalibStandard dialog(0, 200, 2000);
        dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxMaxArea")->setValue(100);
        dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxSize")->setValue(80);
        dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxOffX")->setValue(offset);
        dialog.findChild<QCheckBox*>("checkBoxOpenLaser")->setChecked(c.laser);
        dialog.findChild<QPushButton*>("pushButtonOK")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsMarking(); }, kWaitMs));
        EXPECT_TRUE(answers.AskedBoxes().isEmpty());

        // The card library, libCalvero, the file and the flash hold the new record.
        SBoxPara record{};
        ASSERT_EQ(TQ_GetCaliPara(&record), 0);
        EXPECT_EQ(record.dbMaxArea, 100.0);
        EXPECT_EQ(record.dbOffX, offset);
        SBoxPara seen{};
        ASSERT_EQ(Env().Calvero()->LastRecord(&seen), 0);
        EXPECT_EQ(seen.dbOffX, offset);
        EXPECT_NE(Env().Dir().readFile("ini/CaliPara.cl"), fileBefore);
        int programmed = 0;
        for (const SimCardFlashOp& op : Sim().flashOps(flashOps))
            programmed += op.kind == SIMCARD_FLASH_NOR_PROGRAM;
        EXPECT_GT(programmed, 0);
        EXPECT_NE(Sim().nor(0, 17 * 2048), flashBefore);

        // One task: the figure's strokes in order, lit only with the laser.
        ASSERT_EQ(Sim().TaskCount(), tasks + 1);
        EXPECT_EQ(Sim().taskInfo(tasks).endReport, 0x0100u);
        EXPECT_TRUE(VisitsInOrder(Positions(tasks), FigureCorners(80)));
        EXPECT_EQ(TimesOf(kLaserOn, tasks).size(), c.laser ? 7u : 0u) << "each stroke lit once";
        EXPECT_EQ(Card()->GetMarkStatus(), MarkStatus_Stop);
        EXPECT_FALSE(BoxRunStatus::Instance()->m_bCalibBusy);
    }
}

// A figure's worker object that goes after its worker has ended, as a
// dialog closed after its figure does: nothing the worker did at its end may
// race with the object's end (the thread checker's tree reports it).
TEST_F(CalibrationOnCardTest, AFigureWorkerThatEndedBeforeItsObjectGoesLeavesNothingBehind)
{
    StartWindow();
    const int tasks = Sim().TaskCount();
    const int kFigures = 3;
    for (int n = 0; n < kFigures; ++n) {
        MarkBoxThread worker;
        worker.Run(MarkType_RedLight, 40, 0);
        // No event is taken meanwhile: the end of the figure is known from
        // the thread alone, as the dialog knows it from the card's status.
        const QDeadlineTimer deadline(kWaitMs);
        while (!worker.isFinished() && !deadline.hasExpired())
            QThread::msleep(1);
        ASSERT_TRUE(worker.isFinished());
    }
    EXPECT_EQ(Sim().TaskCount(), tasks + kFigures);
    EXPECT_FALSE(CalibrationMarking::IsBusy());
}

TEST_F(CalibrationOnCardTest, AHeldFigureKeepsTheDialogUntilTheStopButton)
{
    StartWindow();
    Sim().HoldTask(1);
    BoxCalibStandard dialog(0, 200, 2000);
    dialog.show();
    QSignalSpy finished(&dialog, &QDialog::finished);
    const int tasks = Sim().TaskCount();
    dialog.findChild<QPushButton*>("pushButtonOK")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Sim().TaskCount() == tasks + 1 && Sim().taskInfo(tasks).endOfData; },
                                kWaitMs));

    EXPECT_FALSE(dialog.close());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dialog.IsMarking());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("pushButtonOK")->isEnabled());
    EXPECT_TRUE(BoxRunStatus::Instance()->m_bCalibBusy);

    // The figure's end (markfinish) gives the controls back.
    dialog.findChild<QPushButton*>("pushButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsMarking(); }, kWaitMs));
    EXPECT_EQ(Sim().taskInfo(tasks).endReport, 0x0200u);
    EXPECT_TRUE(dialog.findChild<QPushButton*>("pushButtonOK")->isEnabled());
    EXPECT_FALSE(BoxRunStatus::Instance()->m_bCalibBusy);
    EXPECT_EQ(Card()->GetMarkStatus(), MarkStatus_Stop);
    EXPECT_EQ(Sim().TaskCount(), tasks + 1) << "nothing marked after the stop";
    EXPECT_TRUE(dialog.close());
}

TEST_F(CalibrationOnCardTest, GridCrossesLieOnTheGridAndDotsDwellTheLayersTime)
{
    StartWindow();
    ManualHighCarlibrationData* s = ManualHighCarlibrationData::Instance();
    for (LayerData& layer : s->m_LayerParams.m_LayerData)
        layer.UseDefault = false;

    s->m_Graph = 0;
    s->m_CrossLength = 5;
    int tasks = Sim().TaskCount();
    EXPECT_EQ(s->CarlibLaser(100, 3, 2, 100, 1000), ManualHighCarlibrationData::GridRunDone);
    ASSERT_EQ(Sim().TaskCount(), tasks + 1);
    QVector<QPointF> ends;
    for (const QPointF& centre : s->Calculate(QPointF(-50, -50), 3))
        ends << centre - QPointF(2.5, 0) << centre + QPointF(2.5, 0) << centre + QPointF(0, 2.5)
             << centre - QPointF(0, 2.5);
    ends << QPointF(-75, -62.5) << QPointF(-75, -75) << QPointF(-50, -75);
    EXPECT_TRUE(VisitsInOrder(Positions(tasks), ends));
    EXPECT_EQ(TimesOf(kLaserOn, tasks).size(), 9u * 2 + 1) << "each stroke lit once";

    // The laser stays on for the dot time plus the layer's fixed switching
    // time: the dot times show in the difference, 1.5 ms not cut to 1 ms.
    s->m_Graph = 2;
    std::map<int, int64_t> lit;
    for (const int us : {10000, 1500}) {
        SCOPED_TRACE(us);
        s->m_LayerParams.m_LayerData[4].SetPointTime = us;
        tasks = Sim().TaskCount();
        EXPECT_EQ(s->CarlibLaser(100, 3, 4, 100, 1000), ManualHighCarlibrationData::GridRunDone);
        ASSERT_EQ(Sim().TaskCount(), tasks + 1);
        const std::vector<int64_t> on = TimesOf(kLaserOn, tasks);
        const std::vector<int64_t> off = TimesOf(kLaserOff, tasks);
        ASSERT_EQ(on.size(), 9u + 1) << "nine dots and the corner";
        ASSERT_GE(off.size(), on.size());
        lit[us] = off[0] - on[0];
        for (size_t i = 1; i < 9; ++i)
            EXPECT_EQ(off[i] - on[i], lit[us]) << "dot " << i;
        EXPECT_TRUE(VisitsInOrder(Positions(tasks), s->Calculate(QPointF(-50, -50), 3)));
    }
    EXPECT_EQ(lit[10000] - lit[1500], 8500);
}

// The grid is lit by the laser also after a red-light figure, which leaves
// the card in red-light mode: every cross and the corner.
TEST_F(CalibrationOnCardTest, TheGridIsLitAfterARedLightFigure)
{
    StartWindow();
    const std::pair<const char*, std::function<void()>> figures[] = {
        {"standard figure",
         [] {
             BoxCalibStandard dialog(0, 200, 2000);
             dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxSize")->setValue(20);
             dialog.findChild<QCheckBox*>("checkBoxOpenLaser")->setChecked(false);
             dialog.findChild<QPushButton*>("pushButtonOK")->click();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.IsMarking(); }, kWaitMs));
         }},
        {"splice square",
         [] {
             Form_Splice dialog(0, 200, 2000);
             dialog.findChild<QCheckBox*>("checkBoxRed")->setChecked(true);
             dialog.findChild<QCheckBox*>("checkBoxLaser")->setChecked(false);
             dialog.findChild<QPushButton*>("pushButtonOK")->click();
         }},
    };
    ManualHighCarlibrationData* s = ManualHighCarlibrationData::Instance();
    s->m_Graph = 0;
    s->m_CrossLength = 5;
    for (const auto& figure : figures) {
        SCOPED_TRACE(figure.first);
        int tasks = Sim().TaskCount();
        figure.second();
        ASSERT_EQ(Sim().TaskCount(), tasks + 1);
        ASSERT_TRUE(TimesOf(kLaserOn, tasks).empty()) << "red light";
        tasks = Sim().TaskCount();
        s->PrepareLayerParams(0, 200, 2000);
        EXPECT_EQ(s->CarlibLaser(100, 3, 0, 200, 2000), ManualHighCarlibrationData::GridRunDone);
        ASSERT_EQ(Sim().TaskCount(), tasks + 1);
        EXPECT_EQ(TimesOf(kLaserOn, tasks).size(), 9u * 2 + 1);
    }
}

// A held grid run from the high-precision dialog, ended while the card holds
// its list: by the dialog's stop button, by the emergency-stop input and by
// the card's laser alarm through the window's supervision.
TEST_F(CalibrationOnCardTest, AHeldGridRunEndsOnEveryStop)
{
    ASSERT_TRUE(Env().Dir().writeFile("ini/Demarcate.ini", "[LASER]\nFiber_Alarm=1\n"));
    ForgetLaserSettings();
    ASSERT_TRUE(Env().Dir().writeFile("ini/HighPrecisionCali.cl", QByteArray(66049 * 16, '\0')));
    MainWindow* window = StartSupervising();
    ASSERT_EQ(RunLaserStart::Instance()->m_FiberAlarm, 1);
    for (const GridStop& c : GridStops()) {
        SCOPED_TRACE(c.name);
        Sim().SetInputs(kLaserQuiet);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->GetSafeAlarm() == 0u; }, kWaitMs));
        ManualHighCarlibration dialog(0, 200, 2000, window);
        // The dialog marks with high-precision correction on; an empty table
        // corrects nothing.
        dialog.findChild<QCheckBox*>("checkBox_EnableHighCarlibration")->setChecked(true);
        ASSERT_TRUE(dialog.findChild<QPushButton*>("pushButton_Mark1")->isEnabled());
        dialog.findChild<QComboBox*>("comboBox_Points")->setCurrentIndex(0);
        dialog.findChild<QLineEdit*>("lineEdit_CrossLineLength")->setText("5");
        Sim().HoldTask(1);
        const int tasks = Sim().TaskCount();
        bool centralDuring = true;
        bool stopped = false;
        bool releasedByTest = false;
        QElapsedTimer sinceStop;
        // Stops once the card holds data of the run; the click below returns
        // only when the run has ended. A stop that does not end the run is
        // reported, and the card let go so the test ends.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (stopped) {
                if (!releasedByTest && sinceStop.elapsed() > kWaitMs) {
                    releasedByTest = true;
                    Sim().HoldTask(0);
                }
                return;
            }
            if (Sim().TaskCount() != tasks + 1 || Sim().taskInfo(tasks).pagesReceived == 0)
                return;
            stopped = true;
            sinceStop.start();
            centralDuring = Central()->isEnabled();
            c.stop(dialog);
        });
        watch.start(10);
        dialog.findChild<QPushButton*>("pushButton_Mark1")->click();
        watch.stop();
        Sim().HoldTask(0);

        QStringList boxes;
        for (const ModalAnswers::AskedBox& box : answers.AskedBoxes())
            boxes << box.request.text;
        EXPECT_TRUE(stopped) << boxes.join(' ').toStdString();
        EXPECT_FALSE(releasedByTest) << "the stop did not end the run";
        EXPECT_FALSE(centralDuring) << "the window is locked while the grid marks";
        EXPECT_EQ(Sim().taskInfo(tasks).endReport, 0x0200u);
        EXPECT_EQ(Sim().TaskCount(), tasks + 1) << "nothing marked after the stop";
        ASSERT_TRUE(QTest::qWaitFor([] { return Central()->isEnabled(); }, kWaitMs));
        EXPECT_EQ(Card()->GetMarkStatus(), MarkStatus_Stop);
        EXPECT_FALSE(BoxRunStatus::Instance()->m_bHighPreRunning);
    }
}

// Every stop source of the machine ends a calibration marking the card
// holds, the test figure, the splice square and the grid alike: the stop
// input, the emergency stop, a door and the light curtain, the laser's and
// the chiller's alarm inputs, F8 whether the run box shows or not, and the
// host's stop. Nothing is marked after.
TEST_F(CalibrationOnCardTest, EveryStopSourceEndsAHeldCalibrationMarking)
{
    ASSERT_TRUE(Env().Dir().writeFile("ini/HighPrecisionCali.cl", QByteArray(66049 * 16, '\0')));
    MainWindow* window = StartSupervising();
    const auto input = [this](uint32_t bit) { return [this, bit] { Sim().SetInputs(kLaserQuiet | bit); }; };
    const std::pair<const char*, std::function<void()>> sources[] = {
        {"stop input", input(kStopInput)},
        {"emergency stop", input(kEmergencyStop)},
        {"door", input(kDoor)},
        {"light curtain", input(kLightCurtain)},
        {"laser alarm input", input(kLaserAlarmInput)},
        {"chiller alarm", input(kChillerAlarm)},
        {"F8 with no run window",
         [window] {
             if (Form_Marking* box = Form_Marking::Instance())
                 box->hide();
             QTest::keyClick(window, Qt::Key_F8);
         }},
        {"F8 with the run box shown",
         [window] {
             window->ShowNormalMarkWindow();
             QTest::keyClick(window, Qt::Key_F8);
         }},
        {"host's stop", [] { ExternalResponse::Instance()->TQMarkStop(); }},
    };
    for (const auto& source : sources) {
        for (const MarkingDialog& m : MarkingDialogs()) {
            SCOPED_TRACE(std::string(source.first) + ", " + m.name);
            // The inputs seen low again, so the next stop is a change.
            Sim().SetInputs(kLaserQuiet);
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->GetSafeAlarm() == 0u && StopInputsSeenLow(); }, kWaitMs));
            std::unique_ptr<QDialog> dialog(m.open(window));
            dialog->show();
            const HeldMarking held = HoldAndEnd([&] { dialog->findChild<QPushButton*>(m.button)->click(); },
                                                source.second, [&] { return !m.marking(*dialog); });
            EXPECT_TRUE(held.ended);
            EXPECT_FALSE(held.releasedByTest) << "the stop did not end the marking";
            EXPECT_EQ(Sim().taskInfo(held.task).endReport, 0x0200u);
            EXPECT_EQ(Sim().TaskCount(), held.task + 1) << "nothing marked after the stop";
            EXPECT_FALSE(CalibrationMarking::IsBusy());
            ASSERT_TRUE(QTest::qWaitFor([] { return Central()->isEnabled(); }, kWaitMs));
            EXPECT_EQ(Card()->GetMarkStatus(), MarkStatus_Stop);
        }
    }
    Sim().SetInputs(kLaserQuiet);
}

// A platform run on the card's own axes: each position is one task at the
// field centre after both axes have moved. The first three tasks are let
// through; the fourth is held and then stopped, by the button and by the
// machine's supervision. After the stop no axis moves again: neither to the
// corner nor back to where the run started.
TEST_F(CalibrationOnCardTest, AHeldPlatformRunStopsWhereItIs)
{
    ASSERT_TRUE(Env().Dir().writeFile("ini/Demarcate.ini", "[LASER]\nFiber_Alarm=1\n"));
    ForgetLaserSettings();
    ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini", PlatformGridRun::kTwoAxes));
    ASSERT_TRUE(Env().Dir().writeFile("ini/HighPrecisionCali.cl", QByteArray(66049 * 16, '\0')));
    MainWindow* window = StartSupervising();
    ASSERT_TRUE(MoveCardManager::Instance()->IsCardOpened());
    const int kHeldPosition = 4;
    for (const GridStop& c : GridStops()) {
        SCOPED_TRACE(c.name);
        Sim().SetInputs(kLaserQuiet);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->GetSafeAlarm() == 0u; }, kWaitMs));
        const QPointF start = PlatformGridRun::Platform();
        ManualHighCarlibration dialog(0, 200, 2000, window);
        // The dialog marks with high-precision correction on; an empty table
        // corrects nothing.
        dialog.findChild<QCheckBox*>("checkBox_EnableHighCarlibration")->setChecked(true);
        ASSERT_TRUE(dialog.findChild<QPushButton*>("pushButton_Mark1")->isEnabled());
        dialog.findChild<QComboBox*>("comboBox_Points")->setCurrentIndex(0);
        dialog.findChild<QDoubleSpinBox*>("doubleSpinBox_Range")->setValue(100);
        dialog.findChild<QLineEdit*>("lineEdit_CrossLineLength")->setText("5");
        dialog.findChild<QCheckBox*>("checkBox_PlatformEnable")->setChecked(true);
        dialog.findChild<QLineEdit*>("lineEdit_MoveVel")->setText("30");
        dialog.findChild<QLineEdit*>("lineEdit_MoveAcc")->setText("300");

        bool centralDuring = true;
        // The click returns only when the run has ended.
        PlatformGridRun::HeldPosition held(Sim(), kHeldPosition, [&] {
            centralDuring = Central()->isEnabled();
            c.stop(dialog);
        });
        dialog.findChild<QPushButton*>("pushButton_Mark1")->click();
        held.Finish();

        QStringList boxes;
        for (const ModalAnswers::AskedBox& box : answers.AskedBoxes())
            boxes << box.request.text;
        ASSERT_TRUE(held.Stopped()) << boxes.join(' ').toStdString() << " tasks " << held.Tasks() << " moves "
                                    << held.MovesX() << " " << held.MovesY();
        EXPECT_FALSE(held.ReleasedByTest()) << "the stop did not end the run";
        EXPECT_FALSE(centralDuring) << "the window is locked while the platform moves";

        // Positions go column by column from the start, 50 mm apart: the
        // fourth is the middle column's first.
        EXPECT_NEAR(held.HeldAt().x(), start.x(), 0.01);
        EXPECT_NEAR(held.HeldAt().y(), start.y() + 50, 0.01);
        const int tasks = held.FirstTask();
        EXPECT_EQ(held.Tasks(), kHeldPosition) << "nothing marked after the stop";
        for (int k = 0; k + 1 < kHeldPosition; ++k)
            EXPECT_EQ(Sim().taskInfo(tasks + k).endReport, 0x0100u) << "position " << k + 1;
        EXPECT_EQ(Sim().taskInfo(tasks + kHeldPosition - 1).endReport, 0x0200u);
        EXPECT_EQ(held.MovesX(), uint32_t(kHeldPosition)) << "no corner, no return";
        EXPECT_EQ(held.MovesY(), uint32_t(kHeldPosition)) << "no corner, no return";
        EXPECT_GT(held.StopsX(), 0u) << "the axes are stopped";
        EXPECT_NEAR(PlatformGridRun::AxisAt(0), held.HeldAt().x(), 0.01);
        EXPECT_NEAR(PlatformGridRun::AxisAt(1), held.HeldAt().y(), 0.01);
        ASSERT_TRUE(QTest::qWaitFor([] { return Central()->isEnabled(); }, kWaitMs));
        EXPECT_EQ(Card()->GetMarkStatus(), MarkStatus_Stop);
        EXPECT_FALSE(BoxRunStatus::Instance()->m_bHighPreRunning);
    }
    QFile::remove(Env().Path("ini/Card1AxisPara.ini"));
}

// A calibration window hidden by the program while its marking runs cannot
// wait for the marking as the operator's close does: it ends the marking.
TEST_F(CalibrationOnCardTest, AHideByTheProgramEndsTheWindowsMarking)
{
    MainWindow* window = StartWindow();
    ASSERT_TRUE(Env().Dir().writeFile("ini/HighPrecisionCali.cl", QByteArray(66049 * 16, '\0')));
    for (const MarkingDialog& c : MarkingDialogs()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog(c.open(window));
        dialog->show();
        const HeldMarking held = HoldAndEnd([&] { dialog->findChild<QPushButton*>(c.button)->click(); },
                                            [&] { dialog->hide(); },
                                            [&] { return !c.marking(*dialog); });
        EXPECT_TRUE(held.ended);
        EXPECT_FALSE(held.releasedByTest) << "the hide did not end the marking";
        EXPECT_EQ(Sim().taskInfo(held.task).endReport, 0x0200u);
        EXPECT_EQ(Sim().TaskCount(), held.task + 1) << "nothing marked after the hide";
        EXPECT_FALSE(CalibrationMarking::IsBusy());
        EXPECT_EQ(Card()->GetMarkStatus(), MarkStatus_Stop);
    }
}

// The program's end while a calibration dialog marks: the program's event
// loops are left, and the marking ends with them rather than keep the
// program's end waiting until it is done.
TEST_F(CalibrationOnCardTest, TheProgramsEndEndsADialogsMarking)
{
    MainWindow* window = StartWindow();
    ASSERT_TRUE(Env().Dir().writeFile("ini/HighPrecisionCali.cl", QByteArray(66049 * 16, '\0')));
    for (const MarkingDialog& c : MarkingDialogs()) {
        if (!c.pressWaits)
            continue;
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog(c.open(window));
        dialog->show();
        bool returned = false;
        // The press inside the program's event loop, which the end leaves.
        const HeldMarking held = HoldAndEnd(
            [&] {
                QTimer::singleShot(0, dialog.get(), [&] {
                    dialog->findChild<QPushButton*>(c.button)->click();
                    returned = true;
                    QCoreApplication::quit();
                });
                QCoreApplication::exec();
            },
            [] { QCoreApplication::quit(); }, [&] { return returned; });
        EXPECT_TRUE(held.ended);
        EXPECT_FALSE(held.releasedByTest) << "the marking kept the program's end waiting";
        EXPECT_EQ(Sim().taskInfo(held.task).endReport, 0x0200u);
        EXPECT_EQ(Sim().TaskCount(), held.task + 1) << "nothing marked after the end";
        EXPECT_FALSE(CalibrationMarking::IsBusy());
    }
}

// The card library refuses a record whose tables do not reach the flash: the
// dialog shows why, saves nothing, marks nothing, and the card keeps the
// tables, record and files it had; the same values go through once the flash
// takes them.
TEST_F(CalibrationOnCardTest, StandardOkWithAFailedFlashWriteKeepsEverything)
{
    StartWindow();
    BoxCalibStandard dialog(0, 200, 2000);
    dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxMaxArea")->setValue(100);
    dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxSize")->setValue(80);
    dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxOffX")->setValue(3.5);
    const CalibrationState before = SavedCalibration();
    const StandardCalibParam standardBefore = *Card()->GetStabtadrCalibParam();
    const int tasks = Sim().TaskCount();
    // The laser table is written whole, the red-light one fails half-way.
    Sim().SetFlashFault(SIMCARD_FAULT_PROGRAM, 0x50000 + 5 * 2048, 1);

    // The card library shows its own message; the dialog's box follows it.
    answers.AnswerNextBox(QMessageBox::Ok);
    answers.AnswerNextBox(QMessageBox::Ok);
    dialog.findChild<QPushButton*>("pushButtonOK")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsMarking(); }, kWaitMs));

    ASSERT_EQ(answers.AskedBoxes().size(), 2);
    const QString text = answers.AskedBoxes().last().request.text;
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("BOX校正失败"))) << text.toStdString();
    EXPECT_GT(text.size(), QString::fromUtf8("BOX校正失败").size()) << "with the card library's reason";
    ExpectSameCalibration(before, SavedCalibration());
    EXPECT_EQ(Card()->GetStabtadrCalibParam()->MaxArea, standardBefore.MaxArea);
    EXPECT_EQ(Card()->GetStabtadrCalibParam()->OffsetX, standardBefore.OffsetX);
    EXPECT_EQ(Sim().TaskCount(), tasks) << "no figure";
    EXPECT_EQ(Card()->GetMarkStatus(), MarkStatus_Stop);
    EXPECT_FALSE(BoxRunStatus::Instance()->m_bCalibBusy);

    dialog.findChild<QPushButton*>("pushButtonOK")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsMarking(); }, kWaitMs));
    EXPECT_EQ(answers.AskedBoxes().size(), 2);
    SBoxPara record{};
    ASSERT_EQ(TQ_GetCaliPara(&record), 0);
    EXPECT_EQ(record.dbOffX, 3.5);
    EXPECT_EQ(Sim().TaskCount(), tasks + 1);
}

// The splice test square as the card marks it, a size of 0 refused before
// anything is saved or marked, and a held square that keeps the dialog until
// the stop button ends it.
TEST_F(CalibrationOnCardTest, SpliceSquareOnTheCard)
{
    StartWindow();
    Form_Splice dialog(4, 300, 3000);
    dialog.show();
    dialog.findChild<QCheckBox*>("checkBoxEnableSplice")->setChecked(true);
    dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxCenterOffsetX")->setValue(1);
    dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxCenterOffsetY")->setValue(2);
    dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxAngleOffset")->setValue(0);
    dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxRectSize")->setValue(20);
    dialog.findChild<QCheckBox*>("checkBoxLaser")->setChecked(true);
    QPushButton* ok = dialog.findChild<QPushButton*>("pushButtonOK");
    int tasks = Sim().TaskCount();
    ok->click();
    ASSERT_EQ(Sim().TaskCount(), tasks + 1);
    EXPECT_EQ(Sim().taskInfo(tasks).endReport, 0x0100u);
    EXPECT_TRUE(VisitsInOrder(Positions(tasks), {{-9, -8}, {-9, 12}, {11, 12}, {11, -8}, {-9, -8}}));
    EXPECT_EQ(TimesOf(kLaserOn, tasks).size(), 1u) << "one closed stroke";
    EXPECT_EQ(BoxSpliceParam::m_OffsetX, 1.0);
    EXPECT_EQ(Card()->GetMarkStatus(), MarkStatus_Stop);

    // A size of 0: a box; the new offset is neither kept nor marked.
    dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxRectSize")->setValue(0);
    dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxCenterOffsetX")->setValue(7);
    answers.AnswerNextBox(QMessageBox::Ok);
    ok->click();
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_EQ(answers.AskedBoxes()[0].request.text, QString::fromUtf8("测试矩形大小错误"));
    EXPECT_EQ(Sim().TaskCount(), tasks + 1);
    EXPECT_EQ(BoxSpliceParam::m_OffsetX, 1.0);

    // A held square: close and Esc refused until the stop button ends it.
    dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxRectSize")->setValue(20);
    dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxCenterOffsetX")->setValue(1);
    QSignalSpy finished(&dialog, &QDialog::finished);
    tasks = Sim().TaskCount();
    Sim().HoldTask(1);
    bool held = false, closedWhileHeld = true, okWhileHeld = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (held || Sim().TaskCount() != tasks + 1 || !Sim().taskInfo(tasks).endOfData)
            return;
        held = true;
        closedWhileHeld = dialog.close();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        closedWhileHeld = closedWhileHeld || !dialog.isVisible();
        okWhileHeld = ok->isEnabled();
        dialog.findChild<QPushButton*>("pushButtonStop")->click();
    });
    watch.start(5);
    ok->click();
    watch.stop();
    Sim().HoldTask(0);
    ASSERT_TRUE(held);
    EXPECT_FALSE(closedWhileHeld);
    EXPECT_FALSE(okWhileHeld);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(Sim().taskInfo(tasks).endReport, 0x0200u);
    EXPECT_EQ(Sim().TaskCount(), tasks + 1);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(Card()->GetMarkStatus(), MarkStatus_Stop);
    EXPECT_TRUE(dialog.close());

    BoxSpliceParam::m_EnableSplice = 0;
    BoxSpliceParam::m_OffsetX = BoxSpliceParam::m_OffsetY = BoxSpliceParam::m_OffsetA = 0;
}

// What the light boxes and the enable box make of the square on the card.
// Splicing off marks the plain square whatever the offsets say, yet they are
// kept; the laser wins over red light; with neither light the values are
// kept and nothing reaches the card. In system mode nothing is marked either:
// the host gets the light, the layer, the speeds and the size.
TEST_F(CalibrationOnCardTest, SpliceLightsEnableAndSystemModeOnTheCard)
{
    StartWindow();
    const QVector<QPointF> plain{{-10, -10}, {-10, 10}, {10, 10}, {10, -10}, {-10, -10}};
    const QVector<QPointF> shifted{{-9, -8}, {-9, 12}, {11, 12}, {11, -8}, {-9, -8}};
    QVector<QStringList> handedOff;
    QObject receiver;
    QObject::connect(CalibrationHandOff::Instance(), &CalibrationHandOff::ManualBoxCalibMsg, &receiver,
                     [&](const QStringList& list) { handedOff << list; });
    struct Case {
        const char* name;
        bool systemMode, enable, red, laser;
        QVector<QPointF> square; // empty: nothing marked
        size_t lit;
        const char* light; // the light handed to the host
    };
    const Case cases[] = {
        {"splicing off, red light", false, false, true, false, plain, 0, nullptr},
        {"both lights: the laser", false, true, true, true, shifted, 1, nullptr},
        {"no light", false, true, false, false, {}, 0, nullptr},
        {"system mode, no light", true, true, false, false, {}, 0, "0"},
        {"system mode, laser", true, true, true, true, {}, 0, "1"},
        {"system mode, red light", true, false, true, false, {}, 0, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemParam::Instance()->SetSysMode(c.systemMode);
        BoxSpliceParam::m_EnableSplice = c.enable ? 0 : 1;
        BoxSpliceParam::m_OffsetX = BoxSpliceParam::m_OffsetY = 0;
        QFile::remove(Env().Path("ini/BoxSpliceCalib.ini"));
        handedOff.clear();
        const int tasks = Sim().TaskCount();

        Form_Splice dialog(3, 300, 3000);
        dialog.findChild<QCheckBox*>("checkBoxEnableSplice")->setChecked(c.enable);
        dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxCenterOffsetX")->setValue(1);
        dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxCenterOffsetY")->setValue(2);
        dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxAngleOffset")->setValue(0);
        dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxRectSize")->setValue(20);
        dialog.findChild<QCheckBox*>("checkBoxRed")->setChecked(c.red);
        dialog.findChild<QCheckBox*>("checkBoxLaser")->setChecked(c.laser);
        dialog.findChild<QPushButton*>("pushButtonOK")->click();

        EXPECT_TRUE(answers.AskedBoxes().isEmpty());
        EXPECT_EQ(BoxSpliceParam::m_EnableSplice, c.enable ? 1 : 0);
        EXPECT_EQ(BoxSpliceParam::m_OffsetX, 1.0);
        EXPECT_EQ(BoxSpliceParam::m_OffsetY, 2.0);
        const QSettings saved(Env().Path("ini/BoxSpliceCalib.ini"), QSettings::IniFormat);
        EXPECT_EQ(saved.value("System/m_OffsetX").toDouble(), 1.0) << "kept on disk";
        EXPECT_EQ(saved.value("System/m_OffsetY").toDouble(), 2.0) << "kept on disk";
        if (c.square.isEmpty()) {
            EXPECT_EQ(Sim().TaskCount(), tasks) << "nothing marked";
        } else {
            ASSERT_EQ(Sim().TaskCount(), tasks + 1);
            EXPECT_EQ(Sim().taskInfo(tasks).endReport, 0x0100u);
            EXPECT_TRUE(VisitsInOrder(Positions(tasks), c.square));
            EXPECT_EQ(TimesOf(kLaserOn, tasks).size(), c.lit);
        }
        if (c.light) {
            ASSERT_EQ(handedOff.size(), 1);
            EXPECT_EQ(handedOff[0],
                      (QStringList{"0", c.enable ? "1" : "0", "1", "2", "0", c.light, "3", "300", "3000", "20"}));
        } else {
            EXPECT_TRUE(handedOff.isEmpty());
        }
        for (const char* name : {"groupBox", "checkBoxRed", "checkBoxLaser", "doubleSpinBoxRectSize", "pushButtonOK"})
            EXPECT_TRUE(dialog.findChild<QWidget*>(name)->isEnabled()) << name;
        EXPECT_FALSE(BoxRunStatus::Instance()->m_bSpliceRunning);
        EXPECT_EQ(Card()->GetMarkStatus(), MarkStatus_Stop);
    }
    SystemParam::Instance()->SetSysMode(false);
    BoxSpliceParam::m_EnableSplice = 0;
    BoxSpliceParam::m_OffsetX = BoxSpliceParam::m_OffsetY = BoxSpliceParam::m_OffsetA = 0;
}

// The wizard's layer carries the dialog's speed to the card: the square's
// sides take twice as long at half the speed.
TEST_F(CalibrationOnCardTest, SpliceSquareRunsAtTheDialogsSpeedInItsLayer)
{
    StartWindow();
    BoxSpliceParam::m_EnableSplice = 0;
    const QVector<QPointF> square{{-10, -10}, {-10, 10}, {10, 10}, {10, -10}};
    std::map<int, double> sideTime;
    for (const int speed : {250, 500}) {
        SCOPED_TRACE(speed);
        Form_Splice dialog(3, speed, 3000);
        dialog.findChild<QCheckBox*>("checkBoxLaser")->setChecked(true);
        const int tasks = Sim().TaskCount();
        dialog.findChild<QPushButton*>("pushButtonOK")->click();
        ASSERT_EQ(Sim().TaskCount(), tasks + 1);
        const std::vector<int64_t> times = CardStrokes::VisitTimes(Positions(tasks), square);
        ASSERT_EQ(times.size(), 4u);
        sideTime[speed] = double(times[3] - times[0]) / 3;
    }
    EXPECT_NEAR(sideTime[250] / sideTime[500], 2.0, 0.04);
}

// In a document whose layers follow the global default (200 mm/s), the
// wizard's standard figure and the grid marking run at the speeds chosen for
// them: a stroke takes twice as long at half the speed.
TEST_F(CalibrationOnCardTest, FiguresInADocumentsDefaultLayersRunAtTheirOwnSpeeds)
{
    static int runs = 0;
    MainWindow* window = StartWindow();
    answers.AnswerNextDialog(TypeName(QStringLiteral("speeds%1").arg(++runs)));
    window->findChild<QAction*>("action_NewFile")->trigger();
    ASSERT_NE(window->GetCurDoc(), nullptr);
    ASSERT_TRUE(window->GetCurDoc()->GetLayerParams()->m_LayerData[2].UseDefault);
    const int kLayer = 2;
    // Each marks once at the speed and answers the task and two corners of
    // one stroke, 20 mm apart.
    struct Case {
        const char* name;
        std::function<int(double)> mark;
        QVector<QPointF> stroke;
    };
    const Case cases[] = {
        {"standard figure from the wizard",
         [&](double speed) {
             TQBoxWizard wizard(window);
             wizard.findChild<QComboBox*>("comboBoxLayerParam")->setCurrentIndex(kLayer);
             wizard.findChild<QDoubleSpinBox*>("doubleSpinBoxSpeed")->setValue(speed);
             const int tasks = Sim().TaskCount();
             answers.AnswerNextDialog([](QDialog& asked) {
                 auto* dialog = qobject_cast<BoxCalibStandard*>(&asked);
                 EXPECT_NE(dialog, nullptr);
                 if (!dialog)
                     return int(QDialog::Rejected);
                 dialog->findChild<QDoubleSpinBox*>("doubleSpinBoxSize")->setValue(20);
                 dialog->findChild<QCheckBox*>("checkBoxOpenLaser")->setChecked(true);
                 dialog->findChild<QPushButton*>("pushButtonOK")->click();
                 EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->IsMarking(); }, kWaitMs));
                 return int(QDialog::Accepted);
             });
             wizard.findChild<QPushButton*>("pushButtonStandardCalib")->click();
             return tasks;
         },
         {{-10, -10}, {10, -10}}},
        {"grid marking",
         [&](double speed) {
             ManualHighCarlibrationData* s = ManualHighCarlibrationData::Instance();
             s->m_Graph = 0;
             s->m_CrossLength = 20;
             const int tasks = Sim().TaskCount();
             s->PrepareLayerParams(kLayer, speed, 2000);
             EXPECT_EQ(s->CarlibLaser(60, 3, kLayer, speed, 2000), ManualHighCarlibrationData::GridRunDone);
             return tasks;
         },
         {{-40, -30}, {-20, -30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, int64_t> strokeTime;
        for (const int speed : {250, 500}) {
            SCOPED_TRACE(speed);
            const int task = c.mark(speed);
            ASSERT_EQ(Sim().TaskCount(), task + 1);
            const std::vector<int64_t> times = CardStrokes::VisitTimes(Positions(task), c.stroke);
            ASSERT_EQ(times.size(), 2u);
            strokeTime[speed] = times[1] - times[0];
        }
        EXPECT_NEAR(double(strokeTime[250]) / strokeTime[500], 2.0, 0.04);
    }
    EXPECT_TRUE(window->GetCurDoc()->GetLayerParams()->m_LayerData[kLayer].UseDefault) << "the document keeps its layers";
}

// Every way the teaching window goes ends teaching as its close does: the
// teach action is back and unchecked, the view selects again, and a click in
// it no longer moves the scanner through the hidden window. Enter where the
// window puts the focus presses none of its buttons.
TEST_F(CalibrationOnCardTest, EveryWayTheTeachingWindowGoesEndsTeaching)
{
    static int runs = 0;
    MainWindow* window = StartWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    answers.AnswerNextDialog(TypeName(QStringLiteral("ends%1").arg(++runs)));
    window->findChild<QAction*>("action_NewFile")->trigger();
    QRulerView* view = window->GetCurDoc();
    ASSERT_NE(view, nullptr);
    QAction* teach = window->findChild<QAction*>("actionTeaching");
    const auto moves = [this] {
        SimCardScanner s{};
        Sim().GetScanner(&s);
        return s.immediateMoves;
    };
    const auto clickView = [&] {
        const uint32_t before = moves();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
        return moves() - before;
    };
    for (const DialogRules::WindowEnd way : DialogRules::EveryWindowEnd()) {
        SCOPED_TRACE(DialogRules::EndName(way));
        teach->trigger();
        FormTeaching* teaching = window->GetFormTeaching();
        ASSERT_NE(teaching, nullptr);
        DialogRules::Activate(*teaching);
        ASSERT_TRUE(teaching->isVisible());
        QWidget* focus = teaching->focusWidget() ? teaching->focusWidget() : teaching;
        const uint32_t beforeEnter = moves();
        EXPECT_EQ(DialogRules::ButtonsEnterPresses(*teaching, focus), QStringList());
        EXPECT_EQ(moves(), beforeEnter) << "Enter jogged the scanner";
        EXPECT_EQ(clickView(), 1u) << "teaching";

        DialogRules::End(*teaching, way);
        EXPECT_FALSE(teaching->isVisible());
        EXPECT_TRUE(teach->isEnabled());
        EXPECT_FALSE(teach->isChecked());
        EXPECT_EQ(view->GetOperatorOnView(), OperatorSelect);
        EXPECT_EQ(clickView(), 0u) << "the view still teaches";
    }
}

// Teaching moves the scanner on the card: a click in the view moves it once
// although the teach action ran twice, and the jog buttons go on from there.
// Each position is compared with where the card library itself puts it.
TEST_F(CalibrationOnCardTest, TeachingMovesTheScannerOnce)
{
    // The view's clicks need a document, named anew each time the test runs.
    static int runs = 0;
    MainWindow* window = StartWindow();
    answers.AnswerNextDialog(TypeName(QStringLiteral("teach%1").arg(++runs)));
    window->findChild<QAction*>("action_NewFile")->trigger();
    ASSERT_FALSE(window->GetDocs().isEmpty());
    // The teaching window built with the main window follows its clicks too.
    MainWindow::GetCurMirrorPt(QPointF(1, 2));
    EXPECT_EQ(window->GetFormTeaching()->findChild<QLineEdit*>("lineEditMirrX")->text(), "1.000");
    window->onTeaching(true);
    window->onTeachingRecover();
    window->onTeaching(true);
    FormTeaching* teaching = window->GetFormTeaching();
    ASSERT_NE(teaching, nullptr);
    EXPECT_EQ(window->findChildren<FormTeaching*>().size(), 1);

    const auto scanner = [this] {
        SimCardScanner s{};
        Sim().GetScanner(&s);
        return s;
    };
    const uint32_t movesBefore = scanner().immediateMoves;
    MainWindow::GetCurMirrorPt(QPointF(3, 4));
    const SimCardScanner clicked = scanner();
    EXPECT_EQ(clicked.immediateMoves - movesBefore, 1u) << "one move per click";
    EXPECT_EQ(teaching->findChild<QLineEdit*>("lineEditMirrX")->text(), "3.000");
    teaching->findChild<QPushButton*>("pushButtonUp")->click();
    teaching->findChild<QPushButton*>("pushButtonRight")->click();
    const SimCardScanner jogged = scanner();
    EXPECT_EQ(jogged.immediateMoves - movesBefore, 3u);
    EXPECT_EQ(teaching->Position(), QPointF(4, 5));

    ASSERT_EQ(TQ_MicMoveScan(3, 4, 0), 0);
    EXPECT_EQ(scanner().x, clicked.x);
    EXPECT_EQ(scanner().y, clicked.y);
    ASSERT_EQ(TQ_MicMoveScan(4, 5, 0), 0);
    EXPECT_EQ(scanner().x, jogged.x);
    EXPECT_EQ(scanner().y, jogged.y);
    EXPECT_NE(clicked.x, jogged.x);
    window->onTeaching(false);
}

// The teaching window's own buttons through the window's teach action:
// recording without a document does nothing; a recorded point lands in the
// current document where the window shows it; the centre button puts the
// scanner where the card library puts (0, 0), the next step goes on from
// there; closing the window ends teaching.
TEST_F(CalibrationOnCardTest, TeachingRecordsPointsAndEndsWithItsWindow)
{
    static int runs = 0;
    MainWindow* window = StartWindow();
    ASSERT_NE(window->GetFormTeaching(), nullptr);
    window->GetFormTeaching()->findChild<QPushButton*>("pushButtonRecordPoint")->click();

    answers.AnswerNextDialog(TypeName(QStringLiteral("record%1").arg(++runs)));
    window->findChild<QAction*>("action_NewFile")->trigger();
    QRulerView* view = window->GetCurDoc();
    ASSERT_NE(view, nullptr);
    const int objects = view->GetMarkTools()->Size();
    QAction* teach = window->findChild<QAction*>("actionTeaching");
    teach->trigger();
    EXPECT_EQ(view->GetOperatorOnView(), OperatorTeach);
    EXPECT_TRUE(teach->isChecked());
    EXPECT_FALSE(teach->isEnabled());
    FormTeaching* teaching = window->GetFormTeaching();
    ASSERT_NE(teaching, nullptr);
    EXPECT_TRUE(teaching->isVisible());

    const auto scanner = [this] {
        SimCardScanner s{};
        Sim().GetScanner(&s);
        return std::make_pair(s.x, s.y);
    };
    const auto cardPosition = [&](double x, double y) {
        EXPECT_EQ(TQ_MicMoveScan(x, y, 0), 0);
        return scanner();
    };
    MainWindow::GetCurMirrorPt(QPointF(12.3456, -7.8));
    teaching->findChild<QPushButton*>("pushButtonDown")->click();
    EXPECT_EQ(teaching->findChild<QLineEdit*>("lineEditMirrY")->text(), "-8.800");
    teaching->findChild<QPushButton*>("pushButtonRecordPoint")->click();
    ASSERT_EQ(view->GetMarkTools()->Size(), objects + 1);
    auto* point = dynamic_cast<MarkToolPoint*>((*view->GetMarkTools())[objects]->GetTool());
    ASSERT_NE(point, nullptr);
    EXPECT_NEAR(point->GetPos().x(), 12.3456, 1e-9);
    EXPECT_NEAR(point->GetPos().y(), -8.8, 1e-9);

    teaching->findChild<QPushButton*>("pushButtonMoveCenter")->click();
    EXPECT_EQ(teaching->findChild<QLineEdit*>("lineEditMirrX")->text(), "0.000");
    EXPECT_EQ(teaching->findChild<QLineEdit*>("lineEditMirrY")->text(), "0.000");
    const auto centre = scanner();
    teaching->findChild<QPushButton*>("pushButtonUp")->click();
    const auto up = scanner();
    EXPECT_EQ(centre, cardPosition(0, 0));
    EXPECT_EQ(up, cardPosition(0, 1));

    teaching->close();
    EXPECT_FALSE(teaching->isVisible());
    EXPECT_EQ(window->GetFormTeaching(), teaching) << "kept with its parent";
    EXPECT_TRUE(teach->isEnabled());
    EXPECT_FALSE(teach->isChecked());
    EXPECT_EQ(view->GetOperatorOnView(), OperatorSelect);
}

// With the card closed the card's operations do nothing: the splice square
// ends at once with its values kept and the controls back, and the teaching
// window keeps its position and fields without moving the scanner.
TEST_F(CalibrationOnCardTest, WithTheCardClosedSpliceAndTeachingKeepTheirValues)
{
    MainWindow* window = StartWindow();
    Card()->CloseCard();
    const int tasks = Sim().TaskCount();
    SimCardScanner before{};
    Sim().GetScanner(&before);

    Form_Splice dialog(3, 300, 3000);
    dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxCenterOffsetX")->setValue(4);
    dialog.findChild<QCheckBox*>("checkBoxLaser")->setChecked(true);
    QElapsedTimer clock;
    clock.start();
    dialog.findChild<QPushButton*>("pushButtonOK")->click();
    EXPECT_LT(clock.elapsed(), kWaitMs) << "the square ends at once";
    EXPECT_EQ(BoxSpliceParam::m_OffsetX, 4.0);
    EXPECT_EQ(QSettings(Env().Path("ini/BoxSpliceCalib.ini"), QSettings::IniFormat).value("System/m_OffsetX"), 4.0);
    EXPECT_TRUE(dialog.findChild<QPushButton*>("pushButtonOK")->isEnabled());
    EXPECT_FALSE(BoxRunStatus::Instance()->m_bSpliceRunning);

    FormTeaching* teaching = window->GetFormTeaching();
    ASSERT_NE(teaching, nullptr);
    teaching->findChild<QPushButton*>("pushButtonUp")->click();
    teaching->findChild<QPushButton*>("pushButtonLeft")->click();
    EXPECT_EQ(teaching->Position(), QPointF(-1, 1));
    EXPECT_EQ(teaching->findChild<QLineEdit*>("lineEditMirrX")->text(), "-1.000");
    EXPECT_EQ(teaching->findChild<QLineEdit*>("lineEditMirrY")->text(), "1.000");

    SimCardScanner after{};
    Sim().GetScanner(&after);
    EXPECT_EQ(after.immediateMoves, before.immediateMoves);
    EXPECT_EQ(Sim().TaskCount(), tasks);
    BoxSpliceParam::m_OffsetX = 0;
}
