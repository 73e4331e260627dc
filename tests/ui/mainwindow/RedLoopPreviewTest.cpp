// The red-light loop preview: the run box's looping preview of the selection
// runs while the small window is open, and its arrow buttons nudge the
// selection of the current document, which the card shows at once.

#include "CardStrokes.h"
#include "DocumentsFixture.h"

#include "Form_Marking.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "RedLoopPreview.h"
#include "SystemParam.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Rights are off for these tests, so the preview action and its buttons do not depend on a login.
class RedLoopPreviewTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        WriteUiSettings("[Authority]\nEnable=0\n");
    }
    void TearDown() override
    {
        // The nudge test changes the process-wide InvertY setting. Resetting it before the base
        // tear-down keeps later tests on the normal y axis.
        SystemParam::Instance()->SetInvertY(false);
        DocumentsFixture::TearDown();
    }

    // A document with one selected point at the origin.
    QRulerView* DocumentWithSelection()
    {
        New("a");
        QRulerView* view = MainWindow::Instance()->GetActiveView();
        view->AddMarkPoint(QPointF(0, 0));
        view->EmitSelectChanged();
        return view;
    }
    static QPointF Selection(QRulerView* view)
    {
        double x = 0, y = 0, w = 0, h = 0, angle = 0;
        // An EXPECT inside a helper records a failure but still returns, here with the zero point.
        EXPECT_TRUE(view->GetSelectObjPos(x, y, w, h, angle));
        return QPointF(x, y);
    }
    static QList<RedLoopPreview*> Previews() { return MainWindow::Instance()->findChildren<RedLoopPreview*>(); }
    template <class T>
    static T* BoxChild(const char* name)
    {
        return Form_Marking::Instance()->findChild<T*>(name);
    }
};

TEST_F(RedLoopPreviewTest, TheButtonsNudgeTheSelectionByTheKeyDistanceAsTheYAxisSays)
{
    struct Case {
        const char* button;
        bool invertY;
        int dx, dy;
    };
    // With InvertY off, left adds +d to x and right −d. With it on, every button moves the
    // opposite way to the off case, x included.
    const Case cases[] = {
        {"pushButtonUp", false, 0, -1},    {"pushButtonDown", false, 0, 1},
        {"pushButtonLeft", false, 1, 0},   {"pushButtonRight", false, -1, 0},
        {"pushButtonUp", true, 0, 1},      {"pushButtonDown", true, 0, -1},
        {"pushButtonLeft", true, -1, 0},   {"pushButtonRight", true, 1, 0},
    };
    MainWindow* window = StartWindow();
    QRulerView* view = DocumentWithSelection();
    // The preview is built but never shown, so its buttons work while no preview run starts, as
    // the last check expects.
    RedLoopPreview preview(window);
    const double d = QRulerView::GetKeyMoveDist();
    ASSERT_GT(d, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.invertY ? " inverted" : ""));
        SystemParam::Instance()->SetInvertY(c.invertY);
        // Each case is measured from where the previous case left the selection, so the cases
        // build on one another.
        const QPointF before = Selection(view);
        auto* button = preview.findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << "the arrow keys stay with the main window";
        button->click();
        const QPointF moved = Selection(view) - before;
        EXPECT_NEAR(moved.x(), c.dx * d, 1e-9);
        EXPECT_NEAR(moved.y(), c.dy * d, 1e-9);
    }
    EXPECT_FALSE(Form_Marking::Instance()->IsRunning()) << "a hidden window runs no preview";
}

