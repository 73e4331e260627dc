// Arranging the selection through the canvas: notes and undo copies of each
// operation, mirrors, alignment, spacing, sizes, arrays and their bounds,
// exact copies, groups, splits and path variants, the current layer, and
// the sort clicks.
#include "CanvasTestSupport.h"
#include "ArrayObjects.h"
#include "DissimilationGen.h"
#include "CCDPosSet.h"
#include "MarkToolCombine.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "MarkToolPointArraySpiral.h"
#include "MarkToolPointSpiral.h"
#include "MarkToolRectangle.h"
#include "ShowDebugInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMimeData>
#include <QTextStream>
#include <climits>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The note written to the error log when group nesting is cut short; the deep-group test counts
// it.
const QString kNested = QString::fromUtf8("组合嵌套超过64层");

// Splits into two points at its corners.
class SplittingTool : public MarkToolRectangle
{
public:
    using MarkToolRectangle::MarkToolRectangle;
    SplittingTool(const SplittingTool& other) = default;
    // Cloning keeps the subclass, so any clone of the tool still splits.
    IMarkToolBase* CloneSub() override { return new SplittingTool(*this); }
    bool CanSplit() override { return true; }
    // For a tool at (0, 0, 2, 2), the parts are points at (0, 0) and (2, 2), appended after
    // whatever out already holds.
    bool Split(QVector<MarkTool*>& out) override
    {
        const QRectF r = BoundRect();
        out.append(new MarkTool(new MarkToolPoint(r.left(), r.top())));
        out.append(new MarkTool(new MarkToolPoint(r.right(), r.bottom())));
        return true;
    }
};

// Its path variant is a point at its centre.
class VaryingTool : public MarkToolRectangle
{
public:
    using MarkToolRectangle::MarkToolRectangle;
    VaryingTool(const VaryingTool& other) = default;
    IMarkToolBase* CloneSub() override { return new VaryingTool(*this); }
    bool CanDissimilation() override { return true; }
    // The variant is written through out: for (10, 10, 4, 4) it is a point at (12, 12).
    bool Dissimilation(IMarkToolBase** out, const DissimilationParam&) override
    {
        const QPointF c = BoundRect().center();
        *out = new MarkToolPoint(c.x(), c.y());
        return true;
    }
};

