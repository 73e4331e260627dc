// The main window's shutdown: cards first, then the window's threads and the
// window, then the tool plug-ins.

#include "MainWindowFixture.h"

#include "KeepDiskAliveThread.h"
#include "MarkCardInstance.h"
#include "MoveCardManager.h"
#include "TQMarkCard.h"
#include "ToolFactory.h"


namespace {

// Each test starts with no plug-in event log, a plug-in folder holding only the test plug-in, and
// an axis setting that enables the motion card, so the window loads one module and uses the motion
// card.
class ShutdownTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Removing the old log lets PluginEvents() see only this test's load and free.
        QFile::remove(Env().Path("plugin-events.txt"));
        QDir(Env().Path("MarkTools")).removeRecursively();
        QDir().mkpath(Env().Path("MarkTools"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORBISK_TEST_PLUGIN_DIR "/libToolAlpha.so"),
                                Env().Path("MarkTools/libToolAlpha.so")));
        ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini", "[SYSTEM]\nEnableMove=1\n"));
    }
    void TearDown() override
    {
        // Emptying the plug-in folder after the fixture's teardown keeps the test plug-in from
        // loading in later tests.
        MainWindowFixture::TearDown();
        QDir(Env().Path("MarkTools")).removeRecursively();
        QDir().mkpath(Env().Path("MarkTools"));
    }

    // SkipEmptyParts drops the empty piece after the log's final newline, so two events give a
    // list of two.
    QStringList PluginEvents()
    {
        return QString::fromUtf8(Env().Dir().readFile("plugin-events.txt")).split('\n', Qt::SkipEmptyParts);
    }
};

TEST_F(ShutdownTest, CardsCloseBeforeTheWindowGoesAndPluginsAreUnloadedAfter)
{
    MainWindow* window = StartWindow();
    ASSERT_EQ(GetExternModules().size(), 1);
    ASSERT_TRUE(Sim().IsOnline());
    ASSERT_TRUE(MoveCardManager::m_bUsedMoveCard);

    // Each field starts at a value the checks reject, so a handler that never ran, or never set a
    // field, fails rather than passes.
    struct AtDestruction {
        bool seen = false;
        int online = -1;
        bool motionInUse = true;
        int modules = -1;
    } at;
    // The handler runs while the window is being destroyed. The expected values fix the order:
    // cards already closed (online 0, motion card off) but the plug-in still loaded (one module).
    QObject::connect(window, &QObject::destroyed, [&] {
        at.seen = true;
        at.online = Sim().IsOnline();
        at.motionInUse = MoveCardManager::m_bUsedMoveCard;
        at.modules = GetExternModules().size();
    });
    MainWindow::ClearMainWnd();

    ASSERT_TRUE(at.seen);
    EXPECT_EQ(at.online, 0);
    EXPECT_FALSE(at.motionInUse);
    EXPECT_EQ(at.modules, 1);
    EXPECT_EQ(MainWindow::Instance(), nullptr);
    EXPECT_TRUE(GetExternModules().isEmpty());
    // One load and one free: the plug-in is unloaded only after the window has gone.
    EXPECT_EQ(PluginEvents(), (QStringList{"ToolAlpha:Load", "ToolAlpha:Free"}));
}

TEST_F(ShutdownTest, WithoutAWindowOnlyTheCardsAndThePluginsAreTakenDown)
{
    TQMarkCard card;
    // Setting the instance with no window lets ClearMainWnd take down this card.
    MarkCardInstance::SetMarkCardInstance(&card);
    ASSERT_TRUE(card.OpenCard());
    MoveCardManager::m_bUsedMoveCard = true;
    LoadExternToolModules();
    ASSERT_EQ(GetExternModules().size(), 1);

    MainWindow::ClearMainWnd();
    EXPECT_EQ(Sim().IsOnline(), 0);
    EXPECT_FALSE(card.IsCardOpend());
    EXPECT_FALSE(MoveCardManager::m_bUsedMoveCard);
    EXPECT_TRUE(GetExternModules().isEmpty());
    EXPECT_EQ(MainWindow::Instance(), nullptr);
    // The instance is cleared because `card` is a local that ends with the test.
    MarkCardInstance::SetMarkCardInstance(nullptr);
}

TEST_F(ShutdownTest, TheDiskKeeperEndsPromptlyWhenAskedToStop)
{
    MainWindow* window = StartWindow();
    KeepDiskAliveThread keeper(window);
    keeper.start();
    // Let it reach its minute's wait, then stop it.
    ASSERT_FALSE(keeper.wait(100));
    keeper.EndThread();
    // EndThread must wake the wait: 1.5 s is far short of the minute it would otherwise sleep.
    EXPECT_TRUE(keeper.wait(1500));
    keeper.Join();
}

} // namespace
