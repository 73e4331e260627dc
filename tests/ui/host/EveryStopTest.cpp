// Every stop source against every run source on the simulated card: the run
// box's Stop, F8, the stop input, the emergency stop, a door, the light
// curtain, the laser and chiller alarm inputs, the card's own laser alarm
// and the stops of both hosts, each against a pass of the run box, a job's
// document, a host's run, a scribe-port offset run, the looped red-light
// preview, the work pass that interrupted it, and a calibration marking.
// The pass is held on the card; the stop must end that task whatever window
// shows, and nothing the stopped run queued may start another. Where a
// stopped run could lead back into a preview, the rest of the card's stop
// waits until the run's worker has ended, as on a loaded machine.

#include "HostFixture.h"
#include "ScribeHost.h"

#include "../mainwindow/PlatformGridRun.h"
#include "../mainwindow/SlowCardStop.h"

#include "BoxRunStatus.h"
#include "CalibrationMarking.h"
#include "Form_Marking.h"
#include "GlassParam.h"
#include "LaserSettings.h"
#include "MarkingMParam_TQ.h"
#include "MultiDocJob.h"
#include "InputFunctions.h"
#include "MultiDocMark.h"
#include "RedLoopPreview.h"
#include "SystemParam.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <functional>

namespace {

const uint32_t kStop = 1u << 1, kDoor = 1u << 2, kEmergency = 1u << 3, kLaserInput = 1u << 4, kChiller = 1u << 5,
               kCurtain = 1u << 6;
// Bits 22 to 25 carry the fibre laser's state: 2 quiet, 1 in alarm.
const uint32_t kLaserQuiet = 2u << 22, kCardLaserAlarm = 1u << 22;

enum class RunSource { Box, Job, HostRun, ScribeRun, RedLoop, RedLoopWorkPass, Calibration };

const char* RunName(RunSource run)
{
    switch (run) {
    case RunSource::Box: return "RunBox";
    case RunSource::Job: return "Job";
    case RunSource::HostRun: return "HostRun";
    case RunSource::ScribeRun: return "ScribePortRun";
    case RunSource::RedLoop: return "RedLightLoop";
    case RunSource::RedLoopWorkPass: return "WorkPassOfTheRedLightLoop";
    case RunSource::Calibration: return "CalibrationMarking";
    }
    return "?";
}

enum class Stop {
    BoxStopButton,
    F8,
    StopInput,
    EmergencyStop,
    Door,
    LightCurtain,
    LaserAlarmInput,
    ChillerAlarm,
    CardLaserAlarm,
    HostStop,
    ScribeStop
};

const char* StopName(Stop stop)
{
    switch (stop) {
    case Stop::BoxStopButton: return "TheRunBoxsStop";
    case Stop::F8: return "F8";
    case Stop::StopInput: return "TheStopInput";
    case Stop::EmergencyStop: return "TheEmergencyStop";
    case Stop::Door: return "ADoor";
    case Stop::LightCurtain: return "TheLightCurtain";
    case Stop::LaserAlarmInput: return "TheLaserAlarmInput";
    case Stop::ChillerAlarm: return "TheChillerAlarm";
    case Stop::CardLaserAlarm: return "TheCardsLaserAlarm";
    case Stop::HostStop: return "TheHostsStop";
    case Stop::ScribeStop: return "TheScribePortsStop";
    }
    return "?";
}

// The inputs a stop source sets (the laser bits included); 0 for the others.
uint32_t StopInputs(Stop stop)
{
    switch (stop) {
    case Stop::StopInput: return kLaserQuiet | kStop;
    case Stop::EmergencyStop: return kLaserQuiet | kEmergency;
    case Stop::Door: return kLaserQuiet | kDoor;
    case Stop::LightCurtain: return kLaserQuiet | kCurtain;
    case Stop::LaserAlarmInput: return kLaserQuiet | kLaserInput;
    case Stop::ChillerAlarm: return kLaserQuiet | kChiller;
    case Stop::CardLaserAlarm: return kCardLaserAlarm;
    default: return 0;
    }
}

using Cell = std::tuple<Stop, RunSource>;

class StopFixture : public HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // With axes on the card, its stop stops them too, where it is slowed.
        ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini", PlatformGridRun::kTwoAxes));
        // The card's own laser alarm is watched on a fibre card.
        ASSERT_TRUE(Env().Dir().writeFile("ini/Demarcate.ini", "[LASER]\nFiber_Alarm=1\n"));
        ForgetLaserSettings();
        MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_FIBER);
        GlassParam::Instance()->SetCheckSafeInRun(false);
        GlassParam::Instance()->SetSafeTrigerType(SafeTriger_Stop);
        WriteFunctions();
        QFile::remove(Env().Path("ini/Marking.ini"));
        Sim().SetInputs(kLaserQuiet);
        window = StartHost("[Authority]\nEnable=0\n");
        ASSERT_NE(OpenDoc("Q"), nullptr);
        doc = OpenDoc("P");
        ASSERT_NE(doc, nullptr);
        doc->SelectAllObj();
        doc->EmitSelectChanged();
        box = Form_Marking::Instance();
        job = MultiDocMark::Instance();
        ASSERT_TRUE(scribe.Connect());
    }

    void TearDown() override
    {
        Sim().HoldTask(0);
        SystemParam::Instance()->SetEnableTriggerWhenRedLoop(false);
        HostFixture::TearDown();
        *BoxRunStatus::Instance() = BoxRunStatus();
        QFile::remove(Env().Path("ini/Card1AxisPara.ini"));
        QFile::remove(Env().Path("ini/Demarcate.ini"));
        QFile::remove(Env().Path("ini/IOUsed.ini"));
        ForgetLaserSettings();
    }

    // The input functions on their bits, each active high.
    void WriteFunctions()
    {
        WriteInputFunctions(Env().Path("ini/IOUsed.ini"),
                            {ActiveHigh("终止", kStop), ActiveHigh("机台安全门1", kDoor),
                             ActiveHigh("急停按钮", kEmergency), ActiveHigh("激光器报警", kLaserInput),
                             ActiveHigh("水冷机报警", kChiller), ActiveHigh("安全光栅", kCurtain)});
    }

    static void Key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(MainWindow::Instance(), &press);
    }

    // Starts the run with its pass held on the card; false when it never got there.
    bool StartHeld(RunSource run)
    {
        HoldRuns();
        switch (run) {
        case RunSource::Box:
            box->show();
            box->StartMark(false);
            return WaitRunOnCard();
        case RunSource::Job: {
            // Two documents, the second queued behind the first.
            for (const char* name : {"P", "Q"}) {
                TrigerDoc entry;
                entry.file = name;
                entry.level = entry.mask = 1u << 9;
                job->AddDoc(entry);
            }
            window->ShowMultDocMarkWindow();
            job->StartMark();
            if (!WaitFor([&] { return job->GetMarkStatus() == MultiMark_Waiting; }))
                return false;
            for (int entry : {0, 1}) {
                job->findChild<QSpinBox*>("spinBoxTrigerIndex")->setValue(entry);
                job->findChild<QPushButton*>("pushButtonTriger0")->click();
            }
            return WaitFor([&] { return job->Thread().CurrentName() == "P"; }) && WaitRunOnCard();
        }
        case RunSource::HostRun:
            host.Send("RunManualStart", {"0", "0"});
            return WaitRunOnCard();
        case RunSource::ScribeRun:
            // A second run queued behind the first.
            scribe.Send("_TQSetOffset(0);_TQSetOffset(0);");
            return WaitRunOnCard();
        case RunSource::RedLoop:
            Action("actionRedLoopPreview")->trigger();
            return WaitFor([&] { return box->IsRedLoopRun(); }) && WaitRunOnCard();
        case RunSource::RedLoopWorkPass: {
            SystemParam::Instance()->SetEnableTriggerWhenRedLoop(true);
            box->show();
            Action("actionRedLoopPreview")->trigger();
            if (!WaitFor([&] { return box->IsRedLoopRun(); }) || !WaitRunOnCard())
                return false;
            const int previewTask = Sim().TaskCount() - 1;
            // The run input's (and F6's) way into the work pass.
            window->IOStartRun();
            return WaitFor([&] {
                return box->Thread().GetEnableTriggerWhenRedLoop() && Sim().TaskCount() > previewTask + 1
                       && Sim().TaskRunning() != 0;
            });
        }
        case RunSource::Calibration:
            host.Send("ManualBoxCalib", {"0", "1", "0", "0", "0", "1", "3", "500", "2000", "10"});
            return WaitRunOnCard() && CalibrationMarking::IsBusy();
        }
        return false;
    }

    void StopBy(Stop stop)
    {
        switch (stop) {
        case Stop::BoxStopButton:
            // The operator opens the box to reach its Stop.
            box->show();
            box->findChild<QPushButton*>("pushButtonStop")->click();
            break;
        case Stop::F8:
            Key(Qt::Key_F8);
            break;
        case Stop::HostStop:
            host.Send("RunManualStop", {""});
            break;
        case Stop::ScribeStop:
            scribe.Send("_TQMarkStop();");
            break;
        default:
            Sim().SetInputs(StopInputs(stop));
            break;
        }
    }

    // The run has ended (the job's document; the job itself waits on).
    bool Ended(RunSource run)
    {
        switch (run) {
        case RunSource::Box:
        case RunSource::RedLoop:
        case RunSource::RedLoopWorkPass:
            return !box->IsRunning() && box->findChild<QPushButton*>("pushButtonCancel")->isEnabled();
        case RunSource::Job:
            return job->Thread().CurrentName().isEmpty();
        case RunSource::HostRun:
        case RunSource::ScribeRun:
            return !ExternalResponse::Instance()->HasActiveWork();
        case RunSource::Calibration:
            return !CalibrationMarking::IsBusy() && !ExternalResponse::Instance()->HasActiveWork();
        }
        return false;
    }

    // What the run's worker leaves behind before its end reaches the GUI thread.
    bool WorkerGone(RunSource run)
    {
        return run == RunSource::RedLoop || run == RunSource::RedLoopWorkPass ? !box->IsRunning() : true;
    }

    // The inputs quiet, the alarms they raised cleared, the job ended, the
    // hosts' replies taken.
    void Settle(Stop stop)
    {
        if (StopInputs(stop) != 0) {
            Sim().SetInputs(kLaserQuiet);
            EXPECT_TRUE(WaitFor([&] { return window->CheckAlarmStatus(); }));
        }
        if (job->IsRunning()) {
            job->findChild<QPushButton*>("pushButtonStop")->click();
            EXPECT_TRUE(WaitFor([&] { return !job->IsRunning(); }));
        }
        for (RedLoopPreview* preview : window->findChildren<RedLoopPreview*>())
            preview->close();
        scribe.RepliesBeforeProbe();
        HostRepliesBeforeProbe();
    }

    // Every reply the HSX host had coming, up to that of a harmless probe.
    QStringList HostRepliesBeforeProbe()
    {
        host.Send(QStringLiteral("SetCurDoc"), {QString()});
        QStringList replies;
        for (QString reply = host.Reply(); !reply.isEmpty(); reply = host.Reply()) {
            if (reply == U("1,接收消息列表为空"))
                return replies;
            replies << reply;
        }
        replies << QStringLiteral("(no probe reply)");
        return replies;
    }

    MainWindow* window = nullptr;
    QRulerView* doc = nullptr;
    Form_Marking* box = nullptr;
    MultiDocMark* job = nullptr;
    ScribeHost scribe;
};

