// Selection on the document: hit tests with their pixel tolerance, clicks,
// rubber bands, the selection frame and its handles, on a canvas of known
// size with and without axis inversion.
#include "DocumentTestSupport.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"
#include "QRulerView.h"
#include "SystemParam.h"

#include <gtest/gtest.h>

namespace {

class SelectionTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        MakeView(false, false);
    }

    // Sets the global inversion flags, then builds a fresh 824 by 624 view so pixel conversions
    // are the same every run. The old view and its document are replaced.
    void MakeView(bool invertX, bool invertY)
    {
        SystemParam::Instance()->SetInvertX(invertX);
        SystemParam::Instance()->SetInvertY(invertY);
        view = std::make_unique<QRulerView>();
        view->resize(824, 624);
        view->ResetView();
        doc = view->GetMarkTools();
    }

    // The document takes ownership of the tool wrapped in a MarkTool, and the returned index is
    // the last one.
    int Add(IMarkToolBase* tool)
    {
        doc->AddMarkTool(new MarkTool(tool));
        return doc->Size() - 1;
    }

    // A document point shifted by whole window pixels.
    QPointF Nudged(QPointF at, double px, double py) const
    {
        // Maps to window pixels, adds the offset and maps back, so offsets are in pixels whatever
        // the zoom or inversion.
        return view->WindPos2MirrorPos(view->MirrorPos2WindPos(at) + QPointF(px, py));
    }

    std::unique_ptr<QRulerView> view;
    MarkShapeContainer* doc = nullptr;
};

TEST_F(SelectionTest, FlatAndPointBoundsAreHitWithinSixPixels)
{
    struct Case {
        const char* label;
        bool invertX, invertY;
        std::function<IMarkToolBase*()> make;
        QPointF at;
        double px, py;
        bool hit;
    };
    // Flat and point bounds are hit within 6 window pixels, so 5.99 hits and 6.01 misses. The
    // point's zone is square: 5.99 px on both axes, about 8.5 px diagonally, still hits. With an
    // axis inverted, reaching past an end in the window needs the opposite pixel sign.
    auto vertical = [] { return new MarkToolLine({QPointF(2, 0), QPointF(2, 50)}); };
    auto horizontal = [] { return new MarkToolLine({QPointF(0, -3), QPointF(50, -3)}); };
    auto point = [] { return new MarkToolPoint(4, -2); };
    auto rect = [] { return new MarkToolRectangle(0, 0, 10, 5); };
    QVector<Case> cases;
    for (bool invert : {false, true}) {
        cases += {
            {"vertical, middle", false, invert, vertical, QPointF(2, 25), 5.99, 0, true},
            {"vertical, near an end", false, invert, vertical, QPointF(2, 50), -5.99, 0, true},
            {"vertical, beyond an end", false, invert, vertical, QPointF(2, 50), 0, invert ? -5.99 : 5.99, true},
            {"vertical, too far beyond", false, invert, vertical, QPointF(2, 50), 0, invert ? -6.01 : 6.01, false},
            {"vertical, too far aside", false, invert, vertical, QPointF(2, 10), 6.01, 0, false},
            {"horizontal, middle", invert, false, horizontal, QPointF(25, -3), 0, 5.99, true},
            {"horizontal, beyond an end", invert, false, horizontal, QPointF(50, -3), invert ? -5.99 : 5.99, 0, true},
            {"horizontal, too far beyond", invert, false, horizontal, QPointF(50, -3), invert ? -6.01 : 6.01, 0, false},
            {"horizontal, too far aside", invert, false, horizontal, QPointF(10, -3), 0, -6.01, false},
            {"point, square corner", invert, invert, point, QPointF(4, -2), 5.99, -5.99, true},
            {"point, too far", invert, invert, point, QPointF(4, -2), 6.01, 0, false},
        };
    }
    // A rectangle with area gets no pixel tolerance: its corner (10, 5) hits, but 0.001 to the
    // right of its edge misses.
    cases += {
        {"rectangle edge", false, false, rect, QPointF(10, 5), 0, 0, true},
        {"rectangle, no tolerance", false, false, rect, QPointF(10.001, 2), 0, 0, false},
    };
    for (const Case& c : cases) {
        // Each case builds a new view, so its only tool is at index 0.
        MakeView(c.invertX, c.invertY);
        Add(c.make());
        EXPECT_EQ(doc->IsPtInMarkShape(Nudged(c.at, c.px, c.py), (*doc)[0], view.get()), c.hit)
            << c.label << (c.invertX || c.invertY ? " (inverted)" : "");
    }
}

