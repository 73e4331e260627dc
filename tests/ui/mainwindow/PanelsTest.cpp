// The columns beside the documents and the status view: their frames, sizes
// and layouts, the window's place for them, the output indicators and the
// status bar's permanent fields; and the window's worker threads.

#include "MainWindowFixture.h"

#include "AlarmCtrl.h"
#include "IMarkCardBase.h"
#include "LeftPanel.h"
#include "MarkCardInstance.h"
#include "RightPanel.h"
#include "StatuseView.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// Fails unless the layout has no spacing, no top or bottom margin, and sideMargin on the left and
// right; the object name is printed so a failure shows which layout broke.
void ExpectTightLayout(QLayout* layout, int sideMargin = 0)
{
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->spacing(), 0) << layout->objectName().toStdString();
    EXPECT_EQ(layout->contentsMargins(), QMargins(sideMargin, 0, sideMargin, 0)) << layout->objectName().toStdString();
}

// Compares by pixel content, converting both the shown pixmap and the resource to images.
bool SamePicture(const QLabel* label, const char* resource)
{
    return label->pixmap(Qt::ReturnByValue).toImage() == QPixmap(QString::fromLatin1(resource)).toImage();
}

// Resource pictures of a lit and an unlit indicator.
const char* const kOn = ":/Res/btncheckon2.png";
const char* const kOff = ":/Res/btncheckoff2.png";

class PanelsTest : public MainWindowFixture
{
protected:
    // Returns the first StatuseView anywhere under the main window, or null.
    static StatuseView* View() { return MainWindow::Instance()->findChild<StatuseView*>(); }

    // Waits until the card's output cache shows the output at the level.
    static bool OutputCached(int output, bool on)
    {
        // qWaitFor polls while processing events and gives up after 3000 ms with false, so a
        // change made through Sim() counts only once this wait succeeds.
        IMarkCardBase* card = MarkCardInstance::Instance();
        return QTest::qWaitFor([&] { return card->GetOutputBit(output) == on; }, 3000);
    }
};

// LeftPanel is fixed at 200 pixels wide and has three framed areas, stacked in its layout in the
// order of the table below.
TEST(LeftPanelTest, HoldsThreeFramesAndPutsEachWidgetIntoItsOwn)
{
    LeftPanel panel;
    EXPECT_EQ(panel.minimumWidth(), 200);
    EXPECT_EQ(panel.maximumWidth(), 200);
    ExpectTightLayout(panel.layout());
    // Each row names the frame, its getter and its adder as member pointers, so one loop body
    // checks all three areas alike.
    struct Area {
        const char* frame;
        QWidget* (LeftPanel::*container)() const;
        void (LeftPanel::*add)(QWidget*);
        int fixedHeight;  // 0: takes the rest
    };
    // The table order is also the panel layout order, because row i is compared with itemAt(i).
    const Area areas[] = {
        {"frameObjList", &LeftPanel::ObjList, &LeftPanel::AddListWidget, 0},
        {"frameStatus", &LeftPanel::StatusView, &LeftPanel::AddStatusWidged, 200},
        {"frameFileList", &LeftPanel::FileList, &LeftPanel::AddFileWidged, 220},
    };
    auto* panelLayout = qobject_cast<QBoxLayout*>(panel.layout());
    ASSERT_NE(panelLayout, nullptr);
    for (int i = 0; i < 3; ++i) {
        const Area& a = areas[i];
        SCOPED_TRACE(a.frame);
        auto* frame = qobject_cast<QFrame*>((panel.*a.container)());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->objectName(), a.frame);
        EXPECT_EQ(panelLayout->itemAt(i)->widget(), frame);
        EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel);
        EXPECT_EQ(frame->frameShadow(), QFrame::Raised);
        // A non-zero height must be both the minimum and the maximum; zero means the frame has no
        // upper limit and fills what the fixed frames leave.
        if (a.fixedHeight) {
            EXPECT_EQ(frame->minimumHeight(), a.fixedHeight);
            EXPECT_EQ(frame->maximumHeight(), a.fixedHeight);
        } else {
            EXPECT_EQ(frame->maximumHeight(), QWIDGETSIZE_MAX);
        }
        ExpectTightLayout(frame->layout());
        // Both widgets are added through the panel's adder, not the frame's layout; a count of
        // exactly 2 shows they went into this frame in call order and nothing else is there.
        auto* first = new QWidget(frame);
        auto* second = new QWidget(frame);
        (panel.*a.add)(first);
        (panel.*a.add)(second);
        ASSERT_EQ(frame->layout()->count(), 2);
        EXPECT_EQ(frame->layout()->itemAt(0)->widget(), first);
        EXPECT_EQ(frame->layout()->itemAt(1)->widget(), second);
    }
}