class EveryStopTest : public StopFixture, public ::testing::WithParamInterface<Cell>
{
};

TEST_P(EveryStopTest, EndsTheHeldTaskAndNothingStartsAgain)
{
    const Stop stop = std::get<0>(GetParam());
    const RunSource run = std::get<1>(GetParam());
    ASSERT_TRUE(StartHeld(run)) << "the run never reached the card";
    const int task = Sim().TaskCount() - 1;
    bool waited = false;
    {
        // The rest of the card's stop waits until the stopped worker has
        // ended: what it leads to comes only after the stop.
        SlowCardStop slow(Sim(), [&] { return WorkerGone(run); });
        slow.Arm(task);
        StopBy(stop);
        EXPECT_TRUE(WaitFor([&] { return Sim().taskInfo(task).state == SIMCARD_TASK_FINISHED; }))
            << "the run's task goes on";
        EXPECT_TRUE(WaitFor([&] { return Ended(run); })) << "the run goes on";
        waited = slow.Waited();
    }
    // Whatever the stopped run queued has had its turn on the GUI thread.
    QTest::qWait(200);
    EXPECT_EQ(Sim().TaskCount(), task + 1) << "a run started after the stop";
    EXPECT_FALSE(box->IsRunning());
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);
    if (run == RunSource::RedLoop || run == RunSource::RedLoopWorkPass) {
        EXPECT_TRUE(waited) << "the card's stop came first and the worker had its time";
    }
    Sim().HoldTask(0);
    Settle(stop);
}

