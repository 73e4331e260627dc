// How a mouse gesture on the canvas ends: only the release of the button
// that began it, and a gesture whose release went elsewhere (a box took the
// mouse) ends without effect, so the next click selects as usual.
#include "CanvasTestSupport.h"
#include "DialogRules.h"
#include "MarkToolLine.h"
#include "MarkToolRectangle.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A line L (index 0) and a rectangle R (index 1) away from it; a gesture
// starts with the selection it needs and runs from one window point to
// another.
struct Gesture {
    const char* what;
    bool lineSelected;
    std::function<QPoint(QRulerView&)> from;
    QPoint shift;
};

QRectF LineInWindow(QRulerView& view)
{
    return view.MirrorRect2WindRect(QRectF(0, 0, 10, 4));
}

const Gesture kGestures[] = {
    {"the move box", true, [](QRulerView& v) { return LineInWindow(v).center().toPoint(); }, {60, -30}},
    {"the bottom handle", true,
     [](QRulerView& v) {
         const QRectF w = LineInWindow(v);
         return QPoint(int(w.center().x()), int(w.bottom()) + 14);
     },
     {0, -12}},
    {"a rubber band", false, [](QRulerView& v) { return v.MirrorPos2WindPos(QPointF(-5, -5)).toPoint(); },
     {120, 90}},
};

class CanvasGesturesTest : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        DialogRules::Activate(*view);
    }

    void Lay(const Gesture& gesture)
    {
        Doc()->ReleaseData();
        Put(new MarkToolLine({QPointF(0, 0), QPointF(10, 4)}));
        Put(new MarkToolRectangle(20, 20, 10, 10));
        Doc()->SelectItems(gesture.lineSelected ? QVector<int>{0} : QVector<int>{});
        view->SetOperatorOnView(OperatorSelect);
        Move(QPoint(5, 5));
    }

    // Press and drag halfway; the rest of the gesture is the caller's.
    QPoint Begin(const Gesture& gesture)
    {
        const QPoint from = gesture.from(*view);
        Move(from);
        Press(from);
        Move(from + gesture.shift / 2, Qt::LeftButton);
        return from;
    }

    struct Outcome {
        QString section;
        QVector<int> selected;
        int undoCopies;
        OperatorOnView mode;
    };
    Outcome Now(const QSignalSpy& undo) const
    {
        return {ObjectSection(), Doc()->GetSelectedIndex(), int(undo.count()), view->GetOperatorOnView()};
    }

    QPoint InsideRectangle() const { return WindowPixel(QPointF(22, 22)); }
};

TEST_F(CanvasGesturesTest, ASecondButtonDuringAGestureLeavesItToTheLeftRelease)
{
    for (const Gesture& g : kGestures) {
        Lay(g);
        QSignalSpy plainUndo(view.get(), &QRulerView::RedoUnDo);
        QPoint from = Begin(g);
        Move(from + g.shift, Qt::LeftButton);
        Release(from + g.shift);
        const Outcome plain = Now(plainUndo);
        ASSERT_NE(plain.section, QString()) << g.what;

        for (Qt::MouseButton second : {Qt::RightButton, Qt::MiddleButton}) {
            SCOPED_TRACE(std::string(g.what) + (second == Qt::RightButton ? ", right" : ", middle"));
            Lay(g);
            QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
            from = Begin(g);
            const QPoint half = from + g.shift / 2;
            SendMouse(view.get(), QEvent::MouseButtonPress, half, second, Qt::LeftButton | second);
            Move(half, Qt::LeftButton | second);
            SendMouse(view.get(), QEvent::MouseButtonRelease, half, second, Qt::LeftButton);
            Move(from + g.shift, Qt::LeftButton);
            Release(from + g.shift);
            const Outcome after = Now(undo);
            EXPECT_EQ(after.section, plain.section);
            EXPECT_EQ(after.selected, plain.selected);
            EXPECT_EQ(after.undoCopies, plain.undoCopies);
            EXPECT_EQ(after.mode, OperatorSelect);
        }
    }
    EXPECT_TRUE(answers.AskedMenus().isEmpty());
}

TEST_F(CanvasGesturesTest, AGestureWhoseReleaseWentElsewhereEndsWithoutEffect)
{
    for (const Gesture& g : kGestures) {
        for (Lost way : EveryLostRelease()) {
            SCOPED_TRACE(std::string(g.what) + ", " + LostName(way));
            Lay(g);
            const QString before = ObjectSection();
            QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
            const QPoint from = Begin(g);
            Move(from + g.shift, Qt::LeftButton);
            if (way != Lost::Unseen) {
                LoseTheRelease(way, *view);
                // The canvas knows at once that its drag is over.
                EXPECT_EQ(view->GetOperatorOnView(), OperatorSelect);
                EXPECT_EQ(undo.count(), 0);
            }
            Click(InsideRectangle());
            const Outcome after = Now(undo);
            EXPECT_EQ(after.section, before);
            EXPECT_EQ(after.selected, QVector<int>{1});
            EXPECT_EQ(after.undoCopies, 1) << "the click's selection only";
            EXPECT_EQ(after.mode, OperatorSelect);
        }
    }
}

// A release that arrives after its gesture has ended applies nothing.
TEST_F(CanvasGesturesTest, ALateReleaseOfAnEndedGestureDoesNothing)
{
    const Gesture& move = kGestures[0];
    Lay(move);
    const QString before = ObjectSection();
    QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
    const QPoint from = Begin(move);
    ABoxTakesTheRelease();
    Release(from + move.shift);
    EXPECT_EQ(ObjectSection(), before);
    EXPECT_EQ(undo.count(), 0);
}

} // namespace