TEST_F(SelectionTest, ClicksReplaceToggleOrKeepTheSelection)
{
    const int a = Add(new MarkToolRectangle(0, 0, 10, 10));
    const int b = Add(new MarkToolRectangle(20, 0, 10, 10));
    const int c = Add(new MarkToolRectangle(40, 0, 10, 10));
    const QPointF inA(5, 5), inB(25, 5), inC(45, 5), empty(100, 100);

    // With third argument 0 a click on empty space keeps the selection, and with 1 it clears it;
    // both return false.
    doc->SelectItems({a, b});
    EXPECT_FALSE(doc->selectMarkToolNearPoint(empty, view.get(), 0));
    EXPECT_EQ(doc->GetSelectedIndex(), (QVector<int>{a, b}));
    EXPECT_FALSE(doc->selectMarkToolNearPoint(empty, view.get(), 1));
    EXPECT_TRUE(doc->GetSelectedIndex().isEmpty());

    // Clicking the first selected tool selects it alone and needs no repaint.
    doc->SelectItems({a, c});
    EXPECT_FALSE(doc->selectMarkToolNearPoint(inA, view.get(), 1));
    EXPECT_EQ(doc->GetSelectedIndex(), QVector<int>{a});

    // A Ctrl-click cannot clear the only selected tool.
    EXPECT_FALSE(doc->selectMarkToolNearPoint(inA, view.get(), 0));
    EXPECT_EQ(doc->GetSelectedIndex(), QVector<int>{a});

    // Ctrl-click adds a tool and makes it the base; again removes it.
    EXPECT_TRUE(doc->selectMarkToolNearPoint(inC, view.get(), 0));
    EXPECT_EQ(doc->GetSelectedIndex(), (QVector<int>{a, c}));
    EXPECT_EQ(doc->GetBaseSelectedIndex(), c);
    EXPECT_TRUE(doc->selectMarkToolNearPoint(inC, view.get(), 0));
    EXPECT_EQ(doc->GetSelectedIndex(), QVector<int>{a});
    EXPECT_EQ(doc->GetBaseSelectedIndex(), c);

    // A plain click on one of several selected tools only moves the base.
    doc->SelectItems({a, b, c});
    EXPECT_TRUE(doc->selectMarkToolNearPoint(inB, view.get()));
    EXPECT_EQ(doc->GetSelectedIndex(), (QVector<int>{a, b, c}));
    EXPECT_EQ(doc->GetBaseSelectedIndex(), b);

    // Tools that do not work are never hit.
    (*doc)[c]->GetTool()->SetWork(false);
    EXPECT_FALSE(doc->selectMarkToolNearPoint(inC, view.get(), 1));
    EXPECT_TRUE(doc->GetSelectedIndex().isEmpty());
}

