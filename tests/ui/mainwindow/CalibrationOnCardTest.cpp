// Field calibration markings on the simulated card, beside the main window
// as the wizard opens them: the standard test figure and the grid marking as
// the card decodes them (positions in mm, laser on and off, dwell), the
// calibration record in the card library, libCalvero and flash, a held
// figure that only the stop button ends, and a held grid run ended by the
// stop button and by the machine's supervision.

#include "MainWindowFixture.h"

#include "CardStrokes.h"

#include "BoxCalibStandard.h"
#include "BoxRunStatus.h"
#include "GlassParam.h"
#include "IMarkCardBase.h"
#include "LayerData.h"
#include "ManualHighCarlibration.h"
#include "ManualHighCarlibrationData.h"
#include "MarkCardInstance.h"
#include "MarkBoxThread.h"
#include "RunDataGather.h"
#include "RunLaserStart.h"
#include "XProfIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <map>

namespace {

const int kWaitMs = 5000;
using CardStrokes::kLaserOff;
using CardStrokes::kLaserOn;
using CardStrokes::VisitsInOrder;
// The fibre laser's state bits of the input word: 2 waiting for emission, 1 an alarm.
const uint32_t kLaserQuiet = 2u << 22;
const uint32_t kLaserAlarm = 1u << 22;
const uint32_t kEmergencyStop = 1u << 7;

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
        ReloadLaserSettings();
    }

    // The laser settings are read once per process; a test that changes
    // their files reads them again.
    static void ReloadLaserSettings()
    {
        for (ProfIniFile** shared : {&XProfIniFile_TQBOXINI::m_pInstance, &XProfIniFile_CardCfg::m_pInstance}) {
            delete *shared;
            *shared = nullptr;
        }
        delete RunLaserStart::m_pInstance;
        RunLaserStart::m_pInstance = nullptr;
    }

    static IMarkCardBase* Card() { return MarkCardInstance::Instance(); }

    // The window's supervision with the emergency stop on input bit 7.
    MainWindow* StartSupervising()
    {
        const QString path = Env().Path("ini/IOUsed.ini");
        QFile::remove(path);
        {
            QSettings file(path, QSettings::IniFormat);
            file.setIniCodec("utf-8");
            const QString group = QString::fromUtf8("急停按钮/");
            file.setValue(group + "BINPUT", 1);
            file.setValue(group + "INPUTMASK", kEmergencyStop);
            file.setValue(group + "INPUTVALUE", kEmergencyStop);
            file.setValue(group + "BDELAY", 0);
            file.setValue(group + "DELAYTIME", 0);
        }
        MainWindow* window = StartWindow();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    std::vector<CardStrokes::Stroke> Positions(int task = -1) { return CardStrokes::Positions(Sim(), task); }
    std::vector<int64_t> TimesOf(uint32_t value, int task = -1) { return CardStrokes::TimesOf(Sim(), value, task); }

    static QWidget* Central() { return MainWindow::Instance()->findChild<QWidget*>("centralwidget"); }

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

// A held grid run from the high-precision dialog, ended while the card holds
// its list: by the dialog's stop button, by the emergency-stop input and by
// the card's laser alarm through the window's supervision.
TEST_F(CalibrationOnCardTest, AHeldGridRunEndsOnEveryStop)
{
    ASSERT_TRUE(Env().Dir().writeFile("ini/Demarcate.ini", "[LASER]\nFiber_Alarm=1\n"));
    ReloadLaserSettings();
    ASSERT_TRUE(Env().Dir().writeFile("ini/HighPrecisionCali.cl", QByteArray(66049 * 16, '\0')));
    MainWindow* window = StartSupervising();
    ASSERT_EQ(RunLaserStart::Instance()->m_FiberAlarm, 1);
    struct Case {
        const char* name;
        std::function<void(ManualHighCarlibration&)> stop;
    };
    const Case cases[] = {
        {"stop button",
         [](ManualHighCarlibration& dialog) { dialog.findChild<QPushButton*>("pushButton_LaserStop")->click(); }},
        {"emergency stop", [this](ManualHighCarlibration&) { Sim().SetInputs(kLaserQuiet | kEmergencyStop); }},
        {"laser alarm", [this](ManualHighCarlibration&) { Sim().SetInputs(kLaserAlarm); }},
    };
    for (const Case& c : cases) {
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