TEST(RightPanelTest, StacksItsWidgetsAndReportsEveryResize)
{
    RightPanel panel;
    // Unlike the left panel, the right panel keeps 9-pixel side margins.
    ExpectTightLayout(panel.layout(), 9);
    auto* top = new QWidget;
    auto* bottom = new QWidget;
    panel.AddWnd(top);
    panel.AddWnd(bottom);
    ASSERT_EQ(panel.layout()->count(), 2);
    EXPECT_EQ(panel.layout()->itemAt(0)->widget(), top);
    EXPECT_EQ(panel.layout()->itemAt(1)->widget(), bottom);

    QList<QSize> sizes;
    // The slot copies the size at once rather than keeping the event pointer.
    QObject::connect(&panel, &RightPanel::SizeChanged, [&](QResizeEvent* event) { sizes << event->size(); });
    // Sizing before show and again after exposure makes a real resize happen on a visible widget;
    // showing may emit SizeChanged too, so only the last recorded size is checked.
    panel.resize(240, 568);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.resize(250, 600);
    QCoreApplication::processEvents();
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_EQ(sizes.last(), QSize(250, 600));
}

TEST_F(PanelsTest, TheWindowPlacesTheColumnsAndTheStatusView)
{
    MainWindow* window = StartWindow();
    auto* right = window->findChild<RightPanel*>();
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->objectName(), "widgetRight");
    EXPECT_EQ(right->minimumWidth(), 245);
    EXPECT_EQ(right->maximumWidth(), 245);
    auto* grid = window->findChild<QGridLayout*>("gridLayout");
    ASSERT_NE(grid, nullptr);
    const int index = grid->indexOf(right);
    ASSERT_GE(index, 0);
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    // The right panel must fill exactly one cell: row 0, column 4.
    EXPECT_EQ(QList<int>({row, column, rows, columns}), QList<int>({0, 4, 1, 1}));

    auto* left = window->findChild<LeftPanel*>();
    ASSERT_NE(left, nullptr);
    // LeftPanel also owns a frame named frameObjList, so the search is limited to direct children
    // of the central widget to reach the form's frame and not the panel's.
    QWidget* formFrame = window->findChild<QWidget*>("centralwidget")->findChild<QWidget*>("frameObjList", Qt::FindDirectChildrenOnly);
    ASSERT_NE(formFrame, nullptr);
    EXPECT_EQ(left->parentWidget(), formFrame);
    EXPECT_GE(formFrame->layout()->indexOf(left), 0);
    // The status view must be the first widget in the left panel's status frame.
    EXPECT_EQ(View()->parentWidget(), left->StatusView());
    EXPECT_EQ(left->StatusView()->layout()->indexOf(View()), 0);
}