INSTANTIATE_TEST_SUITE_P(
    StopsAndRuns, EveryStopTest,
    ::testing::Combine(::testing::Values(Stop::BoxStopButton, Stop::F8, Stop::StopInput, Stop::EmergencyStop,
                                         Stop::Door, Stop::LightCurtain, Stop::LaserAlarmInput, Stop::ChillerAlarm,
                                         Stop::CardLaserAlarm, Stop::HostStop, Stop::ScribeStop),
                       ::testing::Values(RunSource::Box, RunSource::Job, RunSource::HostRun, RunSource::ScribeRun,
                                         RunSource::RedLoop, RunSource::RedLoopWorkPass, RunSource::Calibration)),
    [](const ::testing::TestParamInfo<Cell>& info) {
        return std::string(StopName(std::get<0>(info.param))) + "_" + RunName(std::get<1>(info.param));
    });

// A door whose safety trigger type pauses: the run box pauses, and what
// cannot pause and resume stops, whatever window shows.
TEST_F(StopFixture, ADoorThatPausesPausesTheBoxAndStopsWhatCannotPause)
{
    GlassParam::Instance()->SetSafeTrigerType(static_cast<SafeTrigerType>(1));
    for (RunSource run :
         {RunSource::Box, RunSource::Job, RunSource::HostRun, RunSource::ScribeRun, RunSource::Calibration}) {
        SCOPED_TRACE(RunName(run));
        ASSERT_TRUE(StartHeld(run)) << "the run never reached the card";
        const int task = Sim().TaskCount() - 1;
        StopBy(Stop::Door);
        if (run == RunSource::Box) {
            EXPECT_TRUE(WaitFor([&] { return CardStatus() == MarkStatus_Pause; }));
            EXPECT_TRUE(box->IsRunning());
            EXPECT_NE(Sim().taskInfo(task).state, SIMCARD_TASK_FINISHED);
            box->StopMark();
        }
        EXPECT_TRUE(WaitFor([&] { return Sim().taskInfo(task).state == SIMCARD_TASK_FINISHED; }));
        EXPECT_TRUE(WaitFor([&] { return Ended(run); }));
        EXPECT_EQ(Sim().TaskCount(), task + 1);
        Sim().HoldTask(0);
        Settle(Stop::Door);
    }
    GlassParam::Instance()->SetSafeTrigerType(SafeTriger_Stop);
}

} // namespace
