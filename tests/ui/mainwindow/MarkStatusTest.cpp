// The main window beside the run windows: the areas locked during a run, the
// run actions, the buffer time of the last run, the mirror point, the centring
// rule and the ready output of the run launchers.

#include "MainWindowFixture.h"

#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "MarkShapeContainer.h"
#include "QRulerView.h"
#include "RightPanel.h"

#include <QLayout>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

namespace {

// Fixture for the run-status checks: finds window areas by object name and writes the ready-output
// settings before a window starts.
class MarkStatusTest : public MainWindowFixture
{
protected:
    static QWidget* Area(const char* name)
    {
        QWidget* widget = MainWindow::Instance()->findChild<QWidget*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value; a missing name is reported with that name and null is returned.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Every area a run may lock, by object name; the right panel by type (the
    // form's place holder beneath it has its object name).
    static QMap<QString, QWidget*> LockableAreas()
    {
        // QMap keeps its keys sorted, so the areas are always walked in name order whatever order
        // the list below gives.
        QMap<QString, QWidget*> areas;
        for (const char* name : {"centralwidget", "toolBar_main", "menuBar", "toolBar", "frameObjList",
                                 "toolBarAuxiliary", "toolbar_AddMarkTool", "tabWidgetMian", "tabFile",
                                 "statusbar", "tabDoc"})
            areas.insert(QString::fromLatin1(name), Area(name));
        // The right panel has no usable object name of its own, so it is found by type and stored
        // under a readable key.
        areas.insert("right panel", MainWindow::Instance()->findChild<RightPanel*>());
        return areas;
    }

    // The areas switched off themselves (not through a parent).
    static QStringList Locked(const QMap<QString, QWidget*>& areas)
    {
        QStringList names;
        // Qt sets WA_ForceDisabled only on a widget switched off by its own setEnabled(false), not
        // on a child greyed out through its parent, so the result names exactly the areas a run
        // locked directly.
        for (auto it = areas.begin(); it != areas.end(); ++it)
            if (it.value()->testAttribute(Qt::WA_ForceDisabled))
                names << it.key();
        // Sorted by code unit so it can be compared with the cases' lists, which are written in
        // that order (for example "toolBar_main" before "toolbar_AddMarkTool", since 'B' sorts
        // before 'b').
        names.sort();
        return names;
    }

    // Writes ini/IOUsed.ini with the ready output switched on at the given bit, for example bit 6
    // gives "m_ReadyOut=6"; a failed write ends only this helper.
    void WriteReadyOutput(int bit)
    {
        ASSERT_TRUE(Env().Dir().writeFile("ini/IOUsed.ini",
                                          QStringLiteral("[OUTPUT]\nm_EnableReadyOut=1\nm_ReadyOut=%1\n").arg(bit).toUtf8()));
    }
};

TEST_F(MarkStatusTest, ARunLocksExactlyTheAreasOfEachForm)
{
    StartWindow();
    // A form of the lock call, the call itself taking the running flag, and the sorted names it
    // must lock.
    struct Case {
        const char* form;
        std::function<void(bool)> setMarkStatus;
        QStringList locked;
    };
    MainWindow* window = MainWindow::Instance();
    // The one-argument form locks the central widget; the two-argument forms lock the side areas,
    // and the flag picks the file page (false) or the whole tab widget (true).
    const Case cases[] = {
        {"window areas", [window](bool running) { window->SetMarkStatus(running); },
         {"centralwidget", "menuBar", "toolBar_main"}},
        {"documents page", [window](bool running) { window->SetMarkStatus(running, false); },
         {"frameObjList", "menuBar", "right panel", "tabFile", "toolBar", "toolBarAuxiliary", "toolBar_main",
          "toolbar_AddMarkTool"}},
        {"whole tabs", [window](bool running) { window->SetMarkStatus(running, true); },
         {"frameObjList", "menuBar", "right panel", "tabWidgetMian", "toolBar", "toolBarAuxiliary",
          "toolBar_main", "toolbar_AddMarkTool"}},
    };
    const QMap<QString, QWidget*> areas = LockableAreas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        // Every area is re-enabled first, so a lock left over from an earlier case cannot count
        // for this one.
        for (QWidget* area : areas)
            area->setEnabled(true);
        c.setMarkStatus(true);
        EXPECT_EQ(Locked(areas), c.locked);
        c.setMarkStatus(false);
        // On failure the message lists the areas that stayed locked after the run ended.
        EXPECT_TRUE(Locked(areas).isEmpty()) << Locked(areas).join(' ').toStdString();
    }
}

// One call switches both run actions together, off and back on.
TEST_F(MarkStatusTest, HostRunsSwitchBothRunActions)
{
    MainWindow* window = StartWindow();
    window->on_EnableMarkAction(false);
    EXPECT_FALSE(Action("actionMark")->isEnabled());
    EXPECT_FALSE(Action("actionMultiDocMark")->isEnabled());
    window->on_EnableMarkAction(true);
    EXPECT_TRUE(Action("actionMark")->isEnabled());
    EXPECT_TRUE(Action("actionMultiDocMark")->isEnabled());
}

TEST_F(MarkStatusTest, TheBufferTimeOfARunIsShownAfterTheMarkingThreadAsksForIt)
{
    StartWindow();
    IMarkCardBase* card = MarkCardInstance::Instance();
    ASSERT_TRUE(card->IsCardOpend());
    // The third status field holds the buffer time; before any run it shows the compact start
    // text.
    QLabel* field = StatusFields().at(2);
    ASSERT_EQ(field->text(), "BT:0.000ms");

    MarkASquare();
    const double ms = card->MarkBufferTime();
    EXPECT_GT(ms, 0.0);
    // After a run the text has spaces around the number and three decimals, for example 1.5 ms
    // shows as "BT: 1.500 ms".
    const QString expected = "BT: " + QString::number(ms, 'f', 3) + " ms";
    // The field is updated later, not within MarkASquare, so the test waits up to three seconds
    // for the text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == expected; }, 3000)) << field->text().toStdString();
}

TEST_F(MarkStatusTest, TheMirrorPointCallbackReachesTheWindowsListeners)
{
    MainWindow* window = StartWindow();
    // GetCurMirrorPt is static, yet the spy counts exactly one emission on the window right after
    // the call, so the point reaches the listeners before the call returns.
    QSignalSpy spy(window, &MainWindow::SetCurMirrorPos);
    MainWindow::GetCurMirrorPt(QPointF(1.5, -2.25));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toPointF(), QPointF(1.5, -2.25));
}

// The screen is 1280x974. Forced or partly outside, the window is centred with integer halves: x =
// (1280-400)/2 = 440, y = (974-301)/2 = 336, and a larger window gets (1280-1401)/2 = -60 and
// (974-1000)/2 = -13, so it overhangs every edge.
TEST(MarkWindowCentringTest, InsideStaysUnlessForcedOtherwiseCentredOnTheMainWindowsSize)
{
    const QRect screen(0, 0, 1280, 974);
    struct Case {
        const char* what;
        QRect markWindow;
        bool force;
        QRect placed;
    };
    const Case cases[] = {
        {"inside, not forced", QRect(100, 50, 400, 300), false, QRect(100, 50, 400, 300)},
        {"inside, forced", QRect(100, 50, 400, 300), true, QRect(440, 337, 400, 300)},
        {"partly outside", QRect(1000, 50, 400, 301), false, QRect(440, 336, 400, 301)},
        {"larger than the window", QRect(0, 0, 1401, 1000), false, QRect(-60, -13, 1401, 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MainWindow::CenteredMarkWindow(screen, c.markWindow, c.force), c.placed);
    }
}

TEST_F(MarkStatusTest, TheJobWindowRaisesAnEnabledReadyOutputAndTheRunBoxLowersIt)
{
    // Bit 6 is the ready output written into the settings for every case.
    const int readyBit = 6;
    struct Case {
        const char* what;
        std::function<void(MainWindow*)> act;
        uint64_t level;
    };
    // Start-up mode 2 and the multi-document action raise the output; the run box action lowers
    // it.
    const Case cases[] = {
        {"start-up mode 2", [](MainWindow* window) { window->StartUp(); }, 1},
        {"multi-document action", [](MainWindow*) { Action("actionMultiDocMark")->trigger(); }, 1},
        {"run box action", [](MainWindow*) { Action("actionMark")->trigger(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Card, settings and outputs are set up before StartWindow so the new window starts from
        // them; ClearMainWnd at the end lets the next case start a fresh window.
        FreshCard();
        WriteUiSettings("[System]\nStartUpMark=2\n");
        WriteReadyOutput(readyBit);
        MainWindow* window = StartWindow();
        // The output starts at the opposite level, 0 when it must rise and 64 (1 << 6) when it
        // must fall, so only the action can make the check pass.
        Sim().SetOutputs(c.level ? 0 : (1u << readyBit));
        c.act(window);
        // Shift and mask keep bit 6 alone, as 0 or 1.
        EXPECT_EQ((Sim().Outputs() >> readyBit) & 1u, c.level);
        MainWindow::ClearMainWnd();
    }
}

TEST_F(MarkStatusTest, DuringARunTheCanvasChangesNothingInTheDocumentAndWorksAgainAfter)
{
    // Every operator may edit.
    WriteUiSettings("[Authority]\nEnable=0\n");
    MainWindow* window = StartWindow();
    // Shown and exposed first so the key clicks reach a visible, focusable view.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QWidget* page = Area("tabFile");
    // A canvas of its own is put on the file page; the page becomes its parent and owns it.
    auto* view = new QRulerView(page);
    page->layout()->addWidget(view);
    view->AddMarkPoint(QPointF(1, 1));
    // Copying one point leaves the count at 1 and puts something on the clipboard for the Ctrl+V
    // below.
    view->CopySelectObj();
    auto count = [view] { return view->GetMarkTools()->Size(); };
    ASSERT_EQ(count(), 1);
    view->setFocus();
    double x0 = 0, y0 = 0, w = 0, h = 0, angle = 0;
    // The selection's position before the run is the reference for both halves of the test.
    ASSERT_TRUE(view->GetSelectObjPos(x0, y0, w, h, angle));

    // Each edit a canvas offers: arrow move, paste, undo and delete; OnKeyUpDonwEvent is called
    // directly after the arrow, as in the unlocked half.
    auto pressEditingKeys = [&] {
        QTest::keyClick(view, Qt::Key_Right);
        view->OnKeyUpDonwEvent(false, false);
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Delete);
    };
    window->SetMarkStatus(true);
    pressEditingKeys();
    double x = 0, y = 0;
    ASSERT_TRUE(view->GetSelectObjPos(x, y, w, h, angle));
    // During the run none of the edits landed: still one object at its old place.
    EXPECT_EQ(count(), 1);
    EXPECT_DOUBLE_EQ(x, x0);
    EXPECT_DOUBLE_EQ(y, y0);

    window->SetMarkStatus(false);
    // Unlocked, the same keys work: the arrow moves the point, paste makes 2, delete brings it
    // back to 1.
    QTest::keyClick(view, Qt::Key_Right);
    view->OnKeyUpDonwEvent(false, false);
    ASSERT_TRUE(view->GetSelectObjPos(x, y, w, h, angle));
    EXPECT_NE(x, x0);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(count(), 2);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(count(), 1);
}

} // namespace