TEST_F(RedLoopPreviewTest, WithoutASelectionOrADocumentAPressChangesNothing)
{
    MainWindow* window = StartWindow();
    RedLoopPreview preview(window);
    preview.findChild<QPushButton*>("pushButtonUp")->click();
    // Pressed with no document, the button must not create one.
    EXPECT_TRUE(window->GetDocs().isEmpty());

    QRulerView* view = DocumentWithSelection();
    // The comma operator saves first and keeps only DocBytes, so saved holds the file as written
    // before the presses. SaveDoc's own result is discarded.
    const QByteArray saved = (view->SaveDoc(), DocBytes("a"));
    view->GetMarkTools()->SelectItems({});
    ASSERT_EQ(view->GetSelectedToolCnt(), 0);
    const int undo = view->GetUndoIndex();
    for (const char* button : {"pushButtonUp", "pushButtonDown", "pushButtonLeft", "pushButtonRight"})
        preview.findChild<QPushButton*>(button)->click();
    // An unchanged undo index shows that the presses without a selection added no undo step.
    EXPECT_EQ(view->GetUndoIndex(), undo);
    ASSERT_TRUE(view->SaveDoc());
    EXPECT_EQ(DocBytes("a"), saved);
}

// At the card's own speed the looping preview writes its passes far ahead of
// the scanner, so the card holds many passes made before a press. The press
// shows on the scanner before the card has executed what it held then, in
// one undo step and by exactly the key distance.
TEST_F(RedLoopPreviewTest, APressShowsOnTheScannerBeforeThePassesTheCardHeld)
{
    Sim().SetPacing(1);
    MainWindow* window = StartWindow();
    New("a");
    QRulerView* view = window->GetActiveView();
    ASSERT_NE(view, nullptr);
    // One above the other: the jumps between them never cross the points moved in x.
    const QVector<QPointF> points = {{1, 1}, {1, 6}, {1, 11}};
    for (const QPointF& p : points)
        view->AddMarkPoint(p);
    view->SelectAllObj();
    auto where = [view] {
        QVector<QPointF> at;
        for (MarkTool* tool : view->GetMarkTools()->GetMarkTools())
            at.append(tool->BoundRect().center());
        return at;
    };
    ASSERT_EQ(where(), points);
    const double d = QRulerView::GetKeyMoveDist();
    RedLoopPreview preview(window);
    preview.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Sim().TaskRunning() != 0; }, 15000));
    const int task = Sim().CurrentTask();

    // The card runs the preview and holds more than one pass: the first
    // point comes twice among the words not executed yet.
    CardStrokes::PositionReader reader(Sim(), task);
    std::vector<uint32_t> visits;
    // visits grows across calls. Before the card has executed any word the count is 0; after that
    // it counts visits of the first point at or past the executed word.
    auto heldPasses = [&] {
        for (const CardStrokes::Stroke& s : reader.Next())
            if (std::fabs(s.x - points[0].x()) < 1e-3 && std::fabs(s.y - points[0].y()) < 1e-3)
                visits.push_back(s.word);
        const uint32_t executed = Sim().taskInfo(task).executed;
        return executed == 0 ? 0 : std::count_if(visits.begin(), visits.end(), [&](uint32_t w) { return w >= executed; });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return heldPasses() >= 2; }, 15000));
    const int undo = view->GetUndoIndex();
    // held is the number of words the task had at the press, and the moved point must be executed
    // before the card gets through all of them.
    const uint32_t held = Sim().taskInfo(task).words;
    // With InvertY off, left moves x by +d, which is what isMoved looks for.
    preview.findChild<QPushButton*>("pushButtonLeft")->click();

    // The first moved point on the card: its task and word.
    std::map<int, CardStrokes::PositionReader> readers;
    int movedTask = -1;
    uint32_t movedWord = 0;
    auto isMoved = [&](const CardStrokes::Stroke& s) {
        for (const QPointF& p : points)
            if (std::fabs(s.x - (p.x() + d)) < 1e-3 && std::fabs(s.y - p.y()) < 1e-3)
                return true;
        return false;
    };
    auto movedExecuted = [&] {
        // Tasks are searched from the preview's task on, and the search stops once a moved point
        // is found. try_emplace builds one reader per task and reuses it on later calls.
        for (int t = task; movedTask < 0 && t < Sim().TaskCount(); ++t) {
            for (const CardStrokes::Stroke& s : readers.try_emplace(t, Sim(), t).first->second.Next()) {
                if (isMoved(s)) {
                    movedTask = t;
                    movedWord = s.word;
                    break;
                }
            }
        }
        // Only executed > movedWord counts: the word carrying the moved point must already be
        // done, not just written.
        return movedTask >= 0 && Sim().taskInfo(movedTask).executed > movedWord;
    };
    // Words, not time, decide: whichever the card reaches first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return movedExecuted() || Sim().taskInfo(task).executed >= held; }, 60000));
    EXPECT_TRUE(movedExecuted()) << "the card executed all " << held
                                 << " words it had at the press before it showed the move";
    EXPECT_LT(Sim().taskInfo(task).executed, held);

    ASSERT_TRUE(QTest::qWaitFor([&] { return where() != points; }, 15000));
    preview.close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !Form_Marking::Instance()->IsRunning(); }, 15000));
    // The whole nudge of three points adds exactly one undo step.
    EXPECT_EQ(view->GetUndoIndex(), undo + 1);
    const QVector<QPointF> moved = where();
    for (int i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(moved[i].x() - points[i].x(), d, 1e-9) << i;
        EXPECT_NEAR(moved[i].y(), points[i].y(), 1e-9) << i;
    }
}