TEST_F(PanelsTest, TheOutputIndicatorsShowTheirCaptionAndTheCardsOutput)
{
    StartWindow();
    IOOutputSet* outputs = IOOutputSet::Instance();
    struct Case {
        const char* what;
        std::function<void(int, const QString&)> set;
        std::function<QLabel*()> indicator;
        const char* caption;
    };
    StatuseView* view = View();
    const Case cases[] = {
        {"red pointer", [=](int n, const QString& name) { view->SetRedLight(n, name); },
         [=] { return view->RedLabel(); }, "labelLaserRed"},
        {"protective gas", [=](int n, const QString& name) { view->SetProtectGas(n, name); },
         [=] { return view->GasLabel(); }, "labelExternSet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int output = 5;
        double delay = 0;
        // Output 5 is assigned to both functions before the view is told about it.
        outputs->SetRedLight(output, "red");
        outputs->SetProtectGas(output, delay, "gas");
        QLabel* indicator = c.indicator();
        QLabel* caption = view->findChild<QLabel*>(c.caption);

        // 1u << 5 sets only bit 5, so output 5 is high and every other output low.
        Sim().SetOutputs(1u << 5);
        ASSERT_TRUE(OutputCached(5, true));
        // Assigning a number while the cached output is high enables the indicator and shows the
        // lit picture.
        c.set(5, "Output five");
        EXPECT_EQ(caption->text(), "Output five");
        EXPECT_TRUE(indicator->isEnabled());
        EXPECT_TRUE(SamePicture(indicator, kOn));

        // Not assigned: the caption changes, the picture stays as it was.
        Sim().SetOutputs(0);
        ASSERT_TRUE(OutputCached(5, false));
        // -1 means not assigned: the indicator is disabled and its picture is not refreshed, so
        // kOn remains although output 5 is now low.
        c.set(-1, "None");
        EXPECT_EQ(caption->text(), "None");
        EXPECT_FALSE(indicator->isEnabled());
        EXPECT_TRUE(SamePicture(indicator, kOn));
        // Assigning 5 again refreshes the picture from the cache, which now says low, so it turns
        // to kOff.
        c.set(5, "Output five");
        EXPECT_TRUE(SamePicture(indicator, kOff));
    }
}

TEST_F(PanelsTest, AClickOnAWatchedIndicatorSwitchesTheCardsOutput)
{
    StartWindow();
    int output = 7;
    double delay = 0;
    IOOutputSet::Instance()->SetRedLight(output, "red");
    IOOutputSet::Instance()->SetProtectGas(output, delay, "gas");
    StatuseView* view = View();
    for (QLabel* indicator : {view->RedLabel(), view->GasLabel()}) {
        SCOPED_TRACE(indicator->objectName().toStdString());
        Sim().SetOutputs(0);
        ASSERT_TRUE(OutputCached(7, false));
        // The view is made the indicator's event filter so it sees the click; it is removed at the
        // end so the next indicator starts without it.
        indicator->installEventFilter(view);
        QTest::mouseClick(indicator, Qt::LeftButton);
        // The click writes the card output itself, so bit 7 of the simulated outputs is checked,
        // and the picture changes at once.
        EXPECT_EQ((Sim().Outputs() >> 7) & 1u, 1u);
        EXPECT_TRUE(SamePicture(indicator, kOn));
        // The cache must show output 7 high before the second click, which is expected to switch
        // it back to low.
        ASSERT_TRUE(OutputCached(7, true));
        QTest::mouseClick(indicator, Qt::LeftButton);
        EXPECT_EQ((Sim().Outputs() >> 7) & 1u, 0u);
        EXPECT_TRUE(SamePicture(indicator, kOff));
        indicator->removeEventFilter(view);
    }
}

TEST_F(PanelsTest, MoveButtonsWithoutADocumentDoNothing)
{
    StartWindow();
    for (QPushButton* button : View()->findChildren<QPushButton*>())
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
    // Checking that there are four buttons shows the loop really clicked four buttons that asked
    // nothing.
    EXPECT_EQ(View()->findChildren<QPushButton*>().size(), 4);
}

TEST_F(PanelsTest, ThePermanentStatusFieldsStandInTheirOrder)
{
    MainWindow* window = StartWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QList<QWidget*> fields;
    // Only labels and AlarmCtrl widgets count as fields; any other widget in the status bar is
    // dropped.
    for (QWidget* field : StatusFields<QWidget>())
        if (qobject_cast<QLabel*>(field) || qobject_cast<AlarmCtrl*>(field))
            fields << field;
    // The four left fields first.
    fields = fields.mid(4);
    ASSERT_EQ(fields.size(), 8);
    QStringList seen;
    for (QWidget* field : fields) {
        // An AlarmCtrl becomes "indicator " plus its label_2 caption, a label with a picture
        // becomes "lamp", and any other label keeps the text before its first ':', so "name:
        // value" becomes "name".
        if (auto* indicator = qobject_cast<AlarmCtrl*>(field))
            seen << "indicator " + indicator->findChild<QLabel*>("label_2")->text();
        else if (!static_cast<QLabel*>(field)->pixmap(Qt::ReturnByValue).isNull())
            seen << "lamp";
        else
            seen << static_cast<QLabel*>(field)->text().section(':', 0, 0);
    }
    EXPECT_EQ(seen, (QStringList{"lamp", "lamp", "lamp", QString::fromUtf8("indicator 激光器正常"),
                                 QString::fromUtf8("indicator 安全报警"), QString::fromUtf8("卡版本号"),
                                 QString::fromUtf8("软件版本号"), QString::fromUtf8("卡/振镜状态")}));
}

TEST_F(PanelsTest, OneInputThreadForAllShowsOneKeyThreadAndBothJoinedAtShutdown)
{
    MainWindow* window = StartWindow();
    // A thread joined by an earlier window may still be listed for a moment.
    EXPECT_TRUE(QTest::qWaitFor([] { return ThreadNames().count("KeyEventHandle") == 1; }));
    EXPECT_TRUE(QTest::qWaitFor([] { return ThreadNames().count("UpdateInput") == 0; }));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Hiding and showing again must not start a second input thread; the 100 ms wait gives a
    // second one time to appear before the recount.
    window->hide();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(QTest::qWaitFor([] { return ThreadNames().count("UpdateInput") == 1; }, 2000));
    QTest::qWait(100);
    EXPECT_EQ(ThreadNames().count("UpdateInput"), 1);
    EXPECT_EQ(ThreadNames().count("KeyEventHandle"), 1);

    // Clearing the window must end both threads; on timeout the message lists the threads still
    // running.
    MainWindow::ClearMainWnd();
    EXPECT_TRUE(QTest::qWaitFor([] {
        const QStringList names = ThreadNames();
        return !names.contains("UpdateInput") && !names.contains("KeyEventHandle");
    }, 2000)) << ThreadNames().join(' ').toStdString();
}

} // namespace