TEST_F(SelectionTest, TheRubberBandCatchesWholeShapesAndCentresOfFlatOnes)
{
    const int line = Add(new MarkToolLine({QPointF(0, 0), QPointF(20, 0)}));
    const int rect = Add(new MarkToolRectangle(0, 5, 10, 10));
    const int resting = Add(new MarkToolRectangle(1, 6, 2, 2));
    const int outside = Add(new MarkToolPoint(100, 100));
    // resting is selected and stops working before the bands. It stays selected through every band
    // and never becomes the base, while outside is dropped.
    doc->SelectItems({resting, outside});
    (*doc)[resting]->GetTool()->SetWork(false);

    // The band spans x 5 to 15 and y -1 to 9. It catches the flat line by its centre (10, 0)
    // although the line's ends lie outside, but not the rectangle, which is only partly inside.
    doc->selectMarkToolInRect(QRectF(5, -1, 10, 10));
    EXPECT_EQ(doc->GetSelectedIndex(), (QVector<int>{line, resting}));
    EXPECT_EQ(doc->GetBaseSelectedIndex(), line);

    // A band equal to the rectangle catches it, so edges count as inside; the line's centre at y 0
    // is now out.
    doc->selectMarkToolInRect(QRectF(0, 5, 10, 10));
    EXPECT_EQ(doc->GetSelectedIndex(), (QVector<int>{rect, resting}));
    EXPECT_EQ(doc->GetBaseSelectedIndex(), rect);

    doc->selectMarkToolInRect(QRectF(-50, -50, 1, 1));
    EXPECT_EQ(doc->GetSelectedIndex(), QVector<int>{resting});
    EXPECT_EQ(doc->GetBaseSelectedIndex(), -1);
}

TEST_F(SelectionTest, IndexSelectionAndSummaries)
{
    EXPECT_EQ(doc->GetSelectedToolWorkType(), -1);
    EXPECT_EQ(doc->GetAllToolBoundRect(), MarkShapeContainer::EmptyUnion());
    Add(new MarkToolRectangle(0, 0, 2, 2));
    Add(new MarkToolRectangle(5, -1, 2, 2));
    Add(new MarkToolPoint(-3, 4));
    (*doc)[2]->GetTool()->SetWork(false);

    doc->SelectItems({});
    EXPECT_EQ(doc->GetSelectedToolCnt(), 0);
    EXPECT_EQ(doc->GetBaseSelectedIndex(), -1);
    EXPECT_EQ(doc->GetSelectToolBoundRect(), MarkShapeContainer::EmptyUnion());
    EXPECT_EQ(doc->GetFirstSelectedIndex(), -1);

    // Indexes 7 and -1 are out of range and dropped, and the rest come out sorted as 0, 1, yet the
    // base is 7. The selected bounds join (0,0,2,2) and (5,-1,2,2) into (0,-1,7,3), and the full
    // bounds add the non-working point (-3, 4).
    doc->SelectItems({7, 1, -1, 0});
    EXPECT_EQ(doc->GetSelectedIndex(), (QVector<int>{0, 1}));
    EXPECT_EQ(doc->GetBaseSelectedIndex(), 7);
    EXPECT_EQ(doc->GetSelectToolBoundRect(), QRectF(0, -1, 7, 3));
    EXPECT_EQ(doc->GetAllToolBoundRect(), QRectF(-3, -1, 10, 5));
    // Work type is 1 when every selected tool works. SelectItem adds the non-working tool 2,
    // giving the mixed -1, and tool 2 alone gives 0.
    EXPECT_EQ(doc->GetSelectedToolWorkType(), 1);
    doc->SelectItem(2);
    EXPECT_EQ(doc->GetSelectedToolWorkType(), -1);
    doc->SelectItems({2});
    EXPECT_EQ(doc->GetSelectedToolWorkType(), 0);
    doc->SelectAll();
    EXPECT_EQ(doc->GetSelectedToolCnt(), 3);
    // Unselecting the out-of-range 9 changes nothing.
    doc->UnselectItem(0);
    doc->UnselectItem(9);
    EXPECT_EQ(doc->GetFirstSelectedIndex(), 1);
}

