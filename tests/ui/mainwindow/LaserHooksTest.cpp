// The main window's laser hooks on the simulated card: the power-on at
// start-up and the power-off at shutdown, the laser-alarm detection of the
// supervision cycle, and the card and galvo status window of the status bar.

#include "LaserWindowFixture.h"

#include "AlarmCtrl.h"
#include "CardMirrorStatus.h"
#include "FakeRtuSlave.h"
#include "LaserAlarmPara.h"
#include "ModbusLaserForm.h"
#include "RunDataGather.h"
#include "XProfIniFile.h"
#include "modbuslaserhostMAX.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// Output-bit masks that the fixture's YLS power-on switches: 23 is the shutter and 26 the remote
// start.
const uint32_t kOut23 = 1u << 23, kOut26 = 1u << 26;

class LaserHooksTest : public LaserWindowFixture
{
protected:
    void SetUp() override
    {
        LaserWindowFixture::SetUp();
        // The run record outlives the windows: an alarm an earlier test
        // raised would be the host's first status reply here.
        RunDataGather::Instance()->SetRunStatus(RunStatus_Idle);
        // Cleared before each test so that the host's first status reply cannot carry an alarm
        // left over from an earlier test.
        RunDataGather::Instance()->SetLaserAlarm(false);
    }

    // The window supervising with the fibre laser's alarm detection on; its
    // alarm inputs quiet until a test sets them.
    MainWindow* StartDetecting()
    {
        // The settings file and the card type must be in place before StartWindow, because the
        // window reads them when it starts.
        EXPECT_TRUE(Env().Dir().writeFile("ini/UserINI.ini", "[LaserAlarm]\nm_EnableLaserAlarm=1\nm_LaserType=5\n"));
        MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_FIBER);
        MarkingMParam_TQ::Instance()->SetAutoSetCardType(false);
        // Bit 23 high is the quiet state of the alarm inputs; the tests below set all inputs to 0
        // to raise the alarm and restore this value to clear it.
        Sim().SetInputs(1u << 23);
        MainWindow* window = StartWindow();
        window->show();
        return window;
    }

    // Output commands (34) that switch `bit`, as (value) in the order sent.
    std::vector<bool> Switches(uint32_t bit)
    {
        std::vector<bool> levels;
        // p1 is the mask of the bits a command-34 switches and p2 carries their new levels; for
        // example p1 = kOut23|kOut26 with p2 = kOut23 adds `false` for bit 26.
        for (const SimCardCommand& c : Sim().commandsNumbered(34))
            if (c.p1 & bit)
                levels.push_back((c.p2 & bit) != 0);
        return levels;
    }
};

TEST_F(LaserHooksTest, TheLaserIsSwitchedOnAtStartUpAndOffBeforeTheCardCloses)
{
    UseYls();
    StartWindow();
    ASSERT_TRUE(Sim().IsOnline());
    EXPECT_EQ(Sim().Outputs() & (kOut23 | kOut26), kOut23 | kOut26);

    // Only the commands sent during shutdown stay recorded, so the indices below are positions
    // within the shutdown sequence.
    Sim().ClearRecords();
    MainWindow::ClearMainWnd();
    const std::vector<SimCardCommand> commands = Sim().commands();
    int off23 = -1, off26 = -1;
    // Keeps the index of the last command-34 that clears each bit; -1 remains when no such command
    // was sent.
    for (int i = 0; i < int(commands.size()); ++i) {
        if (commands[i].number == 34 && (commands[i].p1 & kOut23) && !(commands[i].p2 & kOut23))
            off23 = i;
        if (commands[i].number == 34 && (commands[i].p1 & kOut26) && !(commands[i].p2 & kOut26))
            off26 = i;
    }
    ASSERT_GE(off23, 0);
    ASSERT_GE(off26, 0);
    EXPECT_LT(off23, off26) << "shutter first, then remote start";
    // At least one command follows the last power-off, and that command is the card closing.
    EXPECT_LT(off26, int(commands.size()) - 1) << "the card closes after the power-off";
    EXPECT_EQ(Sim().Outputs() & (kOut23 | kOut26), 0u);
    EXPECT_EQ(Sim().IsOnline(), 0);
}

