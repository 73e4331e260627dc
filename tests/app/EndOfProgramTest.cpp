// The end of the program after its event loop: cards, window, guard, then
// the machine action the window was asked for.

#include "../ui/mainwindow/MainWindowFixture.h"

#include "SingleInstanceGuard.h"
#include "StartupSequence.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

namespace {

// Each guard key carries this process's id, so concurrent test runs and a running program never
// share one.
class EndOfProgramTest : public MainWindowFixture
{
protected:
    // A key of this test process, so no running program is disturbed.
    static QString TestKey() { return QStringLiteral("orbisk-test-guard-%1").arg(QCoreApplication::applicationPid()); }
};

// For each end request the guard is held and the window started with the card online before
// EndProgram runs. Two hooks watch the order: the window's destroyed hook tries a second guard on
// the key, and onAction notes whether the card was online when each machine action came.
TEST_F(EndOfProgramTest, TheMachineActionFollowsTheClosedCardAndTheReleasedGuard)
{
    struct Case {
        MainWindow::EndRequest request;
        QStringList actions;
    };
    // EndNone asks for no machine action; reboot and power-off each sync first.
    const Case cases[] = {
        {MainWindow::EndNone, {}},
        {MainWindow::EndReboot, {"Sync", "Reboot"}},
        {MainWindow::EndPowerOff, {"Sync", "PowerOff"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        FreshCard();
        recorder.ClearRecords();
        SingleInstanceGuard guard(TestKey());
        ASSERT_TRUE(guard.Acquire());
        MainWindow* window = StartWindow();
        ASSERT_TRUE(Sim().IsOnline());

        bool guardHeldWhileTheWindowGoes = false;
        // A refused second guard here means EndProgram had not yet released the guard when the
        // window went.
        QObject::connect(window, &QObject::destroyed, [&] {
            SingleInstanceGuard second(TestKey());
            guardHeldWhileTheWindowGoes = !second.Acquire();
        });
        QStringList onlineAtAction;
        recorder.onAction = [&](const QString& action) {
            onlineAtAction << action + (Sim().IsOnline() ? " online" : " offline");
        };
        EndProgram(guard, c.request);
        recorder.onAction = nullptr;

        EXPECT_TRUE(guardHeldWhileTheWindowGoes);
        EXPECT_EQ(recorder.Actions(), c.actions);
        for (const QString& seen : onlineAtAction)
            EXPECT_TRUE(seen.endsWith(" offline")) << seen.toStdString();
        // The case's guard object is still in scope, so this guard can be taken only because
        // EndProgram released it.
        SingleInstanceGuard next(TestKey());
        EXPECT_TRUE(next.Acquire());
    }
}

// The confirmed menu action only records the request: nothing is acted on until EndProgram runs
// with the window's GetEndRequest(), and then both actions find the card offline.
TEST_F(EndOfProgramTest, RebootAndShutdownFromTheMenuActOnlyAfterTheProgramEnded)
{
    struct Case {
        const char* action;
        QStringList actions;
    };
    for (const Case& c : {Case{"actionReboot", {"Sync", "Reboot"}}, Case{"actionShutdown", {"Sync", "PowerOff"}}}) {
        SCOPED_TRACE(c.action);
        FreshCard();
        recorder.ClearRecords();
        SingleInstanceGuard guard(TestKey());
        ASSERT_TRUE(guard.Acquire());
        MainWindow* window = StartWindow();
        answers.AnswerNextBox(QMessageBox::Yes);
        Action(c.action)->trigger();
        EXPECT_TRUE(recorder.Actions().isEmpty());
        TakeTheQuit();

        QStringList seen;
        recorder.onAction = [&](const QString& action) {
            seen << action + (Sim().IsOnline() ? " online" : " offline");
        };
        EndProgram(guard, window->GetEndRequest());
        recorder.onAction = nullptr;
        EXPECT_EQ(recorder.Actions(), c.actions);
        EXPECT_EQ(seen, (QStringList{c.actions[0] + " offline", c.actions[1] + " offline"}));
    }
}

TEST_F(EndOfProgramTest, TheWindowsShutdownEndsTheDiskKeeperAndTheLogOutWatch)
{
    StartWindow();
    // Both threads must be seen running first, so their absence afterwards shows the shutdown
    // ended them rather than that they never started.
    ASSERT_TRUE(QTest::qWaitFor([] {
        const QStringList names = ThreadNames();
        return names.contains("KeepDiskAlive") && names.contains("AutoLoginOut");
    }));
    MainWindow::ClearMainWnd();
    // Joined; the system thread itself is gone a moment later.
    EXPECT_TRUE(QTest::qWaitFor([] {
        const QStringList names = ThreadNames();
        return !names.contains("KeepDiskAlive") && !names.contains("AutoLoginOut");
    }, 2000)) << ThreadNames().join(' ').toStdString();
}

// With failActions set every machine action fails; each run still syncs and then tries its action,
// so the error log gets two sync notes and one note for each action.
TEST_F(EndOfProgramTest, AFailedMachineActionIsNotedInTheErrorLog)
{
    SystemParam::Init();
    recorder.failActions = true;
    RunEndAction(MainWindow::EndReboot);
    RunEndAction(MainWindow::EndPowerOff);
    EXPECT_EQ(recorder.Actions(), (QStringList{"Sync", "Reboot", "Sync", "PowerOff"}));
    const QString errors = QString::fromUtf8(Env().Dir().readFile(QString::fromUtf8("日志文件/SoftError.log")));
    EXPECT_EQ(errors.count("sync before the machine's end failed"), 2);
    EXPECT_EQ(errors.count("reboot failed"), 1);
    EXPECT_EQ(errors.count("power-off failed"), 1);
}

// The two guards share one key within one process, so the refusal comes from the key alone; after
// Release the second guard takes it.
TEST(SingleInstanceGuardTest, ASecondGuardIsRefusedUntilTheFirstIsReleased)
{
    const QString key = QStringLiteral("orbisk-test-pair-%1").arg(QCoreApplication::applicationPid());
    SingleInstanceGuard first(key);
    SingleInstanceGuard second(key);
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(second.Acquire());
    // The refused attempt leaves the holder's segment in place.
    EXPECT_FALSE(second.Acquire());
    first.Release();
    EXPECT_TRUE(second.Acquire());
    second.Release();
}

} // namespace