TEST_F(SelectionTest, TheCommonAngleOfTheSelection)
{
    QRectF rect(1, 2, 3, 4);
    double angle = 0;
    // With nothing selected the angle comes back as 360 and the rect is left as passed.
    doc->GetSelectObjPos(rect, angle);
    EXPECT_DOUBLE_EQ(angle, 360);
    EXPECT_EQ(rect, QRectF(1, 2, 3, 4));

    Add(new MarkToolRectangle(0, 0, 2, 2));
    Add(new MarkToolRectangle(4, 0, 2, 2));
    (*doc)[0]->GetTool()->SetToolAngle(30);
    (*doc)[1]->GetTool()->SetToolAngle(30);
    doc->SelectAll();
    doc->GetSelectObjPos(rect, angle);
    EXPECT_DOUBLE_EQ(angle, 30);
    EXPECT_EQ(rect, doc->GetSelectToolBoundRect());
    (*doc)[1]->GetTool()->SetToolAngle(-10);
    // One tool at -10 and the other at 30 give -360 instead of a common angle.
    doc->GetSelectObjPos(rect, angle);
    EXPECT_DOUBLE_EQ(angle, -360);
}

TEST_F(SelectionTest, TheFrameAndItsHandleBoxes)
{
    Add(new MarkToolRectangle(0, 0, 20, 10));
    (*doc)[0]->GetTool()->SetWork(false);
    // With its only tool not working the frame is null.
    EXPECT_TRUE(doc->GetSelectToolDrawRect(view.get()).isNull());
    (*doc)[0]->GetTool()->SetWork(true);

    const QRectF w = view->MirrorRect2WindRect(QRectF(0, 0, 20, 10));
    const QRect frame = doc->GetSelectToolDrawRect(view.get());
    // The frame is the shape's window rect grown by 20 px on the left and top and by 22 px on the
    // right and bottom.
    EXPECT_EQ(frame, QRect(int(w.x() - 20), int(w.y() - 20), int(w.width() + 42), int(w.height() + 42)));

    // Handle boxes are 10 px square, and the top-left one starts 16 px out, so l + 9 is inside and
    // l + 10 is not. The right and bottom boxes start 10 px past the shape, the side middles 19 px
    // out, and the move box is centred on the shape.
    const int l = int(w.x() - 16), t = int(w.y() - 16);
    const int r = int(w.x() + w.width() + 10), b = int(w.y() + w.height() + 10);
    const int cx = int(w.x() + w.width() / 2 - 5), cy = int(w.y() + w.height() / 2 - 5);
    const int ml = int(w.x() - 19), mt = int(w.y() - 19);
    struct Case {
        QPoint at;
        int code;
        Qt::CursorShape cursor;
    };
    // Code 1 is move, 2 to 9 are the handles going round from the left (3 top-left, 5 top-right, 7
    // bottom-right, 9 bottom-left), and 0 is elsewhere.
    const Case cases[] = {
        {{l, t}, 3, Qt::SizeFDiagCursor},      {{l + 9, t + 9}, 3, Qt::SizeFDiagCursor},
        {{l + 10, t}, 0, Qt::ArrowCursor},     {{r + 9, b + 9}, 7, Qt::SizeFDiagCursor},
        {{l, b}, 9, Qt::SizeBDiagCursor},      {{r, t}, 5, Qt::SizeBDiagCursor},
        {{ml, cy}, 2, Qt::SizeHorCursor},      {{r + 5, cy + 5}, 6, Qt::SizeHorCursor},
        {{cx, mt}, 4, Qt::SizeVerCursor},      {{cx + 9, b}, 8, Qt::SizeVerCursor},
        {{cx + 4, cy + 4}, 1, Qt::SizeAllCursor}, {{cx - 1, cy}, 0, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc->CursorStatus(c.at, view.get()), c.code) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(doc->OperatorCursor(c.at, view.get()).shape(), c.cursor);
    }
}

TEST_F(SelectionTest, HandleCornersFollowTheWindowUnderInversion)
{
    MakeView(false, true);
    Add(new MarkToolRectangle(0, 0, 20, 10));
    // With Y inverted the document's top edge (largest y) is the window's top.
    const QPointF windowTopLeft = view->MirrorPos2WindPos(QPointF(0, 10));
    const QPoint at(int(windowTopLeft.x() - 16), int(windowTopLeft.y() - 16));
    EXPECT_EQ(doc->CursorStatus(at, view.get()), MarkShapeContainer::CursorTopLeft);
}

} // namespace
