// The splash screen's animated loading text and the way the main window is shown.

#include "LanguageManager.h"
#include "ProgramDir.h"
#include "SplashThread.h"
#include "StartupSequence.h"
#include "TempProgramDir.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QSplashScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SplashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test points the program directory at a fresh temporary one, so splash.ini is read
        // from and written to there alone.
        ASSERT_TRUE(dir.isValid());
        ProgramDir::setPath(dir.path());
        LanguageManager::InitLanInstance();
    }
    // Clearing the path keeps later tests from reading a directory that is deleted with the
    // fixture.
    void TearDown() override { ProgramDir::setPath(QString()); }

    TempProgramDir dir;
};

TEST_F(SplashTest, TextColourComesFromTheColourFile)
{
    struct Case {
        const char* content;  // null: no file
        QColor colour;
    };
    // With no file the colour is black. A line that is not a number gives 0 for its channel, and a
    // missing line gives 0. The last line needs no newline.
    const Case cases[] = {
        {nullptr, QColor(0, 0, 0)},
        {"255\n0\n0\n", QColor(255, 0, 0)},
        {"red\n10\n20\n", QColor(0, 10, 20)},
        {"12\n", QColor(12, 0, 0)},
        {"0\n128\n255", QColor(0, 128, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "no file");
        // The file is removed first, so a file written for the case before never answers for a
        // case that has none.
        QFile::remove(dir.filePath("ini/splash.ini"));
        if (c.content) {
            ASSERT_TRUE(dir.writeFile("ini/splash.ini", c.content));
        }
        EXPECT_EQ(SplashThread::ReadSplashColour(dir.filePath("ini/splash.ini")), c.colour);
    }
}

TEST_F(SplashTest, LoadingTextRunsFromOneToSixDotsAndAgainAtLeast200MsApart)
{
    QPixmap picture(200, 100);
    picture.fill(Qt::white);
    QSplashScreen splash(picture);
    splash.show();
    QStringList messages;
    QList<qint64> times;
    QElapsedTimer clock;
    clock.start();
    // Arrival times are taken on the main thread as each message lands, so they include any time
    // spent in the queue.
    QObject::connect(&splash, &QSplashScreen::messageChanged, [&](const QString& message) {
        messages << message;
        times << clock.elapsed();
    });
    SplashThread thread(&splash);
    thread.start();
    const bool seen = QTest::qWaitFor([&] { return messages.size() >= 8; }, 5000);
    // The thread is stopped and joined before the assertion, so a timeout does not leave it
    // posting to a splash that is about to be destroyed.
    thread.SetStop();
    thread.Join();
    ASSERT_TRUE(seen);

    const QStringList expected{" Loading.", " Loading..", " Loading...", " Loading....",
                               " Loading.....", " Loading......", " Loading.", " Loading.."};
    EXPECT_EQ(messages.mid(0, 8), expected);
    // Each step is posted at least 200 ms after the one before; its arrival
    // may come late by however long the first one waited in the queue.
    const int firstArrivalLateness = 50;
    // For i = 3, the fourth message must arrive at least 3 * 200 - 50 = 550 ms after the first.
    for (int i = 1; i < 8; ++i)
        EXPECT_GE(times[i] - times[0], 200 * i - firstArrivalLateness) << i;
    EXPECT_EQ(splash.font().pixelSize(), 24);
}

TEST_F(SplashTest, AStopBeforeTheStartShowsNothing)
{
    QSplashScreen splash(QPixmap(10, 10));
    int messages = 0;
    QObject::connect(&splash, &QSplashScreen::messageChanged, [&] { ++messages; });
    SplashThread thread(&splash);
    thread.SetStop();
    thread.start();
    thread.Join();
    // Any message the thread had queued is delivered here, so a count of zero means none was
    // posted.
    QCoreApplication::processEvents();
    EXPECT_EQ(messages, 0);
}

TEST(ShowMainWindowTest, TheFramelessSwitchGivesAFramelessMaximisedWindow)
{
    // Frameless and maximised go together: both hold with the switch, and neither holds without
    // it.
    for (bool frameless : {true, false}) {
        SCOPED_TRACE(frameless);
        QMainWindow window;
        window.resize(640, 480);
        ShowMainWindow(&window, frameless);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(bool(window.windowFlags() & Qt::FramelessWindowHint), frameless);
        EXPECT_EQ(window.isMaximized(), frameless);
    }
}

} // namespace
