// The application object: the operator's last activity, the run keys that
// always reach the main window, and the arrow keys of a red-light preview.

#include "../ui/mainwindow/MainWindowFixture.h"
#include "AppTestMain.h"

#include "AuthorityManager.h"
#include "QGlobalApplication.h"

#include <QDateTime>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Counts the key presses that reach an object, by key.
class KeyCounter : public QObject
{
public:
    explicit KeyCounter(QObject* watched) { watched->installEventFilter(this); }
    int Count(int key) const { return m_counts.value(key); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++m_counts[static_cast<QKeyEvent*>(event)->key()];
        return false;
    }

private:
    QMap<int, int> m_counts;
};

class ApplicationObjectTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // No card is needed to route keys.
        Env().SetKey("OTHER", "m_bSysMode", 1);
        window = StartWindow();
        TestApplication()->SetWidget(window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

        dialog = new QDialog(window);
        editor = new QLineEdit(dialog);
        (new QVBoxLayout(dialog))->addWidget(editor);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        editor->setFocus();
    }
    void TearDown() override
    {
        TestApplication()->SetWidget(nullptr);
        MainWindowFixture::TearDown();
    }

    // Sends a key press the way the platform delivers one, through the application object.
    static bool Press(QObject* receiver, int key, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        return TestApplication()->notify(receiver, &event);
    }

    // Waits until the clock has moved on from the last activity, so a new stamp differs.
    static void LetTimePass()
    {
        const qint64 stamp = TestApplication()->LastOperatorTime();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentMSecsSinceEpoch() > stamp + 2; }));
    }

    MainWindow* window = nullptr;
    QDialog* dialog = nullptr;
    QLineEdit* editor = nullptr;
};

TEST_F(ApplicationObjectTest, RunKeysInADialogReachTheMainWindowAndNotTheDialog)
{
    KeyCounter atEditor(editor);
    KeyCounter atDialog(dialog);
    KeyCounter atWindow(window);
    for (int key : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(Press(editor, key));
        EXPECT_EQ(atWindow.Count(key), 1);
        EXPECT_EQ(atEditor.Count(key), 0);
        EXPECT_EQ(atDialog.Count(key), 0);
    }
    // Other keys go where they were sent.
    Press(editor, Qt::Key_A);
    EXPECT_EQ(atEditor.Count(Qt::Key_A), 1);
    EXPECT_EQ(atWindow.Count(Qt::Key_A), 0);
}

TEST_F(ApplicationObjectTest, ARunKeySentToTheMainWindowArrivesOnce)
{
    KeyCounter atWindow(window);
    QTest::keyClick(window, Qt::Key_F6);
    EXPECT_EQ(atWindow.Count(Qt::Key_F6), 1);
}

TEST_F(ApplicationObjectTest, ArrowKeysDriveARedLightPreviewInsteadOfTheirTarget)
{
    KeyCounter atEditor(editor);
    KeyCounter atWindow(window);
    const int arrows[] = {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down};

    window->SetRedVie(true);
    for (int key : arrows) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(Press(editor, key));
        EXPECT_TRUE(Press(editor, key, true));
        EXPECT_EQ(atEditor.Count(key), 0);
        EXPECT_EQ(atWindow.Count(key), 0);
    }

    window->SetRedVie(false);
    for (int key : arrows) {
        SCOPED_TRACE(key);
        Press(editor, key);
        EXPECT_EQ(atEditor.Count(key), 1);
    }
}

TEST_F(ApplicationObjectTest, OnlyButtonAndKeyPressesCountAsOperatorActivity)
{
    QGlobalApplication* app = TestApplication();
    const QPoint at(5, 5);
    struct Case {
        const char* name;
        std::function<void()> send;
        bool activity;
    };
    const Case cases[] = {
        {"key release", [&] { QTest::keyRelease(editor, Qt::Key_A); }, false},
        {"mouse move", [&] { QTest::mouseMove(editor, at); }, false},
        {"mouse release",
         [&] {
             QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
             app->notify(editor, &release);
         },
         false},
        {"wheel turn",
         [&] {
             QWheelEvent wheel(at, editor->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             app->notify(editor, &wheel);
         },
         false},
        {"key press", [&] { Press(editor, Qt::Key_A); }, true},
        {"mouse press", [&] { QTest::mousePress(editor, Qt::LeftButton, Qt::NoModifier, at); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LetTimePass();
        const qint64 before = app->LastOperatorTime();
        c.send();
        if (c.activity) {
            EXPECT_GT(app->LastOperatorTime(), before);
            EXPECT_EQ(app->GetUnOperatorSecond(), 0);
        } else {
            EXPECT_EQ(app->LastOperatorTime(), before);
        }
    }
    QTest::mouseRelease(editor, Qt::LeftButton, Qt::NoModifier, at);
}

// The application object goes while the automatic log-out watch runs, as
// after an early failure of the start-up: the watch ends before the object
// is half gone, whether it has asked its first question yet or not. The
// object is this test program's own, so it goes in a child process.
TEST(ApplicationObjectEndDeathTest, TheLogOutWatchEndsBeforeTheApplicationObjectIsHalfGone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int askedMs : {0, 100}) {
        SCOPED_TRACE(askedMs);
        EXPECT_EXIT(
            {
                g_bAutoLoginOut = true;
                g_LoginOutSecond = 1000000;
                AuthorityManager::StartAutoLoginOut();
                if (askedMs > 0)
                    QThread::msleep(askedMs);
                // main() never returns here, so the object is not destroyed twice.
                TestApplication()->~QGlobalApplication();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(ApplicationObjectStartTest, IdleTimeCountsFromConstruction)
{
    const ApplicationConstruction built = ConstructionTimes();
    EXPECT_GE(built.stamp, built.before);
    EXPECT_LE(built.stamp, built.after);
}

} // namespace
