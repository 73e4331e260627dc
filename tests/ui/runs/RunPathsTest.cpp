// The main window's run paths on the simulated card: run, stop and door
// inputs on the box, the run keys by the visible run window, the start-up
// modes, and the end of a held run at shutdown before the card closes.

#include "RunsFixture.h"

#include "ActiveRuns.h"
#include "GlassParam.h"
#include "SystemParam.h"
#include "IOCheckedSys.h"

#include <QCheckBox>
#include <QKeyEvent>

namespace {

const uint32_t kRun = 1u << 0, kStop = 1u << 1, kDoor = 1u << 2;
// Bits 22 to 25 carry the fibre laser's state; 2 is "no alarm".
const uint32_t kLaserQuiet = 2u << 22;

class RunPathsTest : public RunsFixture
{
protected:
    void SetUp() override
    {
        RunsFixture::SetUp();
        GlassParam::Instance()->SetCheckSafeInRun(false);
        GlassParam::Instance()->SetSafeTrigerType(SafeTriger_Stop);
        Sim().SetInputs(kLaserQuiet);
        QFile::remove(Env().Path("ini/IOUsed.ini"));
        QSettings file(Env().Path("ini/IOUsed.ini"), QSettings::IniFormat);
        file.setIniCodec("utf-8");
        const std::pair<const char*, uint32_t> functions[] = {
            {"运行", kRun}, {"终止", kStop}, {"机台安全门1", kDoor}};
        for (const auto& f : functions) {
            const QString group = QString::fromUtf8(f.first) + QLatin1Char('/');
            file.setValue(group + "BINPUT", 1);
            file.setValue(group + "INPUTMASK", f.second);
            file.setValue(group + "INPUTVALUE", f.second);
            file.setValue(group + "BDELAY", 0);
            file.setValue(group + "DELAYTIME", 0);
        }
        file.sync();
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

} // namespace
