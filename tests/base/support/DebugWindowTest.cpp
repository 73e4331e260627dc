/*
 * Checks ShowDebugInfo, a single debug window owned by the GUI thread that lists text lines, and
 * ShowDebugIno, a static front that forwards status text to whichever sink is registered. Lines
 * and replacements sent from worker threads reach the window through events, so checks wait for
 * them with qWaitFor instead of reading at once. The fixture reuses the one window: it hides and
 * clears it before each test and processes pending events, so lines from earlier tests do not
 * arrive late.
 */
#include "ShowDebugInfo.h"
#include "ShowDebugIno.h"
#include "WorkerThreads.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Reads the lines straight from the window's listWidget, in display order.
QStringList Lines(ShowDebugInfo* window)
{
    QStringList lines;
    auto* list = window->findChild<QListWidget*>("listWidget");
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

class DebugWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = ShowDebugInfo::Instance();
        window->hide();
        window->ClearText();
        QCoreApplication::processEvents();
    }
    void TearDown() override { window->hide(); }
    ShowDebugInfo* window = nullptr;
};
}

TEST_F(DebugWindowTest, IsOneWindowLivingInTheGuiThreadWhoeverAsksFirst)
{
    ShowDebugInfo* fromWorker = nullptr;
    // Even when a worker asks first, Instance returns the same window, and that window lives in
    // the GUI thread.
    RunInWorker([&] { fromWorker = ShowDebugInfo::Instance(); });
    EXPECT_EQ(fromWorker, window);
    EXPECT_EQ(window->thread(), qApp->thread());
}

TEST_F(DebugWindowTest, LinesFromAWorkerArriveInOrderWhileHidden)
{
    const int kLines = 500;
    RunInWorker([&] {
        for (int i = 0; i < kLines; ++i)
            ShowDebugInfo::Instance()->AddShowText(QString::number(i), DebugInfoDebug);
    });
    // All 500 lines arriving as 0 to 499 shows that none were dropped or reordered while the
    // window was hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lines(window).size() == kLines; }, 10000));
    QStringList expected;
    for (int i = 0; i < kLines; ++i)
        expected << QString::number(i);
    EXPECT_EQ(Lines(window), expected);
    // Showing the window keeps the lines it collected while hidden.
    ShowDebugInfo::ShowWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Lines(window).size(), kLines);
}

TEST_F(DebugWindowTest, SetTextsReplacesAllLines)
{
    window->AddShowText("old", DebugInfoDebug);
    RunInWorker([&] {
        // The two vectors are parallel: each text takes the type at the same index.
        window->SetTexts({"a", "b", "c"}, {DebugInfoStatus, DebugInfoDebug, DebugInfoStatus});
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lines(window) == QStringList{"a", "b", "c"}; }, 10000));
}

TEST_F(DebugWindowTest, DoubleClickOnALineClearsTheList)
{
    window->AddShowText("one", DebugInfoDebug);
    window->AddShowText("two", DebugInfoDebug);
    ShowDebugInfo::ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lines(window).size() == 2; }, 10000));
    auto* list = window->findChild<QListWidget*>("listWidget");
    // Laying the items out first gives visualItemRect the real rectangle of the second line.
    list->doItemsLayout();
    const QRect itemRect = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemRect.center());
    // Double-clicking one line clears every line, not just that one.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, itemRect.center());
    EXPECT_TRUE(Lines(window).isEmpty());
}

namespace {
// Keeps what ShowDebugIno forwards and counts the clears, so the forwarding can be compared.
class RecordingSink : public ShowDebugIno
{
public:
    QStringList lines;
    int clears = 0;

protected:
    void ClearTextSub() override
    {
        ++clears;
        lines.clear();
    }
    void ShowTextsSub(QString text, DebugInfoType) override { lines << text; }
    // Replaces the whole list, unlike ShowTextsSub, which appends.
    void SetTextsSub(QVector<QString> texts, QVector<DebugInfoType>) override
    {
        lines = QStringList(texts.begin(), texts.end());
    }
};
}

TEST(StatusSink, LinesWithoutARegisteredSinkAreDropped)
{
    // With no sink, every static call does nothing and Instance stays null.
    ShowDebugIno::SetInstance(nullptr);
    ShowDebugIno::ShowText("x", DebugInfoStatus);
    ShowDebugIno::ShowText(QVector<QString>{"a"}, QVector<DebugInfoType>{DebugInfoStatus});
    ShowDebugIno::ClearText();
    EXPECT_EQ(ShowDebugIno::Instance(), nullptr);
}

TEST(StatusSink, ForwardsToTheRegisteredSink)
{
    RecordingSink sink;
    ShowDebugIno::SetInstance(&sink);
    ShowDebugIno::ShowText("first", DebugInfoStatus);
    ShowDebugIno::ShowText("second", DebugInfoDebug);
    EXPECT_EQ(sink.lines, (QStringList{"first", "second"}));
    ShowDebugIno::ShowText(QVector<QString>{"a", "b"}, QVector<DebugInfoType>{DebugInfoStatus, DebugInfoStatus});
    EXPECT_EQ(sink.lines, (QStringList{"a", "b"}));
    ShowDebugIno::ClearText();
    EXPECT_TRUE(sink.lines.isEmpty());
    EXPECT_EQ(sink.clears, 1);
    // The sink is unregistered before the local object goes out of scope, so later calls cannot
    // reach it.
    ShowDebugIno::SetInstance(nullptr);
}