// The helpers read the document by index and drive the canvas through keys, clicks and queued
// answers to dialogs and boxes.
class CanvasArrangeTest : public CanvasFixture
{
protected:
    IMarkToolBase* Tool(int index) const { return (*Doc())[index]->GetTool(); }
    QRectF Rect(int index) const { return (*Doc())[index]->BoundRect(); }
    QVector<QPointF> LinePoints(int index) const
    {
        return dynamic_cast<MarkToolLine*>(Tool(index))->GetPoints();
    }
    QPointF PointAt(int index) const { return dynamic_cast<MarkToolPoint*>(Tool(index))->GetPos(); }
    // The first fill record's enable flag and the mark-edge flag.
    std::pair<bool, bool> FirstFillAndEdge(int index) const
    {
        bool markEdge = false;
        bool fillFirst = false;
        bool showSimple = false;
        const QVector<FillParam> fills = Tool(index)->GetFillParam(markEdge, fillFirst, showSimple);
        // An empty fill list counts as not enabled.
        return {!fills.isEmpty() && fills[0].m_bEnable, markEdge};
    }
    QString LastNote() const
    {
        const QStringList notes = LogNotes();
        return notes.isEmpty() ? QString() : notes.last();
    }
    static QString OperatorNote(const char* text)
    {
        // The prefix every operation note in the log carries.
        return QString::fromUtf8("[操作记录]  ") + QString::fromUtf8(text);
    }
    // The history's newest copy is the document as it stands.
    void Settle() { view->AddContainer(); }
    // Undo goes through the Ctrl+Z key path, as a user's would.
    void Undo() { Key(Qt::Key_Z, Qt::ControlModifier); }
    static void ExpectRect(const QRectF& actual, const QRectF& expected)
    {
        // A tolerance of 1e-9 allows for arithmetic in moved or scaled coordinates, such as the
        // thirds in even spacing.
        EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
        EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
        EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
        EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
    }
    // The array dialog answered with these rows and columns (the spacings as
    // offered), OK clicked; returns what the dialog ended with.
    void AnswerArray(int rows, int columns)
    {
        // The values are set on the spin boxes and OK is clicked, so the dialog's own checks
        // decide the result.
        answers.AnswerNextDialog([rows, columns](QDialog& d) {
            d.findChild<QSpinBox*>("spinBoxRowCnt")->setValue(rows);
            d.findChild<QSpinBox*>("spinBoxColCnt")->setValue(columns);
            QTest::mouseClick(d.findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
            return d.result();
        });
    }
    QPoint SortBox(int index) const
    {
        // The centre of the tool's sort number box in view coordinates, where the clicks are
        // aimed.
        return Doc()->GetSortRect((*Doc())[index], view.get()).center();
    }
    // Three squares far enough apart for their number boxes not to meet.
    void PutThreeSquares()
    {
        Put(new MarkToolRectangle(-30, -30, 5, 5));
        Put(new MarkToolRectangle(0, 0, 5, 5));
        Put(new MarkToolRectangle(25, 25, 5, 5));
        // The selection is cleared so that sort clicks start with nothing selected.
        Doc()->UnselectAll();
    }
    QVector<QRectF> Rects() const
    {
        QVector<QRectF> rects;
        for (int i = 0; i < Doc()->Size(); ++i)
            rects << Rect(i);
        return rects;
    }
};

TEST_F(CanvasArrangeTest, EveryOperationNotesItselfAndRecordsOneUndoCopyThatRestoresTheObjects)
{
    struct Case {
        const char* note;
        QVector<int> selected;
        std::function<void(QRulerView&)> operation;
        bool changes;
    };
    // 0..2 points, 3 a tool that splits, 4 a group of a point.
    const Case cases[] = {
        {"工具组合", {0, 1}, [](QRulerView& v) { v.Combine(); }, true},
        {"打散组合", {4}, [](QRulerView& v) { v.UnCombine(); }, true},
        {"打散组合", {0}, [](QRulerView& v) { v.UnCombine(); }, false},
        {"组合线阵", {0, 1, 2}, [](QRulerView& v) { v.CombineCurve(true); }, true},
        {"组合线阵", {0, 3}, [](QRulerView& v) { v.CombineCurve(true); }, false},
        {"拆分线阵", {3}, [](QRulerView& v) { v.UnCombineLine(); }, true},
        {"拆分线阵", {0, 3}, [](QRulerView& v) { v.UnCombineLine(); }, false},
        {"左对齐", {0, 1, 2}, [](QRulerView& v) { v.AlignLeft(); }, true},
        {"右对齐", {0, 1, 2}, [](QRulerView& v) { v.AlignRight(); }, true},
        {"上对齐", {0, 1, 2}, [](QRulerView& v) { v.AlignTop(); }, true},
        {"下对齐", {0, 1, 2}, [](QRulerView& v) { v.AlignBottom(); }, true},
        {"水平对齐", {0, 1, 2}, [](QRulerView& v) { v.AlignCenterH(); }, true},
        {"纵向对齐", {1, 0, 2}, [](QRulerView& v) { v.AlignCenterV(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        MakeView();
        Put(new MarkToolPoint(0, 0));
        Put(new MarkToolPoint(13, 7));
        Put(new MarkToolPoint(20, -5));
        Put(new SplittingTool(30, 30, 4, 4));
        Put(new MarkToolPoint(40, 0));
        // The fifth point is grouped alone first, which makes index 4 a group for the ungroup
        // case.
        Doc()->SelectItems({4});
        Doc()->Combine();
        Doc()->SelectItems(c.selected);
        // Settling before the capture gives the undo under test a copy of exactly this state to
        // return to.
        Settle();
        const QString before = ObjectSection();
        QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);

        c.operation(*view);

        // The note is written even when the operation changes nothing, as the unchanged cases
        // show.
        EXPECT_EQ(LastNote(), OperatorNote(c.note));
        // A refused operation records no undo copy: ungrouping a plain point, joining when a
        // splitting tool is selected, or splitting with a point in the selection.
        EXPECT_EQ(undo.count(), c.changes ? 1 : 0);
        EXPECT_EQ(ObjectSection() != before, c.changes);
        if (c.changes) {
            Undo();
            EXPECT_EQ(ObjectSection(), before);
        }
    }
}

TEST_F(CanvasArrangeTest, MirroringFlipsInPlaceOrPlacesCopiesWhereTheNameSaysOnScreen)
{
    // A line from (10, 20) to (14, 22): its rectangle is 4 x 2.
    struct Case {
        MirrorType type;
        bool invertX, invertY;
        QRectF copy;  // empty: mirrored in place
        QVector<QPointF> points;
    };
    // MirrorMapLeft puts the copy at x = 10 - 4 = 6, flush with the left edge. With X inverted,
    // screen left is the larger x, so the copy goes to 14 instead.
    const Case cases[] = {
        {MirrorUpDown, false, false, {}, {{10, 22}, {14, 20}}},
        {MirrorLeftRight, false, false, {}, {{14, 20}, {10, 22}}},
        {MirrorMapUp, false, false, {10, 18, 4, 2}, {{10, 20}, {14, 18}}},
        {MirrorMapDown, false, false, {10, 22, 4, 2}, {{10, 24}, {14, 22}}},
        {MirrorMapLeft, false, false, {6, 20, 4, 2}, {{10, 20}, {6, 22}}},
        {MirrorMapRight, false, false, {14, 20, 4, 2}, {{18, 20}, {14, 22}}},
        {MirrorMapUp, false, true, {10, 22, 4, 2}, {{10, 24}, {14, 22}}},
        {MirrorMapDown, false, true, {10, 18, 4, 2}, {{10, 20}, {14, 18}}},
        {MirrorMapLeft, true, false, {14, 20, 4, 2}, {{18, 20}, {14, 22}}},
        {MirrorMapRight, true, false, {6, 20, 4, 2}, {{10, 20}, {6, 22}}},
        {MirrorUpDown, true, true, {}, {{10, 22}, {14, 20}}},
        {MirrorLeftRight, true, true, {}, {{14, 20}, {10, 22}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " inverted " << c.invertX << c.invertY);
        MakeView(c.invertX, c.invertY);
        Put(new MarkToolLine({QPointF(10, 20), QPointF(14, 22)}));
        Put(new MarkToolPoint(50, 50));
        Doc()->SelectItems({0});
        Settle();
        const QString before = ObjectSection();
        QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
        double offered = -1;
        // The distance offered is captured before OK is clicked. It is the width 4 for left-right
        // types and the height 2 for up-down ones, so an untouched copy abuts the original.
        answers.AnswerNextDialog([&offered](QDialog& d) {
            offered = d.findChild<QDoubleSpinBox*>("doubleSpinBoxDistance")->value();
            QTest::mouseClick(d.findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
            return d.result();
        });

        view->MirrorSelectObj(c.type);

        // An empty copy rectangle marks the in-place cases.
        const bool inPlace = c.copy.isNull();
        const bool leftRight = c.type >= MirrorLeftRight;
        EXPECT_EQ(offered, leftRight ? 4 : 2);
        EXPECT_EQ(undo.count(), 1);
        ASSERT_EQ(Doc()->Size(), inPlace ? 2 : 3);
        if (inPlace) {
            EXPECT_EQ(LinePoints(0), c.points);
            continue;
        }
        EXPECT_EQ(LinePoints(0), QVector<QPointF>({{10, 20}, {14, 22}}));
        ExpectRect(Rect(2), c.copy);
        const QVector<QPointF> copied = LinePoints(2);
        ASSERT_EQ(copied.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(copied[i].x(), c.points[i].x(), 1e-9);
            EXPECT_NEAR(copied[i].y(), c.points[i].y(), 1e-9);
        }
        // The copy lands at index 2, after the point, and becomes the only selection.
        EXPECT_EQ(Doc()->GetSelectedIndex(), QVector<int>{2});
        Undo();
        EXPECT_EQ(ObjectSection(), before);
    }

    // Cancelled: nothing changes and no copy is recorded.
    MakeView();
    Put(new MarkToolLine({QPointF(10, 20), QPointF(14, 22)}));
    const QString before = ObjectSection();
    QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
    answers.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    view->MirrorSelectObj(MirrorMapLeft);
    EXPECT_EQ(ObjectSection(), before);
    EXPECT_EQ(undo.count(), 0);

    // In place the distance plays no part; nothing selected, nothing happens.
    QVector<MarkTool*> copies;
    Doc()->MirrorSelectObj(MirrorUpDown, 100, copies);
    EXPECT_TRUE(copies.isEmpty());
    // The line is still selected from when it was put, so the up-down mirror flips it about its
    // own rectangle, whatever distance is passed.
    EXPECT_EQ(LinePoints(0), QVector<QPointF>({{10, 22}, {14, 20}}));
    Doc()->UnselectAll();
    Doc()->MirrorSelectObj(MirrorMapLeft, 4, copies);
    EXPECT_TRUE(copies.isEmpty());
}

TEST_F(CanvasArrangeTest, AligningTakesTheLineOfTheBasePointFromTheBaseTool)
{
    // Base tool (0, 0, 10, 10); the other one (20, 30, 4, 2).
    struct Case {
        int basePoint;
        bool inverted;
        double x;  // after AlignLeft and AlignRight
        double y;  // after AlignTop and AlignBottom
    };
    // Base points run row by row. Columns 0, 1 and 2 line the 4 x 2 tool up with the base's left
    // edge, centre or right edge (x = 0, 5 - 2 = 3, 10 - 4 = 6). Rows 0, 1 and 2 line it up with
    // the top, centre or bottom (y = 0, 5 - 1 = 4, 10 - 2 = 8). Inverted axes swap the ends.
    const Case cases[] = {
        {0, false, 0, 0}, {1, false, 3, 0}, {2, false, 6, 0},
        {3, false, 0, 4}, {4, false, 3, 4}, {5, false, 6, 4},
        {6, false, 0, 8}, {7, false, 3, 8}, {8, false, 6, 8},
        {0, true, 6, 8},  {4, true, 3, 4},  {8, true, 0, 0},
    };
    using Align = void (QRulerView::*)();
    const Align alongX[] = {&QRulerView::AlignLeft, &QRulerView::AlignRight};
    const Align alongY[] = {&QRulerView::AlignTop, &QRulerView::AlignBottom};
    for (const Case& c : cases) {
        // AlignLeft and AlignRight give the same x, as do AlignTop and AlignBottom: the base point
        // alone picks the line.
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(testing::Message() << "base point " << c.basePoint << " inverted "
                                            << c.inverted << (i ? " right/bottom" : " left/top"));
            MakeView(c.inverted, c.inverted);
            view->SetBasePoint(BasePoint(c.basePoint));
            Put(new MarkToolRectangle(0, 0, 10, 10));
            Put(new MarkToolRectangle(20, 30, 4, 2));
            Doc()->SelectItems({0, 1});
            (view.get()->*alongX[i])();
            ExpectRect(Rect(1), QRectF(c.x, 30, 4, 2));
            (view.get()->*alongY[i])();
            ExpectRect(Rect(1), QRectF(c.x, c.y, 4, 2));
            // The base tool itself never moves.
            ExpectRect(Rect(0), QRectF(0, 0, 10, 10));
        }
    }

    // No base tool (a rubber band that caught nothing), or one deleted.
    MakeView();
    Put(new MarkToolRectangle(0, 0, 10, 10));
    Put(new MarkToolRectangle(20, 30, 4, 2));
    Doc()->SelectItems({0, 1});
    // -1 means no base tool, and 2 and 7 lie past the two objects. In each case every call leaves
    // the other tool where it was.
    for (int base : {-1, 2, 7}) {
        Doc()->SetBaseSelectedIndex(base);
        view->AlignLeft();
        view->AlignTop();
        view->AlignCenterH();
        view->SameSelectedSize();
        ExpectRect(Rect(1), QRectF(20, 30, 4, 2));
    }
}

TEST_F(CanvasArrangeTest, EvenSpacingMovesOnlyTheInnerToolsAndNeedsThree)
{
    struct Case {
        const char* name;
        int count;
        bool alongX;
        QVector<QRectF> after;
    };
    // Squares of 2 at centres x = 1, 3, 21, 11 (and y the same).
    const Case cases[] = {
        {"two in X", 2, true, {{0, 0, 2, 2}, {2, 2, 2, 2}}},
        {"three in X", 3, true, {{0, 0, 2, 2}, {10, 2, 2, 2}, {20, 20, 2, 2}}},
        {"four in X", 4, true, {{0, 0, 2, 2}, {6.666666666666667, 2, 2, 2}, {20, 20, 2, 2}, {13.333333333333334, 10, 2, 2}}},
        {"three in Y", 3, false, {{0, 0, 2, 2}, {2, 10, 2, 2}, {20, 20, 2, 2}}},
    };
    // With four tools in X, the outer centres are 1 and 21, so the inner ones go to 1 + 20/3 and 1
    // + 40/3 in order of x. The tool centred at 3 gets left edge 6.667, the one at 11 gets 13.333,
    // and y stays as it was. With two tools, nothing moves.
    const QPointF corners[] = {{0, 0}, {2, 2}, {20, 20}, {10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeView();
        QVector<int> all;
        for (int i = 0; i < c.count; ++i) {
            Put(new MarkToolRectangle(corners[i].x(), corners[i].y(), 2, 2));
            all << i;
        }
        Doc()->SelectItems(all);
        // In these cases AlignCenterV spaces along X and AlignCenterH along Y.
        if (c.alongX)
            view->AlignCenterV();
        else
            view->AlignCenterH();
        for (int i = 0; i < c.count; ++i) {
            SCOPED_TRACE(i);
            ExpectRect(Rect(i), c.after[i]);
        }
    }
}

TEST_F(CanvasArrangeTest, SameSizeScalesEachToolAboutItsCentreAndLeavesFlatOnesAlone)
{
    using Same = void (QRulerView::*)();
    struct Case {
        const char* name;
        Same same;
        QRectF base;
        QRectF after;        // of the rectangle (20, 20, 2, 4)
        QRectF vertical;     // of the line (40, 0)-(40, 6)
    };
    // Each tool scales about its own centre: (20, 20, 2, 4) has centre (21, 22), so a size of 8 x
    // 6 puts it at (17, 19). The zero-width line keeps its size, and a base of zero height leaves
    // even the width unchanged.
    const Case cases[] = {
        {"size", &QRulerView::SameSelectedSize, {0, 0, 8, 6}, {17, 19, 8, 6}, {40, 0, 0, 6}},
        {"width", &QRulerView::SameSelectedWidth, {0, 0, 8, 6}, {17, 20, 8, 4}, {40, 0, 0, 6}},
        {"height", &QRulerView::SameSelectedHeight, {0, 0, 8, 6}, {20, 19, 2, 6}, {40, 0, 0, 6}},
        {"width from a flat base", &QRulerView::SameSelectedWidth, {0, 0, 8, 0}, {20, 20, 2, 4}, {40, 0, 0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeView();
        if (c.base.height() > 0)
            Put(new MarkToolRectangle(c.base.x(), c.base.y(), c.base.width(), c.base.height()));
        else
            Put(new MarkToolLine({c.base.topLeft(), c.base.topRight()}));
        Put(new MarkToolRectangle(20, 20, 2, 4));
        Put(new MarkToolLine({QPointF(40, 0), QPointF(40, 6)}));
        Doc()->SelectItems({0, 1, 2});
        (view.get()->*c.same)();
        // The base tool keeps its own rectangle.
        ExpectRect(Rect(0), c.base);
        ExpectRect(Rect(1), c.after);
        ExpectRect(Rect(2), c.vertical);
    }
}

TEST_F(CanvasArrangeTest, ScalingTurningFillingMovingToTheOriginAndTheWorkFlag)
{
    Put(new MarkToolRectangle(1, 2, 3, 4));
    Put(new MarkToolRectangle(10, 10, 2, 2));
    Doc()->SelectItems({0});
    QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);

    // Scaling 2 x 2 about the origin turns (1, 2, 3, 4) into (2, 4, 6, 8), and the unselected tool
    // stays put.
    view->ScaleSelectedObj(2, 2, 0, 0);
    ExpectRect(Rect(0), QRectF(2, 4, 6, 8));
    ExpectRect(Rect(1), QRectF(10, 10, 2, 2));

    struct Case {
        BasePoint basePoint;
        QRectF after;
    };
    // With the centre as base point, the 6 x 8 rectangle is centred on the origin at (-3, -4).
    // With the top left as base point, that corner goes to the origin.
    for (const Case& c : {Case{BasePointCenter, {-3, -4, 6, 8}}, Case{BasePointTopLeft, {0, 0, 6, 8}}}) {
        view->SetBasePoint(c.basePoint);
        view->MoveSelected2Center();
        ExpectRect(Rect(0), c.after);
    }

    // Only the selected tool is turned.
    view->ChangeSelectedObjAngle(90);
    EXPECT_EQ(Tool(0)->GetToolAngle(), 90);
    EXPECT_EQ(Tool(1)->GetToolAngle(), 0);

    QVector<FillParam> fills(3);
    fills[0].m_bEnable = true;
    fills[0].m_dbDistance = 1;
    // Of the three fill records only the first is enabled. The unselected tool keeps its fill off
    // and its edge flag on.
    view->FillSelectedObj(fills, false, true, false);
    EXPECT_EQ(FirstFillAndEdge(0), std::make_pair(true, false));
    EXPECT_EQ(FirstFillAndEdge(1), std::make_pair(false, true));
    // Five undo copies so far: the scale, the two moves, the turn and the fill.
    EXPECT_EQ(undo.count(), 5);

    Doc()->SelectItems({0, 1});
    EXPECT_EQ(view->GetSelectObjWorkType(), 1);
    // Work type 2 is refused, so the flag stays 1 and nothing is recorded.
    view->SetSelectObjWorkType(2);
    EXPECT_EQ(view->GetSelectObjWorkType(), 1);
    EXPECT_EQ(undo.count(), 5);
    view->SetSelectObjWorkType(0);
    EXPECT_EQ(view->GetSelectObjWorkType(), 0);
    Doc()->SelectItems({1});
    view->SetSelectObjWorkType(1);
    Doc()->SelectItems({0, 1});
    // -1 reports a mixed selection, and an empty one too.
    EXPECT_EQ(view->GetSelectObjWorkType(), -1);
    Doc()->UnselectAll();
    EXPECT_EQ(view->GetSelectObjWorkType(), -1);
    view->MoveSelected2Center();
    // The two accepted flag changes make six and seven undo copies. Moving with nothing selected
    // records none.
    EXPECT_EQ(undo.count(), 7);

    // Index 1 exists and is on layer 0. Indices 2 and -1 are out of range and give -1.
    EXPECT_EQ(view->GetToolLayer(1), 0);
    EXPECT_EQ(view->GetToolLayer(2), -1);
    EXPECT_EQ(view->GetToolLayer(-1), -1);
}

TEST_F(CanvasArrangeTest, RectangularArraysCopyTheSelectionRowByRow)
{
    struct Case {
        int rows, columns;
        QVector<QPointF> corners;  // of the copies, in document order
    };
    // The dialog offers the selection's size as spacings: 3 x 2.
    const Case cases[] = {
        {1, 1, {}},
        {2, 3, {{4, 1}, {7, 1}, {1, 3}, {4, 3}, {7, 3}}},
        {0, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns);
        MakeView();
        Put(new MarkToolRectangle(1, 1, 3, 2));
        QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
        // With spacings 3 and 2 offered, a 2 x 3 array keeps the original in the first cell, and
        // the copies follow row by row: (4, 1), (7, 1), then (1, 3), (4, 3), (7, 3). One cell, or
        // zero rows, gives no copies but still counts as success.
        AnswerArray(c.rows, c.columns);
        QVector<MarkTool*> copies;
        EXPECT_TRUE(Doc()->ArraySelectObj(copies));
        ASSERT_EQ(copies.size(), c.corners.size());
        for (int i = 0; i < copies.size(); ++i)
            ExpectRect(copies[i]->BoundRect(), QRectF(c.corners[i], QSizeF(3, 2)));
        // The document call hands the copies back to the caller, which deletes them.
        qDeleteAll(copies);
    }

    // Through the canvas the copies join the document and the list.
    MakeView();
    Put(new MarkToolRectangle(1, 1, 3, 2));
    view->UpdateListView();
    QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
    AnswerArray(1, 3);
    view->ArraySelectObj();
    EXPECT_EQ(Doc()->Size(), 3);
    EXPECT_EQ(view->GetObjListView()->GetItems().size(), 3);
    // The last copy is left selected.
    EXPECT_EQ(Doc()->GetSelectedIndex(), QVector<int>{2});
    EXPECT_EQ(undo.count(), 1);
    // A rejected dialog adds nothing and records nothing.
    answers.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    view->ArraySelectObj();
    EXPECT_EQ(Doc()->Size(), 3);
    EXPECT_EQ(undo.count(), 1);
}

TEST_F(CanvasArrangeTest, ACircularArrayPlacesCopiesRoundTheCentreAndKeepsTheirAnglesUnlessAsked)
{
    for (bool rotate : {false, true}) {
        SCOPED_TRACE(rotate);
        MakeView();
        // The centre base point makes the anchor the rectangle's centre, (2, 1).
        view->SetBasePoint(BasePointCenter);
        Put(new MarkToolRectangle(0, 0, 4, 2));
        QSignalSpy debugLines(ShowDebugInfo::Instance(), &ShowDebugInfo::AddShowTextSignal);
        answers.AnswerNextDialog([rotate](QDialog& d) {
            d.findChild<QRadioButton*>("radioButtonCircle")->setChecked(true);
            d.findChild<QSpinBox*>("spinBoxArrays")->setValue(4);
            d.findChild<QDoubleSpinBox*>("doubleSpinBoxRadius")->setValue(10);
            d.findChild<QDoubleSpinBox*>("doubleSpinBoxStartAngle")->setValue(90);
            d.findChild<QDoubleSpinBox*>("doubleSpinBoxAngleIncrement")->setValue(90);
            d.findChild<QCheckBox*>("checkBox")->setChecked(rotate);
            QTest::mouseClick(d.findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
            return d.result();
        });
        view->ArraySelectObj();

        // The anchor (2, 1) lies on the circle at 90 degrees: the centre is (2, -9).
        ASSERT_FALSE(debugLines.isEmpty());
        EXPECT_EQ(debugLines.first().first().toString(), "CenterX:2,CenterY:-9");
        ASSERT_EQ(Doc()->Size(), 4);
        // Four in all, stepping 90 degrees from 90: the three copies at 180, 270 and 360 degrees
        // are centred on (-8, -9), (2, -19) and (12, -9).
        const QPointF centres[] = {{-8, -9}, {2, -19}, {12, -9}};
        for (int k = 1; k <= 3; ++k) {
            SCOPED_TRACE(k);
            const QRectF r = Rect(k);
            EXPECT_NEAR(r.center().x(), centres[k - 1].x(), 1e-6);
            EXPECT_NEAR(r.center().y(), centres[k - 1].y(), 1e-6);
            // With rotation asked for, the copies turned by 90 and 270 degrees stand 2 x 4, while
            // the one turned 180 stays 4 x 2. The recorded tool angle stays the original's either
            // way.
            const bool upright = rotate && k % 2 == 1;
            EXPECT_NEAR(r.width(), upright ? 2 : 4, 1e-6);
            EXPECT_NEAR(r.height(), upright ? 4 : 2, 1e-6);
            EXPECT_EQ(Tool(k)->GetToolAngle(), Tool(0)->GetToolAngle());
        }
    }
}

TEST_F(CanvasArrangeTest, ArraysStayWithinWhatADocumentCanHold)
{
    const QString title = QString::fromUtf8("提示");
    const QString text = QString::fromUtf8("阵列数目过大,请减少行数或列数");

    // 5,000 points a copy: 99 x 99 would come to 49 million.
    QVector<QPointF> many;
    for (int i = 0; i < 5000; ++i)
        many << QPointF(i * 0.001, (i % 2) * 0.001);
    Put(new MarkToolLine(many));
    // Allowed copies follow (MaxDocumentPoints - points) / points, as the point-array test spells
    // out: 3999 for 5,000 points.
    EXPECT_EQ(Doc()->AllowedCopiesOfSelection(), 3999);
    bool stayedOpen = false;
    answers.AnswerNextBox(QMessageBox::Ok);
    // A 99 x 99 array asks for 9,800 copies, which is past 3999. The box is shown, the dialog
    // stays open with its values, and the 2 x 2 that follows adds three copies.
    answers.AnswerNextDialog([&stayedOpen](QDialog& d) {
        auto* ok = d.findChild<QPushButton*>("pushButtonOK");
        d.findChild<QSpinBox*>("spinBoxRowCnt")->setValue(99);
        d.findChild<QSpinBox*>("spinBoxColCnt")->setValue(99);
        QTest::mouseClick(ok, Qt::LeftButton);
        stayedOpen = d.result() != QDialog::Accepted
            && d.findChild<QSpinBox*>("spinBoxRowCnt")->value() == 99;
        d.findChild<QSpinBox*>("spinBoxRowCnt")->setValue(2);
        d.findChild<QSpinBox*>("spinBoxColCnt")->setValue(2);
        QTest::mouseClick(ok, Qt::LeftButton);
        return d.result();
    });
    view->ArraySelectObj();
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_EQ(answers.AskedBoxes()[0].request.title, title);
    EXPECT_EQ(answers.AskedBoxes()[0].request.text, text);
    EXPECT_EQ(Doc()->Size(), 4);

    // A larger request that comes back accepted all the same adds nothing.
    Doc()->SelectItems({0});
    answers.AnswerNextDialog([](QDialog& d) {
        // Lifting the dialog's own limit lets it accept the request, but the document checks again
        // and refuses.
        static_cast<ArrayObjects&>(d).SetMaxCopies(INT_MAX);
        d.findChild<QSpinBox*>("spinBoxRowCnt")->setValue(99);
        d.findChild<QSpinBox*>("spinBoxColCnt")->setValue(99);
        QTest::mouseClick(d.findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
        return d.result();
    });
    QVector<MarkTool*> copies;
    EXPECT_FALSE(Doc()->ArraySelectObj(copies));
    EXPECT_TRUE(copies.isEmpty());

    // Eleven points: 99 x 99 passes the bound of objects, not of points.
    MakeView();
    for (int i = 0; i < 11; ++i)
        Put(new MarkToolPoint(i, 0));
    Doc()->SelectAll();
    // For eleven objects, 9089 copies bring the total to (9089 + 1) * 11 = 99,990 objects, so here
    // the limit comes from the object count.
    EXPECT_EQ(Doc()->AllowedCopiesOfSelection(), 9089);
    answers.AnswerNextBox(QMessageBox::Ok);
    answers.AnswerNextDialog([](QDialog& d) {
        d.findChild<QSpinBox*>("spinBoxRowCnt")->setValue(99);
        d.findChild<QSpinBox*>("spinBoxColCnt")->setValue(99);
        QTest::mouseClick(d.findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
        return d.result();
    });
    view->ArraySelectObj();
    EXPECT_EQ(Doc()->Size(), 11);
    // The second refusal raises a second box.
    EXPECT_EQ(answers.AskedBoxes().size(), 2);
}

// A point array keeps its dots beside its (empty) edges, a point spiral its
// path in its edges: each counts every point once.
TEST_F(CanvasArrangeTest, ArraysCountTheDotsOfPointArraysAndSpirals)
{
    const QVector<QVector<QPointF>> contour = {{{0, 0}, {100, 0}}};
    PointSprialArrayParam rows;
    rows.m_dbDistance = 0.0001;
    QVector<QPointF> dots;
    // A line of length 100 at spacing 0.0001 gives 100 / 0.0001 + 1 = 1,000,001 dots.
    ASSERT_TRUE(GenPointRows(contour, rows, dots));
    ASSERT_EQ(dots.size(), 1000001);
    PointSpiralParam turns;
    turns.m_dbRX = turns.m_dbRY = 10;
    turns.m_HelicalSpace = 0.001;
    turns.m_dbResolv = 100;
    QVector<QPointF> path;
    // The spiral's own path size is what it must be charged, whatever that comes to.
    ASSERT_TRUE(DissimilationGen::GenPointHelical(turns, path, QPointF()));
    const qint64 pathPoints = path.size();
    ASSERT_GT(pathPoints, 500000);

    const struct {
        const char* what;
        std::function<IMarkToolBase*()> make;
        qint64 points;
    } cases[] = {
        {"point array", [&] { return new MarkToolPointArraySpiral(contour, rows, dots); }, 1000001},
        {"point spiral", [&] { return new MarkToolPointSpiral(0, 0, turns, path); }, pathPoints},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeView();
        Put(c.make());
        // Each point is counted once, whether it is held beside the edges or in them.
        EXPECT_EQ(Doc()->AllowedCopiesOfSelection(),
                  (MarkShapeContainer::MaxDocumentPoints - c.points) / c.points);
    }
}

TEST_F(CanvasArrangeTest, CopiesUngroupedChildrenAndUndoKeepEveryFlagAndFill)
{
    LoadExactDocument();
    const int rectangle = 3;
    // The rectangle's saved lines, with its edge flag off, are the reference every copy must
    // match.
    const QStringList original = BaseLines(Tool(rectangle));
    ASSERT_FALSE(FirstFillAndEdge(rectangle).second);
    Doc()->SelectItems({rectangle});

    QVector<MarkTool*> copies;
    Doc()->MirrorSelectObj(MirrorMapLeft, 3, copies);
    // Both copies, the mirrored one and the clone, are checked against the original's lines.
    Doc()->CloneSelectObj(copies);
    ASSERT_EQ(copies.size(), 2);
    for (MarkTool* copy : copies)
        EXPECT_EQ(BaseLines(copy->GetTool()), original);
    qDeleteAll(copies);

    AnswerArray(1, 2);
    view->ArraySelectObj();
    // A 1 x 2 array adds one copy at the end, at index 5.
    ASSERT_EQ(Doc()->Size(), 6);
    EXPECT_EQ(BaseLines(Tool(5)), original);

    // Inside a group: grouped, arrayed, ungrouped.
    Doc()->SelectItems({0, rectangle});
    Settle();
    const QString beforeGrouping = ObjectSection();
    // Grouping object 0 and the rectangle leaves five objects. The array adds a copy of the group,
    // making six. Ungrouping the selected copy splits it into its two members, making seven, with
    // the rectangle's copy last.
    view->Combine();
    const QString grouped = ObjectSection();
    AnswerArray(1, 2);
    view->ArraySelectObj();
    ASSERT_EQ(Doc()->Size(), 6);
    view->UnCombine();
    ASSERT_EQ(Doc()->Size(), 7);
    EXPECT_EQ(BaseLines(Tool(6)), original);
    // Two undos take back the ungroup and the array; a third takes back the grouping.
    Undo();
    Undo();
    EXPECT_EQ(ObjectSection(), grouped);
    Undo();
    EXPECT_EQ(ObjectSection(), beforeGrouping);
}

TEST_F(CanvasArrangeTest, GateQueriesOnMixedSelections)
{
    // 0 splits, 1 a point, 2 and 3 groups.
    Put(new SplittingTool(0, 0, 2, 2));
    Put(new MarkToolPoint(5, 5));
    Put(new MarkToolPoint(6, 6));
    Put(new MarkToolPoint(7, 7));
    Doc()->SelectItems({2});
    Doc()->Combine();
    Doc()->SelectItems({3});
    Doc()->Combine();
    struct Case {
        QVector<int> selected;
        bool canSplit, canUnCombine, canJoin;
        int first;
    };
    // Splitting needs every selected tool to split. Ungrouping takes a single group, not two.
    // Joining is never offered for these selections. First is the first selected index, or -1 when
    // nothing is selected.
    const Case cases[] = {
        {{}, false, false, false, -1},
        {{0}, true, false, false, 0},
        {{0, 1}, false, false, false, 0},
        {{2}, false, true, false, 2},
        {{2, 3}, false, false, false, 2},
        {{1}, false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected.size() << " selected from " << c.first);
        Doc()->SelectItems(c.selected);
        EXPECT_EQ(view->CanSplit(), c.canSplit);
        EXPECT_EQ(view->CanUnCombine(), c.canUnCombine);
        EXPECT_EQ(view->CanCombineCurve(), c.canJoin);
        EXPECT_EQ(view->GetFirstSelectedToolIndex(), c.first);
    }
}

TEST_F(CanvasArrangeTest, SplittingReplacesEachToolByItsPartsInPlace)
{
    Put(new SplittingTool(0, 0, 2, 2));
    Put(new MarkToolPoint(5, 5));
    Put(new SplittingTool(10, 10, 1, 1));
    Doc()->SelectItems({0, 2});
    view->UnCombineLine();
    ASSERT_EQ(Doc()->Size(), 5);
    const QPointF expected[] = {{0, 0}, {2, 2}, {5, 5}, {10, 10}, {11, 11}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(PointAt(i), expected[i]) << i;
    // Each part stays where its source was, and the selection moves to all the parts: indices 0,
    // 1, 3 and 4.
    EXPECT_EQ(Doc()->GetSelectedIndex(), QVector<int>({0, 1, 3, 4}));
    EXPECT_EQ(view->GetObjListView()->GetItems().size(), 5);
}

TEST_F(CanvasArrangeTest, PathVariantsJoinTheEndAndReplaceTheirSourcesWhenAsked)
{
    for (bool removeSources : {false, true}) {
        SCOPED_TRACE(removeSources);
        MakeView();
        Put(new VaryingTool(0, 0, 2, 2));
        Put(new MarkToolPoint(5, 5));
        Put(new VaryingTool(10, 10, 4, 4));
        Put(new VaryingTool(20, 20, 2, 2));
        Doc()->SelectItems({0, 2});
        QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
        DissimilationParam param;
        param.m_bDeleteSource = removeSources;
        // The variants are appended after the objects that remain, in selection order, with one
        // undo copy for all of them.
        view->DissimilationSelectObj(&param);
        EXPECT_EQ(undo.count(), 1);
        const int kept = removeSources ? 2 : 4;
        ASSERT_EQ(Doc()->Size(), kept + 2);
        // These are the variants of tools 0 and 2: their centres, (1, 1) and (12, 12).
        EXPECT_EQ(PointAt(kept), QPointF(1, 1));
        EXPECT_EQ(PointAt(kept + 1), QPointF(12, 12));
        EXPECT_EQ(view->GetObjListView()->GetItems().size(), kept + 2);
        // With removal, the unselected point and the third varying tool move up to indices 0 and
        // 1.
        if (removeSources) {
            EXPECT_EQ(PointAt(0), QPointF(5, 5));
            ExpectRect(Rect(1), QRectF(20, 20, 2, 2));
        }
    }
}

TEST_F(CanvasArrangeTest, MakingALayerCurrentAsksWhetherTheSelectionMovesToIt)
{
    const QString question = QString::fromUtf8("是否将当前对象的层号切换");
    Put(new MarkToolPoint(0, 0));
    Put(new MarkToolPoint(1, 1));
    Doc()->SelectItems({0});
    struct Case {
        int layer;
        int answer;
        int layerAfter;
    };
    // Yes moves the selected point to the new layer. No keeps it on layer 3, though layer 5
    // becomes current. The unselected point stays on layer 0 either way.
    for (const Case& c : {Case{3, QMessageBox::Yes, 3}, Case{5, QMessageBox::No, 3}}) {
        answers.AnswerNextBox(c.answer);
        view->SetCurrentLayer(c.layer);
        EXPECT_EQ(view->GetCurrentLayer(), c.layer);
        EXPECT_EQ(Tool(0)->GetLayerNumber(), c.layerAfter);
        EXPECT_EQ(Tool(1)->GetLayerNumber(), 0);
        ASSERT_FALSE(answers.AskedBoxes().isEmpty());
        EXPECT_EQ(answers.AskedBoxes().last().request.text, question);
    }
    EXPECT_EQ(answers.AskedBoxes().size(), 2);
    // Setting the layer that is already current, and changing it with nothing selected, ask
    // nothing.
    view->SetCurrentLayer(5);
    Doc()->UnselectAll();
    view->SetCurrentLayer(6);
    EXPECT_EQ(view->GetCurrentLayer(), 6);
    EXPECT_EQ(answers.AskedBoxes().size(), 2);
}

TEST_F(CanvasArrangeTest, GroupsTooDeepAreLeftOutOfFilesAndTheClipboardWithANote)
{
    // Sixty-five groups, each holding the next, the innermost a point.
    const auto record = [](IMarkToolBase&& tool) {
        // Saves a tool's record as text.
        QString text;
        QTextStream stream(&text);
        tool.Save(stream);
        stream.flush();
        return text;
    };
    const QString group = record(MarkToolCombine());
    // This is everything before the group's closing tag. Sixty-five copies nest each group inside
    // the one before, the point sits innermost, and sixty-five closing tags follow.
    const QString head = group.left(group.lastIndexOf("TOOL_END"));
    QString body = head.repeated(65) + record(MarkToolPoint(1, 2)) + QString("TOOL_END\n").repeated(65);
    const QString section = "MarkShapeBeg\n" + body + "MarkShapeEnd\n";
    // Counts groups down through the first children until it reaches a non-group or an empty
    // group.
    const auto depth = [this] {
        int levels = 0;
        for (auto* g = dynamic_cast<MarkToolCombine*>(Tool(0)); g;
             g = g->GetChildren().isEmpty() ? nullptr
                                            : dynamic_cast<MarkToolCombine*>(g->GetChildren()[0]->GetTool()))
            ++levels;
        return levels;
    };

    EXPECT_TRUE(view->ReadDoc(section, "deep"));
    ASSERT_EQ(Doc()->Size(), 1);
    EXPECT_EQ(depth(), 64);
    // Reading keeps 64 levels and writes the note once.
    EXPECT_EQ(ErrorLog().count(kNested), 1);

    // The document is cleared so that the paste alone decides what it holds.
    Doc()->ReleaseData();
    auto* data = new QMimeData;
    data->setData(MarkShapeContainer::MimeType, section.toUtf8());
    QApplication::clipboard()->setMimeData(data);
    view->Paste();
    ASSERT_EQ(Doc()->Size(), 1);
    EXPECT_EQ(depth(), 64);
    // Pasting the same section cuts it to the same depth and writes the note a second time.
    EXPECT_EQ(ErrorLog().count(kNested), 2);
}

TEST_F(CanvasArrangeTest, SortClicksNumberToolsAndADoubleClickAppliesOrRestarts)
{
    PutThreeSquares();
    const QVector<QRectF> squares = Rects();
    view->UpdateListView();
    Settle();
    view->Sort();
    QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
    Click(SortBox(2));
    Click(SortBox(2));
    Click(SortBox(0));
    // The list holds each tool's number. Clicking 2, then 2 again, then 0 numbers tool 2 first and
    // tool 0 second, and the repeated click is ignored.
    EXPECT_EQ(Doc()->GetSortList(), QVector<int>({1, 2, 0}));
    Click(SortBox(1));  // the last one keeps the last place
    EXPECT_EQ(Doc()->GetSortList(), QVector<int>({1, 2, 0}));

    answers.AnswerNextBox(QMessageBox::Yes);
    // A double click away from every number box asks whether to apply, with No as the default.
    DoubleClick(QPoint(5, 5));
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_EQ(answers.AskedBoxes()[0].request.title, QString::fromUtf8("确认排序"));
    EXPECT_EQ(answers.AskedBoxes()[0].request.text, QString::fromUtf8("是否应用刚才排序"));
    EXPECT_EQ(answers.AskedBoxes()[0].request.defaultButton, QMessageBox::No);
    // Applying reorders the document by number, giving squares 2, 0, 1, with one undo copy, and
    // sort mode ends.
    EXPECT_EQ(Rects(), QVector<QRectF>({squares[2], squares[0], squares[1]}));
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(view->GetOperatorOnView(), OperatorSelect);
    EXPECT_EQ(view->GetObjListView()->GetItems().size(), 3);

    // Declined: the order stays and sort mode ends.
    view->Sort();
    Click(SortBox(1));
    answers.AnswerNextBox(QMessageBox::No);
    DoubleClick(QPoint(5, 5));
    EXPECT_EQ(Rects(), QVector<QRectF>({squares[2], squares[0], squares[1]}));
    EXPECT_EQ(view->GetOperatorOnView(), OperatorSelect);
    EXPECT_EQ(undo.count(), 1);

    // A double click on a number box numbers again from that tool.
    view->Sort();
    Click(SortBox(0));
    Click(SortBox(2));
    DoubleClick(SortBox(1));
    // With tools 0 and 2 numbered, double-clicking tool 1's box restarts with it as number 0,
    // stays in sort mode and asks nothing.
    EXPECT_EQ(Doc()->GetSortList(), QVector<int>({1, 0, 2}));
    EXPECT_EQ(view->GetOperatorOnView(), OperatorSort);
    EXPECT_EQ(answers.AskedBoxes().size(), 2);
}

TEST_F(CanvasArrangeTest, ToolsAddedOrRemovedInSortModeRestartTheNumbering)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        int size;
    };
    const Case cases[] = {
        {"delete", [this] { Key(Qt::Key_Delete); }, 2},
        {"paste", [this] { Key(Qt::Key_C, Qt::ControlModifier); Key(Qt::Key_V, Qt::ControlModifier); }, 4},
        {"undo", [this] { Undo(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeView();
        PutThreeSquares();
        view->UpdateListView();
        // The third square is deleted and a new one is put in its place, settling after each step,
        // so the document has history for the undo case.
        Doc()->SelectItems({2});
        Doc()->DeletSelectTool();
        Settle();
        Put(new MarkToolRectangle(25, 25, 5, 5));
        Settle();
        view->Sort();
        Doc()->SelectItems({1});
        // Tool 2 gets a number before the change.
        Click(SortBox(2));
        c.change();
        ASSERT_EQ(Doc()->Size(), c.size);
        // After the change, the first click gets number 0 again and the list has one entry per
        // object, so the numbering restarted.
        Click(SortBox(1));
        EXPECT_EQ(Doc()->GetSortList().size(), c.size);
        EXPECT_EQ(Doc()->GetSortList()[1], 0);
        answers.AnswerNextBox(QMessageBox::Yes);
        DoubleClick(QPoint(5, 5));
        ASSERT_EQ(Doc()->Size(), c.size);
        // Applying after the change leaves no empty slot in the document.
        for (int i = 0; i < c.size; ++i)
            EXPECT_NE((*Doc())[i], nullptr);
        EXPECT_EQ(view->GetOperatorOnView(), OperatorSelect);
    }
}

TEST_F(CanvasArrangeTest, F6GivesTheMousePositionToAVisiblePhotoPositionDialog)
{
    view->SetOperatorOnView(OperatorTeach);
    // In teach mode the mouse sits over the document point (12, -6).
    Move(WindowPixel(QPointF(12, -6)));
    CCDPosSet::InitCCDPosSet(nullptr);
    CCDPosSet::ShowCCDPosSet(nullptr);
    ASSERT_TRUE(CCDPosSet::IsVisible());
    // While the dialog is visible, F6 fills its position fields and adds no object.
    Key(Qt::Key_F6);
    EXPECT_EQ(Doc()->Size(), 0);
    auto* x = CCDPosSet::m_pCCDPosInstance->findChild<QDoubleSpinBox*>("doubleSpinBoxXPos");
    auto* y = CCDPosSet::m_pCCDPosInstance->findChild<QDoubleSpinBox*>("doubleSpinBoxYPos");
    EXPECT_DOUBLE_EQ(x->value(), 12);
    EXPECT_DOUBLE_EQ(y->value(), -6);
    CCDPosSet::HideCCDPos();
    // Once the dialog is hidden, F6 adds an object instead.
    Key(Qt::Key_F6);
    EXPECT_EQ(Doc()->Size(), 1);
}

}