TEST_F(LaserHooksTest, APowerOffOnALostLinkIsAttemptedAndEndsInBoundedTime)
{
    // MarkData logging writes each output step to the daily log, which is the only way to see the
    // attempts once the link is down.
    WriteUiSettings("[LOG]\nMarkData=1\n");
    UseYls();
    StartWindow();
    Sim().DropLink();
    QElapsedTimer clock;
    clock.start();
    MainWindow::ClearMainWnd();
    // Each step may wait for a link that never answers; 15 s bounds the whole shutdown.
    EXPECT_LT(clock.elapsed(), 15000);
    const QString log = DailyLog();
    EXPECT_TRUE(log.contains(QStringLiteral("SetOutputBit(23,0)"))) << "each step attempted";
    EXPECT_TRUE(log.contains(QStringLiteral("SetOutputBit(26,0)")));
}

TEST_F(LaserHooksTest, TheCycleShowsTheLaserAlarmAndTheRunStatus)
{
    MainWindow* window = StartDetecting();
    AlarmCtrl* indicator = nullptr;
    // Only the alarm indicator takes clicks; when several qualify, the last one found is the one
    // used.
    for (AlarmCtrl* candidate : window->statusBar()->findChildren<AlarmCtrl*>())
        if (candidate->m_EnableClick)
            indicator = candidate;
    ASSERT_NE(indicator, nullptr);
    QLabel* text = indicator->findChild<QLabel*>("label_2");

    Sim().SetInputs(0); // both alarm inputs of the fibre laser active: temperature
    // The supervision cycle runs on its own timer, so the label is polled for up to 3 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->text() == QString::fromUtf8("激光器报警"); }, 3000));
    EXPECT_EQ(RunDataGather::Instance()->GetRunStatus(), RunStatus_LaserAlarm);
    // Raising the alarm also sends at least one control command with this value to the card.
    EXPECT_FALSE(Sim().controls(0x200000).empty());

    Sim().SetInputs(1u << 23);
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->text() == QString::fromUtf8("激光器正常"); }, 3000));
    EXPECT_EQ(RunDataGather::Instance()->GetRunStatus(), RunStatus_Idle);
}

TEST_F(LaserHooksTest, TheHostsStatusReplyCarriesTheAlarmTheDetectionFinds)
{
    WriteUiSettings("[OTHER]\nm_bWorkMode=3\n");
    MainWindow* window = StartDetecting();
    RunDataGather* run = RunDataGather::Instance();
    ASSERT_EQ(HostStatusReply(2000).value(0), "0");

    // Both alarm inputs of the fibre laser active: the detection reports it,
    // no safety input does.
    Sim().SetInputs(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->GetRunStatus() == RunStatus_LaserAlarm; }, 3000));
    // Zero here shows that the alarm comes from the laser detection and not from a safety input.
    EXPECT_EQ(window->GetSafeAlarm(), 0u);
    // The first two fields of the reply change from "0" to "1" and "2" while the alarm lasts.
    EXPECT_EQ(HostStatusReply(2000).mid(0, 2), (QStringList{"1", "2"}));

    Sim().SetInputs(1u << 23);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->GetRunStatus() == RunStatus_Idle; }, 3000));
    EXPECT_EQ(HostStatusReply(2000).mid(0, 2), (QStringList{"0", "0"}));
}