TEST_F(RedLoopPreviewTest, ShowingRunsTheBoxsLoopedSelectionPreviewAndClosingStopsIt)
{
    MainWindow* window = StartWindow();
    DocumentWithSelection();
    Form_Marking* box = Form_Marking::Instance();
    ASSERT_NE(box, nullptr);
    RedLoopPreview preview(window);
    EXPECT_TRUE(preview.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(preview.windowTitle(), QString::fromUtf8("红光循环预览"));

    preview.show();
    EXPECT_TRUE(box->IsRunning());
    EXPECT_TRUE(BoxChild<QRadioButton>("radioButtonRedPre")->isChecked());
    EXPECT_TRUE(BoxChild<QCheckBox>("checkBoxSelectMarking")->isChecked());
    EXPECT_TRUE(BoxChild<QCheckBox>("checkBoxLoopMark")->isChecked());
    // Showing the preview sets up the run box: red preview, selection only, looping and a spin box
    // value of 10.
    EXPECT_EQ(BoxChild<QSpinBox>("spinBox")->value(), 10);
    IMarkCardBase* card = MarkCardInstance::Instance();
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->IsRedLoopRun() && card->GetMarkType() == MarkType_RedLight; }, 5000));

    // Hidden by the program, it ends as its close ends it; shown again, the
    // preview runs again, once.
    preview.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box->IsRunning(); }, 5000));
    preview.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->IsRedLoopRun(); }, 5000));
    preview.show();
    // A show while already visible must not queue a second start on the box's thread.
    EXPECT_FALSE(box->Thread().HasPendingStart());

    preview.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box->IsRunning(); }, 5000));
    EXPECT_EQ(card->GetMarkStatus(), MarkStatus_Stop);
}

TEST_F(RedLoopPreviewTest, TheActionTwiceLeavesOneWindowAtTheBottomCentre)
{
    MainWindow* window = StartWindow();
    DocumentWithSelection();
    // The window builds its preview once, hidden, before any trigger.
    ASSERT_EQ(Previews().size(), 1) << "the window builds one, hidden";
    EXPECT_FALSE(Previews().front()->isVisible());
    ASSERT_TRUE(Action("actionRedLoopPreview")->isEnabled());
    Action("actionRedLoopPreview")->trigger();
    Action("actionRedLoopPreview")->trigger();
    ASSERT_EQ(Previews().size(), 1);
    RedLoopPreview* preview = Previews().front();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(preview->isModal());
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    // The window sits at the bottom centre of the primary screen. On a 1920 px wide screen, 960 −
    // 165/2 gives x 878 (integer division), and y is the screen height minus 88.
    EXPECT_EQ(preview->pos(), QPoint(desktop.width() / 2 - preview->width() / 2, desktop.height() - preview->height()));
    EXPECT_EQ(preview->size(), QSize(165, 88));
    EXPECT_TRUE(Form_Marking::Instance()->IsRunning());
    preview->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !Form_Marking::Instance()->IsRunning(); }, 5000));
    Q_UNUSED(window);
}

}
