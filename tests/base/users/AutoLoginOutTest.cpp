#include "AuthorityManager.h"
#include "FailingWrites.h"
#include "IAutoLoginOutMsg.h"
#include "IniText.h"
#include "TestLoginApplication.h"
#include "UsersFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest/QTest>

namespace {
const int kWaitMs = 5000;

// Plays the main window: counts the automatic log-outs it is told of.
class RecordingListener : public IAutoLoginOutMsg
{
public:
    void AutoLoginOut() override { ++m_told; }
    int Told() const { return m_told.load(); }

private:
    std::atomic<int> m_told{0};
};

// The watch threads alive in this process, found by the name they run under.
int WatchThreads()
{
    int count = 0;
    const QDir tasks("/proc/self/task");
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + "/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "AutoLoginOut")
            ++count;
    }
    return count;
}

// A joined thread's system entry goes a moment after the join returns, so
// a watch just ended may still be listed beside a new one.
bool WatchThreadsAre(int count)
{
    return QTest::qWaitFor([count] { return WatchThreads() == count; }, kWaitMs);
}

bool NoWatchThreadLeft()
{
    return WatchThreadsAre(0);
}

class AutoLoginOutTest : public UsersFixture
{
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        app = TestLoginApplication::Get();
        ASSERT_NE(app, nullptr);
        app->SetIdleSeconds(0);
        IAutoLoginOutMsg::SetInstance(&listener);
        LoadUsers();
        ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("Admin", "4862"));
    }
    // Waits until the watch has asked for the idle time at least n more times.
    bool WaitForChecks(int n)
    {
        const int target = app->Questions() + n;
        return QTest::qWaitFor([&] { return app->Questions() >= target; }, kWaitMs);
    }
    static bool LoggedIn() { return !AuthorityManager::GetCurrentUserName().isEmpty(); }

    TestLoginApplication* app = nullptr;
    RecordingListener listener;
};
}

TEST_F(AutoLoginOutTest, IdleOperatorIsLoggedOutOnceTheTimeHasPassed)
{
    for (int autoTime : {0, 1}) {
        SCOPED_TRACE(autoTime);
        const int toldBefore = listener.Told();
        ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("Admin", "4862"));
        app->SetIdleSeconds(autoTime == 0 ? 0 : autoTime - 1);
        AuthorityManager::SetAutoLoginOut(true, autoTime);
        if (autoTime > 0) {
            ASSERT_TRUE(WaitForChecks(2));
            EXPECT_TRUE(LoggedIn());
            app->SetIdleSeconds(autoTime);
        }
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(QTest::qWaitFor([] { return !LoggedIn(); }, kWaitMs));
        EXPECT_LT(timer.elapsed(), 2500);
        // Nobody is logged in any more, so later checks tell nobody again.
        ASSERT_TRUE(WaitForChecks(1));
        EXPECT_EQ(listener.Told() - toldBefore, 1);
        AuthorityManager::SetAutoLoginOut(false, autoTime);
    }
}

TEST_F(AutoLoginOutTest, SwitchingOnTwiceRunsOneWatchAndSwitchingOffEndsIt)
{
    app->SetIdleSeconds(0);
    AuthorityManager::SetAutoLoginOut(true, 100);
    AuthorityManager::SetAutoLoginOut(true, 50);
    AuthorityManager::StartAutoLoginOut();
    // Each watch asks at once and then once a second; a thread takes its name
    // only once it runs.
    ASSERT_TRUE(WaitForChecks(2));
    EXPECT_TRUE(WatchThreadsAre(1)) << WatchThreads();

    // The running watch takes the new time at its next check.
    app->SetIdleSeconds(50);
    EXPECT_TRUE(QTest::qWaitFor([] { return !LoggedIn(); }, kWaitMs));

    QElapsedTimer timer;
    timer.start();
    AuthorityManager::SetAutoLoginOut(false, 50);
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_TRUE(NoWatchThreadLeft());
    EXPECT_FALSE(g_bAutoLoginOut.load());
}

TEST_F(AutoLoginOutTest, SettingsAreWrittenAndReadBack)
{
    AuthorityManager::SetAutoLoginOut(false, 45);
    QMap<QString, QString> ini = ParseIniText(ReadFile("ini/AutoLoginOut.ini"));
    EXPECT_EQ(ini.value("AutoLoginOut/IsAuto"), "0");
    EXPECT_EQ(ini.value("AutoLoginOut/AutoTime"), "45");
    EXPECT_TRUE(NoWatchThreadLeft());

    g_bAutoLoginOut = true;
    g_LoginOutSecond = 120;
    LoadUsers();
    EXPECT_FALSE(g_bAutoLoginOut.load());
    EXPECT_EQ(g_LoginOutSecond.load(), 45);
    // Off: the start-up call starts nothing.
    AuthorityManager::StartAutoLoginOut();
    EXPECT_TRUE(NoWatchThreadLeft());

    AuthorityManager::SetAutoLoginOut(true, 300);
    ini = ParseIniText(ReadFile("ini/AutoLoginOut.ini"));
    EXPECT_EQ(ini.value("AutoLoginOut/IsAuto"), "1");
    EXPECT_EQ(ini.value("AutoLoginOut/AutoTime"), "300");

    // Without the file: on, 120 seconds.
    ASSERT_TRUE(QFile::remove(dir.filePath("ini/AutoLoginOut.ini")));
    LoadUsers();
    EXPECT_TRUE(g_bAutoLoginOut.load());
    EXPECT_EQ(g_LoginOutSecond.load(), 120);
}

TEST_F(AutoLoginOutTest, SettingsThatCannotBeStoredDoNotAct)
{
    ASSERT_TRUE(AuthorityManager::SetAutoLoginOut(false, 45));
    const QByteArray settings = ReadFile("ini/AutoLoginOut.ini");
    {
        FailingWrites failing(dir.filePath("ini"));
        EXPECT_FALSE(AuthorityManager::SetAutoLoginOut(true, 300));
    }
    EXPECT_FALSE(g_bAutoLoginOut.load());
    EXPECT_EQ(g_LoginOutSecond.load(), 45);
    EXPECT_TRUE(NoWatchThreadLeft()) << "no watch was started";
    EXPECT_EQ(ReadFile("ini/AutoLoginOut.ini"), settings);
}

TEST_F(AutoLoginOutTest, StopAtShutdownJoinsTheWatchAndLeavesTheSettings)
{
    AuthorityManager::SetAutoLoginOut(true, 1000);
    const QByteArray settings = ReadFile("ini/AutoLoginOut.ini");
    ASSERT_TRUE(WaitForChecks(1));
    EXPECT_TRUE(WatchThreadsAre(1)) << WatchThreads();

    AuthorityManager::StopAutoLoginOut();
    EXPECT_TRUE(NoWatchThreadLeft());
    EXPECT_TRUE(g_bAutoLoginOut.load());
    EXPECT_EQ(g_LoginOutSecond.load(), 1000);
    EXPECT_EQ(ReadFile("ini/AutoLoginOut.ini"), settings);
    EXPECT_TRUE(LoggedIn());

    // The start-up call brings it back.
    AuthorityManager::StartAutoLoginOut();
    ASSERT_TRUE(WaitForChecks(1));
    EXPECT_TRUE(WatchThreadsAre(1)) << WatchThreads();
}