TEST_F(LaserHooksTest, AStatusBarPressShowsTheCardWindowInTheCornerAndTheNextHidesIt)
{
    MainWindow* window = StartWindow();
    window->setGeometry(100, 100, 900, 700);
    window->show();
    QLabel* field = nullptr;
    for (QLabel* label : StatusFields())
        if (label->text() == QString::fromUtf8("卡/振镜状态"))
            field = label;
    ASSERT_NE(field, nullptr);
    QTest::mousePress(field, Qt::LeftButton);
    CardMirrorStatus* status = CardMirrorStatus::Instance();
    ASSERT_TRUE(status->isVisible());
    const QRect frame = window->geometry();
    // Lower right corner, inset 10 px from the right and 35 px from the bottom; QRect::right() is
    // left + width - 1, so with a 900-wide frame at x 100 it is 999.
    EXPECT_EQ(status->pos(), QPoint(frame.right() - status->width() - 10, frame.bottom() - status->height() - 35));
    QTest::mousePress(field, Qt::LeftButton);
    EXPECT_FALSE(status->isVisible());
    // The window is moved while the status window is hidden; the following press must place it
    // against the new corner, which shows that the position is worked out each time it is shown.
    window->setGeometry(50, 60, 800, 650);
    QTest::mousePress(field, Qt::LeftButton);
    EXPECT_EQ(status->pos(), QPoint(window->geometry().right() - status->width() - 10,
                                    window->geometry().bottom() - status->height() - 35));
    // CardMirrorStatus is a single instance that outlives the window, so it is hidden here to keep
    // it from showing in later tests.
    status->hide();
}

TEST_F(LaserHooksTest, TheModbusLasersRunWithTheWindowAndStopAtShutdown)
{
    FakeRtuSlave slave;
    // Both Modbus lasers must find the fake slave's device when the window starts them.
    recorder.laserSerialDevice = slave.DeviceName();
    WriteUiSettings("[System]\nEnableLayLaser=1\n[CustomParam]\nEnableLaserHost_MAX=1\n");
    StartWindow();
    ModbusLaserForm* qcw = ModbusLaserForm::m_pModbusLaserInstance;
    modbuslaserhostMAX* max = modbuslaserhostMAX::Instance();
    ASSERT_NE(qcw, nullptr);
    ASSERT_NE(max, nullptr);
    EXPECT_EQ(IModbusLaser::Instance(), qcw);
    EXPECT_TRUE(Action("action_LaserHostLayin")->isVisible());
    EXPECT_TRUE(Action("action_LaserHostMAX")->isVisible());
    // The serial links connect asynchronously; they get up to 5 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return qcw->IsConnected() && max->IsConnected(); }, 5000));
    Action("action_LaserHostLayin")->trigger();
    Action("action_LaserHostMAX")->trigger();
    EXPECT_TRUE(qcw->isVisible());
    EXPECT_TRUE(max->isVisible());

    QElapsedTimer clock;
    clock.start();
    MainWindow::ClearMainWnd();
    // Stopping both links must not wait out serial timeouts.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(IModbusLaser::Instance(), nullptr);
    EXPECT_FALSE(qcw->IsConnected());
    EXPECT_FALSE(max->IsConnected());
    // Requests from before the stop are dropped, so any request that arrives in the next 300 ms
    // would be traffic after the stop.
    slave.ClearRequests();
    QTest::qWait(300);
    EXPECT_TRUE(slave.Requests().isEmpty()) << "no traffic once stopped";
    // ClearMainWnd stopped both forms but left them alive, as the checks above use them; the test
    // deletes them itself.
    delete qcw;
    delete max;
}

TEST_F(LaserHooksTest, WithoutTheSettingsNoModbusLaser)
{
    StartWindow();
    EXPECT_FALSE(Action("action_LaserHostLayin")->isVisible());
    EXPECT_FALSE(Action("action_LaserHostMAX")->isVisible());
    // Without EnableLayLaser and EnableLaserHost_MAX neither form is created, and the shared
    // IModbusLaser instance stays null.
    EXPECT_EQ(ModbusLaserForm::m_pModbusLaserInstance, nullptr);
    EXPECT_EQ(modbuslaserhostMAX::Instance(), nullptr);
    EXPECT_EQ(IModbusLaser::Instance(), nullptr);
}

} // namespace
