// Editing the canvas with synthetic mouse events: the drawing and teaching
// modes, plug-in objects, selection, the selection frame, double click, the
// edit entry and the selection report. Positions are compared with a
// tolerance: every click lands on a whole pixel (1/6 mm after a view reset).
#include "CanvasTestSupport.h"
#include "FakeMarkCard.h"
#include "MarkCardInstance.h"
#include "MarkToolCircle.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"
#include "ToolFactory.h"

#include <QDialog>
#include <QTextStream>
#include <cmath>
#include <gtest/gtest.h>

namespace {

const double kPixelMm = 1.0 / 6;

// Adds helpers to CanvasFixture: index-based access to the document's tools, creating and placing
// a Letterine tool, reading back its stored number, a dialog answer that sets a value, and
// comparisons with an absolute tolerance.
class CanvasModesTest : public CanvasFixture
{
protected:
    // Goes through the document's index-th entry to its tool. The index must be below
    // Doc()->Size(), so the tests assert the size before calling it.
    IMarkToolBase* Tool(int index) const { return (*Doc())[index]->GetTool(); }

    // A stand-in text tool with its 2 mm square round (x, y).
    IMarkToolBase* StandIn(double x, double y)
    {
        // The class is looked up by name at run time, so the tests call
        // InstallTextToolStandIn(dir) before StandIn.
        IMarkToolBase* tool = CreateToolInstanceClass("Letterine", "Letterine");
        EXPECT_TRUE(tool);
        // A pure translation matrix (no scale or shear) moves the square by (x, y), so StandIn(20,
        // 20) leaves it centred on (20, 20).
        tool->Transform(QMatrix(1, 0, 0, 1, x, y));
        return tool;
    }

    // The stand-in's own number: the last line of its record.
    static int StandInValue(IMarkToolBase* tool)
    {
        QString text;
        // Save writes the record into the string through this stream.
        QTextStream stream(&text);
        tool->Save(stream);
        // Save's text may still sit in the stream's buffer, so it is flushed before the string is
        // split.
        stream.flush();
        // SkipEmptyParts drops blank lines, including the empty piece after a trailing newline, so
        // the indexing below counts only lines with text.
        const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
        // The number is the next-to-last remaining line. A tool whose dialog was never accepted
        // reads 1 here, as the double-click and edit tests expect for untouched objects.
        return lines[lines.size() - 2].toInt();
    }

    // Meant as an AnswerNextDialog callback: it sets the dialog's dynamic "value" property and
    // then reports Accepted. Accept(dialog, 5) is what later makes StandInValue read 5.
    static QDialog::DialogCode Accept(QDialog& dialog, int value)
    {
        dialog.setProperty("value", value);
        return QDialog::Accepted;
    }

    // Checks each axis on its own against the tolerance, not the distance between the points, so
    // both x and y must lie within it.
    static void ExpectNear(QPointF actual, QPointF expected, double tolerance)
    {
        EXPECT_NEAR(actual.x(), expected.x(), tolerance);
        EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    }

    // Compares the top-left corner and the size field by field, so expected rectangles must be
    // written normalized. The backward rectangle drag still expects {-10, -5, 30, 15}.
    static void ExpectRect(QRectF actual, QRectF expected, double tolerance)
    {
        EXPECT_NEAR(actual.x(), expected.x(), tolerance);
        EXPECT_NEAR(actual.y(), expected.y(), tolerance);
        EXPECT_NEAR(actual.width(), expected.width(), tolerance);
        EXPECT_NEAR(actual.height(), expected.height(), tolerance);
    }
};

TEST_F(CanvasModesTest, ShapesAreDrawnByClicksAndDrags)
{
    // One drawing case: the mode, the press and release points, the class the new shape must have,
    // and its bounds. A null className means the gesture must add nothing.
    struct Case {
        OperatorOnView mode;
        QPointF from, to;   // document points of the press and the release
        const char* className;
        QRectF bounds;
    };
    // Each coordinate is a whole number of pixels at 6 pixels per mm (12.5 mm is 75 px), so 1e-6
    // is enough. Both rectangle drags give the same normalized bounds. A drag in circle mode gives
    // bounds equal to the drag box. A press and release at one point in rectangle or circle mode
    // adds no shape.
    const Case cases[] = {
        {OperatorPoint, {12.5, -7}, {12.5, -7}, "MarkToolPoint", {12.5, -7, 0, 0}},
        {OperatorRectangle, {-10, -5}, {20, 10}, "MarkToolRectangle", {-10, -5, 30, 15}},
        {OperatorRectangle, {20, 10}, {-10, -5}, "MarkToolRectangle", {-10, -5, 30, 15}},
        {OperatorCircle, {0, 0}, {20, 10}, "MarkToolCircle", {0, 0, 20, 10}},
        {OperatorRectangle, {3, 3}, {3, 3}, nullptr, {}},
        {OperatorCircle, {3, 3}, {3, 3}, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Empties the document, so each case starts at size 0 and its new shape is Tool(0).
        Doc()->ReleaseData();
        view->SetOperatorOnView(c.mode);
        // The spy is made inside the loop, so it counts only this case's undo signals.
        QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
        // Equal ends mean a press and release with no motion, the gesture point mode expects.
        if (c.from == c.to)
            Click(WindowPixel(c.from));
        else
            Drag(WindowPixel(c.from), WindowPixel(c.to));
        // Degenerate gestures must leave the document empty and send no undo signal.
        if (!c.className) {
            EXPECT_EQ(Doc()->Size(), 0);
            EXPECT_EQ(undo.count(), 0);
            continue;
        }
        ASSERT_EQ(Doc()->Size(), 1);
        EXPECT_EQ(Tool(0)->GetToolClassName(), c.className);
        ExpectRect(Tool(0)->BoundRect(), c.bounds, 1e-6);
        // The new shape is selected, one undo copy is recorded, and the drawing mode stays on for
        // the next shape.
        EXPECT_TRUE(Tool(0)->IsSelected());
        EXPECT_EQ(undo.count(), 1);
        EXPECT_EQ(view->GetOperatorOnView(), c.mode);
        // A circle drawn by dragging is a full ellipse: from 0 to 360 degrees.
        if (auto* circle = dynamic_cast<MarkToolCircle*>(Tool(0))) {
            EXPECT_DOUBLE_EQ(circle->GetStartAngle(), 0);
            EXPECT_DOUBLE_EQ(circle->GetEndAngle(), 360);
        }
    }
}

TEST_F(CanvasModesTest, ALineTakesClicksOrADragAndEndsAtARightClick)
{
    view->SetOperatorOnView(OperatorLine);
    const QPointF points[] = {{0, 0}, {10, 5}, {20, -5}};
    // Each left click adds one vertex. The right click at (30, 30) below only ends the line, so
    // exactly three points are expected.
    for (const QPointF& p : points)
        Click(WindowPixel(p));
    RightClick(WindowPixel(QPointF(30, 30)));
    ASSERT_EQ(Doc()->Size(), 1);
    auto* line = dynamic_cast<MarkToolLine*>(Tool(0));
    ASSERT_TRUE(line);
    ASSERT_EQ(line->GetPoints().size(), 3);
    for (int i = 0; i < 3; ++i)
        ExpectNear(line->GetPoints()[i], points[i], 1e-9);
    // After a line with enough points, the mode stays on line drawing.
    EXPECT_EQ(view->GetOperatorOnView(), OperatorLine);

    // A drag draws a free polyline through the mouse positions.
    Drag(WindowPixel(QPointF(-10, 10)), WindowPixel(QPointF(-20, 20)));
    RightClick(WindowPixel(QPointF(30, 30)));
    ASSERT_EQ(Doc()->Size(), 2);
    // Only a lower bound is checked, because the vertex count follows how many move events the
    // drag sends.
    EXPECT_GE(dynamic_cast<MarkToolLine*>(Tool(1))->GetPoints().size(), 4);

    // One point and a right click: nothing, and back to select mode.
    QSignalSpy ended(view.get(), &QRulerView::ChangeOperatorOnView);
    Click(WindowPixel(QPointF(5, 5)));
    RightClick(WindowPixel(QPointF(5, 5)));
    EXPECT_EQ(Doc()->Size(), 2);
    // One vertex is not enough for a line, so the right click discards it and returns to select
    // mode.
    EXPECT_EQ(view->GetOperatorOnView(), OperatorSelect);
    EXPECT_EQ(ended.count(), 1);

    // Any other drawing mode ends at a right click too.
    view->SetOperatorOnView(OperatorRectangle);
    RightClick(WindowPixel(QPointF(5, 5)));
    EXPECT_EQ(view->GetOperatorOnView(), OperatorSelect);
    EXPECT_EQ(ended.count(), 2);
}

// Taught is handed over by address, so the point it receives is kept in this global rather than in
// a lambda capture.
QPointF g_taught;
void Taught(QPointF point)
{
    g_taught = point;
}

TEST_F(CanvasModesTest, TeachingHandsClicksToTheCallbackAndF6AddsAPointAtTheMouse)
{
    view->SetOperatorOnView(OperatorTeach);
    Click(WindowPixel(QPointF(3, 4)));
    // Without a callback, a teaching click has nowhere to go and adds no object.
    EXPECT_EQ(Doc()->Size(), 0) << "no callback installed";
    view->SetCallBackMirrorPt(&Taught);
    Click(WindowPixel(QPointF(-7, 2.5)));
    // Exact equality holds because -7 and 2.5 mm are whole pixels (-42 and 15).
    EXPECT_EQ(g_taught, QPointF(-7, 2.5));

    // F6 adds a point at the last mouse position, so the mouse is moved there first. The Delete
    // key that follows must leave that point alone.
    Move(WindowPixel(QPointF(12, -6)));
    Key(Qt::Key_F6);
    Key(Qt::Key_Delete);   // other keys do nothing while teaching
    ASSERT_EQ(Doc()->Size(), 1);
    // The point sits exactly where the mouse was moved, at (12, -6) mm, which is 72 and -36
    // pixels.
    EXPECT_EQ(dynamic_cast<MarkToolPoint*>(Tool(0))->GetPos(), QPointF(12, -6));
}

TEST_F(CanvasModesTest, EveryModeShowsItsCursor)
{
    const struct {
        OperatorOnView mode;
        Qt::CursorShape shape;
    } cases[] = {{OperatorSelect, Qt::ArrowCursor},   {OperatorPoint, Qt::BitmapCursor},
                 {OperatorTeach, Qt::BitmapCursor},   {OperatorLine, Qt::BitmapCursor},
                 {OperatorTeachArc, Qt::BitmapCursor}, {OperatorText, Qt::CrossCursor},
                 {OperatorPlaceTool, Qt::CrossCursor}, {OperatorZoomRegion, Qt::ArrowCursor}};
    // The mode is streamed into each failure message, so a failure names the case.
    for (const auto& c : cases) {
        view->SetOperatorOnView(c.mode);
        EXPECT_EQ(view->cursor().shape(), c.shape) << c.mode;
    }
    // The point cursor's bitmap is kept to show that circle mode draws a different image, not only
    // that both use bitmaps.
    view->SetOperatorOnView(OperatorPoint);
    const QPixmap point = view->cursor().pixmap();
    view->SetOperatorOnView(OperatorCircle);
    // Circle mode's shape is not checked against the table. Only its hot spot and its image are.
    EXPECT_EQ(view->cursor().hotSpot(), QPoint(16, 16));
    EXPECT_NE(view->cursor().pixmap().toImage(), point.toImage());
}

TEST_F(CanvasModesTest, ReversingLinesTurnsTheSelectedLinesOnly)
{
    Put(new MarkToolLine({QPointF(0, 0), QPointF(10, 0)}));
    Put(new MarkToolLine({QPointF(0, 5), QPointF(10, 5)}));
    // Only the second line is selected, so only its direction may change.
    Doc()->SelectItems({1});
    // The entry is chosen by its text before the right click opens the menu.
    answers.PickInNextMenu(QString::fromUtf8("线条倒置"));
    QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
    RightClick(WindowPixel(QPointF(30, 30)));
    // The unselected line still starts at (0, 0). The selected one now starts at (10, 5), its
    // former end.
    EXPECT_EQ(Tool(0)->GetEdges().first().first(), QPointF(0, 0));
    EXPECT_EQ(Tool(1)->GetEdges().first().first(), QPointF(10, 5));
    // This action sends no undo signal.
    EXPECT_EQ(undo.count(), 0);
}

TEST_F(CanvasModesTest, ZoomToARegionFitsTheBandAndStaysInTheMode)
{
    view->SetOperatorOnView(OperatorZoomRegion);
    const double scale = view->GetScale();
    // A click without a drag is no region, so the scale must stay the same.
    Click(WindowPixel(QPointF(5, 5)));
    EXPECT_DOUBLE_EQ(view->GetScale(), scale);
    Drag(WindowPixel(QPointF(0, 0)), WindowPixel(QPointF(20, 10)));
    // The band is 20 by 10 mm, and fitting it must more than double the scale.
    EXPECT_GT(view->GetScale(), 2 * scale);
    // The band's centre (10, 5) must land within one pixel of the expected window point.
    ExpectNear(Window(QPointF(10, 5)), QPointF(kWidth / 2 + 12, kHeight / 2 + 12), 1.0);
    // Zooming does not leave the mode, so another band can be drawn at once.
    EXPECT_EQ(view->GetOperatorOnView(), OperatorZoomRegion);
}

TEST_F(CanvasModesTest, TeachingAddsTheCircleOrArcThroughThreeClicks)
{
    const QPointF centre(3, 4);
    const double r = 12;
    // Returns the point at the given angle on a circle of radius 12 around (3, 4). For 0 degrees
    // that is (15, 4). For 60 degrees it is about (9, 14.392).
    const auto onCircle = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return centre + QPointF(r * std::cos(a), r * std::sin(a));
    };
    struct Case {
        OperatorOnView mode;
        double angles[3];
    };
    // A full circle, plus an arc clicked in both orders, to show the arc follows the clicks
    // whichever way round they come.
    const Case cases[] = {{OperatorTeachCircle, {0, 60, 120}},
                          {OperatorTeachArc, {0, 60, 120}},
                          {OperatorTeachArc, {120, 60, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angles[0]);
        Doc()->ReleaseData();
        view->SetOperatorOnView(c.mode);
        QVector<QPointF> clicked;
        for (double angle : c.angles) {
            const QPoint pixel = WindowPixel(onCircle(angle));
            // Records the document position of the pixel actually clicked, not the ideal point, so
            // the fit is checked against what the view received.
            clicked << view->WindPos2MirrorPos(pixel);
            Click(pixel);
        }
        ASSERT_EQ(Doc()->Size(), 1);
        auto* circle = dynamic_cast<MarkToolCircle*>(Tool(0));
        ASSERT_TRUE(circle);
        for (const QPointF& p : clicked) {
            const QPointF d = p - circle->GetCenter();
            // Every clicked point must lie on the fitted circle within 0.001 mm, using GetRadiusX
            // as the radius.
            EXPECT_NEAR(std::hypot(d.x(), d.y()), circle->GetRadiusX(), 0.001);
        }
        if (c.mode == OperatorTeachCircle) {
            EXPECT_DOUBLE_EQ(circle->GetStartAngle(), 0);
            EXPECT_DOUBLE_EQ(circle->GetEndAngle(), 360);
            continue;
        }
        // The arc joins the outer clicks (each within one 5 degree step of
        // its end) and passes through the middle one.
        const Polyline edge = circle->GetEdges().value(0);
        ASSERT_GE(edge.size(), 2);
        const auto distance = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
        // The chord of a 5 degree step on radius 12: 24 × sin(2.5°) ≈ 1.047 mm.
        const double step = 2 * r * std::sin(2.5 * M_PI / 180);
        // The arc's edge may run either way. Whichever outer click lies nearer its first point is
        // taken as its start, so both click orders are judged the same way.
        const bool forwards = distance(edge.first(), clicked[0]) < distance(edge.first(), clicked[2]);
        EXPECT_LT(distance(edge.first(), clicked[forwards ? 0 : 2]), step);
        EXPECT_LT(distance(edge.last(), clicked[forwards ? 2 : 0]), step);
        double nearest = 1e9;
        // For each segment, projecting the middle click and clamping t to [0, 1] gives the nearest
        // point on that segment. The smallest of these distances is kept.
        for (int i = 1; i < edge.size(); ++i) {
            const QPointF a = edge[i - 1];
            const QPointF b = edge[i];
            const QPointF ab = b - a;
            const double t = std::clamp(QPointF::dotProduct(clicked[1] - a, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
            nearest = std::min(nearest, distance(clicked[1], a + t * ab));
        }
        // The arc must pass within 0.02 mm of the middle click.
        EXPECT_LT(nearest, 0.02);
    }

    // Three clicks on one line add nothing but start a new set of points.
    Doc()->ReleaseData();
    view->SetOperatorOnView(OperatorTeachCircle);
    // The points (-10, -10), (0, 0) and (10, 10) lie on one line, so no circle can pass through
    // them.
    for (double x : {-10.0, 0.0, 10.0})
        Click(WindowPixel(QPointF(x, x)));
    EXPECT_EQ(Doc()->Size(), 0);
    // Three new clicks alone give a circle, so the set of points on one line is not carried into
    // the next set.
    for (double angle : {0.0, 90.0, 180.0})
        Click(WindowPixel(onCircle(angle)));
    EXPECT_EQ(Doc()->Size(), 1);
}

TEST_F(CanvasModesTest, TheScannerFollowsTheMouseOnlyWhileTeachingACircle)
{
    FakeMarkCard card;
    ASSERT_TRUE(card.OpenCard());
    // Registers the card globally, so the view's mouse moves reach it.
    MarkCardInstance::SetMarkCardInstance(&card);
    struct Case {
        OperatorOnView mode;
        bool follows;
    };
    const Case cases[] = {{OperatorTeachCircle, true}, {OperatorTeachArc, true},
                          {OperatorSelect, false}, {OperatorPoint, false}};
    for (const Case& c : cases) {
        view->SetOperatorOnView(c.mode);
        // The recorded calls are cleared before each case, so only this case's moves are counted.
        card.ClearCalls();
        Move(WindowPixel(QPointF(12, -3.5)));
        Move(WindowPixel(QPointF(-1, 2)));
        // Keeps only the recorded calls whose text contains MoveMirrorPosSub.
        const QStringList moves = card.Calls().filter("MoveMirrorPosSub");
        if (!c.follows) {
            EXPECT_TRUE(moves.isEmpty()) << c.mode;
            continue;
        }
        // Each move sends its document position. (12, -3.5) mm is 72 and -21 pixels, so the text
        // matches exactly.
        EXPECT_EQ(moves, (QStringList{"MoveMirrorPosSub(12,-3.5,1000,0)", "MoveMirrorPosSub(-1,2,1000,0)"}));
    }
    // Without a card the mouse still moves.
    MarkCardInstance::SetMarkCardInstance(nullptr);
    // With no card registered, a move in a following mode must go through.
    view->SetOperatorOnView(OperatorTeachCircle);
    Move(WindowPixel(QPointF(1, 1)));
    card.CloseCard();
}

TEST_F(CanvasModesTest, TextModeAddsTheTextToolOnlyWhenItsSetUpAccepts)
{
    view->SetOperatorOnView(OperatorText);
    Click(WindowPixel(QPointF(5, 5)));
    // Without the plug-in, a click adds nothing and asks nothing.
    EXPECT_EQ(Doc()->Size(), 0) << "no text plug-in loaded";
    EXPECT_EQ(answers.DialogsAsked(), 0);

    InstallTextToolStandIn(dir);
    // The new text tool takes this current layer, which is checked as 6 below.
    view->SetCurrentLayerWithOutChangeLayer(6);
    answers.AnswerNextDialog([](QDialog&) { return QDialog::Accepted; });
    Click(WindowPixel(QPointF(5, 5)));
    ASSERT_EQ(Doc()->Size(), 1);
    EXPECT_EQ(Tool(0)->GetToolClassName(), "Letterine");
    // The added tool belongs to this document's container.
    EXPECT_EQ(Tool(0)->GetMarkShapeContainer(), Doc());
    EXPECT_EQ(Tool(0)->GetLayerNumber(), 6);
    // The new tool is centred on the click at (5, 5).
    ExpectNear(Tool(0)->BoundRect().center(), QPointF(5, 5), 1e-9);

    // A rejected set-up dialog adds nothing, and the list view stays at one item.
    answers.AnswerNextDialog([](QDialog&) { return QDialog::Rejected; });
    Click(WindowPixel(QPointF(-5, -5)));
    EXPECT_EQ(Doc()->Size(), 1);
    EXPECT_EQ(view->GetObjListView()->GetItems().size(), 1);
}

TEST_F(CanvasModesTest, PlaceModeAddsTheObjectAndArmsACopyForTheNextClick)
{
    InstallTextToolStandIn(dir);
    // The tool to place is a Letterine square at the origin, wrapped in a MarkTool.
    view->SetCurAddMarkTool(new MarkTool(StandIn(0, 0)));
    view->SetOperatorOnView(OperatorPlaceTool);
    const QPointF at[] = {{10, 10}, {-10, 5}};
    for (const QPointF& p : at) {
        // Each placement asks a dialog, which is accepted here.
        answers.AnswerNextDialog([](QDialog&) { return QDialog::Accepted; });
        Click(WindowPixel(p));
    }
    ASSERT_EQ(Doc()->Size(), 2);
    for (int i = 0; i < 2; ++i)
        ExpectNear(Tool(i)->BoundRect().center(), at[i], 1e-9);
    MarkTool* armed = view->GetCurAddMarkTool();
    ASSERT_TRUE(armed);
    // After placing, the armed tool is a further object, not one of those in the document.
    EXPECT_NE(armed, (*Doc())[0]);
    EXPECT_NE(armed, (*Doc())[1]);

    // A rejected placement adds nothing and keeps the same armed object.
    answers.AnswerNextDialog([](QDialog&) { return QDialog::Rejected; });
    Click(WindowPixel(QPointF(20, 20)));
    EXPECT_EQ(Doc()->Size(), 2);
    EXPECT_EQ(view->GetCurAddMarkTool(), armed);
}

TEST_F(CanvasModesTest, AClickSelectsAndRecordsAnUndoCopyOnlyWhenTheSelectionChanged)
{
    // A, B and C; clicks land inside an object but away from the move box.
    Put(new MarkToolRectangle(-30, -30, 10, 10));
    Put(new MarkToolRectangle(0, 0, 10, 10));
    Put(new MarkToolRectangle(20, 20, 10, 10));
    // a is inside A (-30 to -20), b is inside B (0 to 10), and empty lies outside all three.
    const QPoint a = WindowPixel(QPointF(-27, -27));
    const QPoint b = WindowPixel(QPointF(3, 3));
    const QPoint empty = WindowPixel(QPointF(-10, 20));
    struct Case {
        QVector<int> before;
        QPoint at;
        bool ctrl;
        QVector<int> after;
        int copiesAtPress;
        int copiesAtRelease;
    };
    // The selection before the press, where it lands, whether Ctrl is held, the selection after
    // the press, and the undo copies at press and release. A Ctrl click on a selected object drops
    // it unless it is the only one selected. A click on empty canvas clears the selection and
    // records its copy at release, even when nothing was selected.
    const Case cases[] = {
        {{}, a, false, {0}, 1, 0},         {{0}, a, false, {0}, 0, 0},
        {{0}, b, false, {1}, 1, 0},        {{0}, b, true, {0, 1}, 1, 0},
        {{0, 1}, a, false, {0, 1}, 1, 0},  {{0, 1}, b, true, {0}, 1, 0},
        {{0}, a, true, {0}, 0, 0},         {{0}, empty, false, {}, 0, 1},
        {{}, empty, false, {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 selected, ctrl %2").arg(c.before.size()).arg(c.ctrl).toStdString());
        Doc()->SelectItems(c.before);
        QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
        // Press and release are sent apart, so the undo count can be read between them.
        Press(c.at, Qt::LeftButton, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(Doc()->GetSelectedIndex(), c.after);
        EXPECT_EQ(undo.count(), c.copiesAtPress);
        Release(c.at);
        EXPECT_EQ(undo.count(), c.copiesAtPress + c.copiesAtRelease);
        EXPECT_EQ(view->GetOperatorOnView(), OperatorSelect);
    }
}

// The empty selection's bounds centre on the origin; no handle may sit there.
TEST_F(CanvasModesTest, WithNothingSelectedAClickAtTheOriginSelectsWhatLiesThere)
{
    const QPoint origin = WindowPixel(QPointF(0, 0));
    // One object at the origin that has no area, and one that has area around it.
    for (IMarkToolBase* tool : {static_cast<IMarkToolBase*>(new MarkToolPoint(0, 0)),
                                static_cast<IMarkToolBase*>(new MarkToolRectangle(-5, -5, 10, 10))}) {
        SCOPED_TRACE(tool->GetToolClassName().toStdString());
        Doc()->ReleaseData();
        Put(tool);
        // Clears the selection after Put, so each click starts from an empty selection.
        Doc()->UnselectAll();
        Move(origin);
        // An arrow over the origin shows no handle is found there.
        EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
        QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
        Click(origin);
        EXPECT_EQ(Doc()->GetSelectedIndex(), QVector<int>{0});
        EXPECT_EQ(undo.count(), 1);
        EXPECT_EQ(view->GetOperatorOnView(), OperatorSelect);
    }

    // A drag from the origin over empty canvas draws a rubber band.
    Doc()->ReleaseData();
    Put(new MarkToolPoint(20, 15));
    Doc()->UnselectAll();
    // The band from (0, 0) to (25, 20) holds the point at (20, 15). The drag selects it and does
    // not move it.
    Drag(origin, WindowPixel(QPointF(25, 20)));
    EXPECT_EQ(Doc()->GetSelectedIndex(), QVector<int>{0});
    EXPECT_EQ(dynamic_cast<MarkToolPoint*>(Tool(0))->GetPos(), QPointF(20, 15));
}

TEST_F(CanvasModesTest, ARubberBandSelectsTheObjectsItHoldsWholeOnAnyAxes)
{
    for (bool inverted : {false, true}) {
        // Rebuilds the view with both axes inverted or neither, and the rectangles are added again
        // for it.
        MakeView(inverted, inverted);
        Put(new MarkToolRectangle(-30, -30, 10, 10));
        Put(new MarkToolRectangle(0, 0, 10, 10));
        Put(new MarkToolRectangle(20, 20, 10, 10));
        for (bool backwards : {false, true}) {
            Doc()->UnselectAll();
            // The band from (-35, -35) to (15, 15) holds A and B whole, while C (20 to 30) lies
            // outside.
            QPoint from = WindowPixel(QPointF(-35, -35));
            QPoint to = WindowPixel(QPointF(15, 15));
            if (backwards)
                std::swap(from, to);
            Drag(from, to);
            EXPECT_EQ(Doc()->GetSelectedIndex(), (QVector<int>{0, 1})) << inverted << backwards;
            // In either drag direction the base object is index 0.
            EXPECT_EQ(Doc()->GetBaseSelectedIndex(), 0);
        }
    }
}

TEST_F(CanvasModesTest, DraggingTheMoveBoxOnlyTranslatesOnAnyAxes)
{
    struct Case {
        bool invertX, invertY;
        QPointF shift;   // document shift of a drag by (+60, -30) pixels
    };
    // 60 and 30 pixels are 10 and 5 mm at 6 pixels per mm. Each inverted axis flips the sign of
    // its shift.
    const Case cases[] = {{false, false, {10, -5}}, {true, false, {-10, -5}},
                          {false, true, {10, 5}}, {true, true, {-10, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invertX * 2 + c.invertY);
        MakeView(c.invertX, c.invertY);
        Put(new MarkToolLine({QPointF(0, 0), QPointF(10, 4)}));
        // Pressing at the centre of the bounds grabs the move box.
        const QPoint centre = WindowPixel(QPointF(5, 2));
        QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
        Drag(centre, centre + QPoint(60, -30));
        const QVector<QPointF> points = dynamic_cast<MarkToolLine*>(Tool(0))->GetPoints();
        ExpectNear(points[0], c.shift, 1e-9);
        ExpectNear(points[1], QPointF(10, 4) + c.shift, 1e-9);
        EXPECT_EQ(view->GetOperatorOnView(), OperatorSelect);
        // One drag records one undo copy.
        EXPECT_EQ(undo.count(), 1);
    }
}

TEST_F(CanvasModesTest, DraggingAnEdgePastTheOppositeEdgeMirrors)
{
    Put(new MarkToolLine({QPointF(0, 0), QPointF(10, 5)}));
    // The right handle box lies 10 pixels right of the frame, level with its middle.
    const QRectF w = view->MirrorRect2WindRect(Tool(0)->BoundRect());
    // x = right + 14 pixels presses inside the right handle box, at the frame's vertical middle.
    const QPoint handle(int(w.right()) + 14, int(w.center().y()));
    // The frame is 10 mm (60 px) wide, and 120 px to the left is 20 mm. That takes its right edge
    // from x = 10 to x = -10, past the left edge at 0, so (10, 5) maps to (-10, 5) while (0, 0)
    // stays.
    Drag(handle, handle - QPoint(120, 0));
    const QVector<QPointF> points = dynamic_cast<MarkToolLine*>(Tool(0))->GetPoints();
    ExpectNear(points[0], QPointF(0, 0), 1e-9);
    ExpectNear(points[1], QPointF(-10, 5), 1e-9);

    // The bottom handle halfway up halves the height, also when the press
    // comes without a mouse move to it first (a touch screen).
    Move(QPoint(700, 500));
    // After the mirror the bounds are x -10 to 0 and y 0 to 5, so the height is 30 px. Moving the
    // bottom handle 15 px up halves it to 2.5 mm.
    const QRectF v = view->MirrorRect2WindRect(Tool(0)->BoundRect());
    const QPoint bottom(int(v.center().x()), int(v.bottom()) + 14);
    // The press goes straight to the handle. The mouse was last at (700, 500), so no hover over
    // the handle comes first.
    Press(bottom);
    Move(bottom - QPoint(0, 15), Qt::LeftButton);
    Release(bottom - QPoint(0, 15));
    ExpectRect(Tool(0)->BoundRect(), QRectF(-10, 0, 10, 2.5), 1e-9);
}

TEST_F(CanvasModesTest, ADoubleClickOpensTheFirstHitSelectedObject)
{
    InstallTextToolStandIn(dir);
    // Two mm squares at (0, 0) and (1, 1) overlap, so (0.5, 0.5) hits both. Only the first hit,
    // index 0, is edited.
    Put(StandIn(0, 0));
    Put(StandIn(1, 1));
    Put(StandIn(20, 20));
    Doc()->SelectItems({0, 1});
    answers.AnswerNextDialog([](QDialog& dialog) { return Accept(dialog, 5); });
    QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
    DoubleClick(WindowPixel(QPointF(0.5, 0.5)));
    EXPECT_EQ(answers.DialogsAsked(), 1);
    EXPECT_EQ(StandInValue(Tool(0)), 5);
    // The second hit object keeps its number 1.
    EXPECT_EQ(StandInValue(Tool(1)), 1);
    // Only a lower bound is checked on the undo signals here.
    EXPECT_GE(undo.count(), 1);
    EXPECT_FALSE(Doc()->IsEditFromList());

    // A point is hit 6 pixels round, but a double click outside the bounds
    // of all objects opens nothing.
    Doc()->ReleaseData();
    Put(new MarkToolPoint(10, 10));
    const QPoint point = WindowPixel(QPointF(10, 10));
    DoubleClick(point + QPoint(3, 3));
    EXPECT_EQ(answers.DialogsAsked(), 1);
    EXPECT_EQ(Doc()->GetSelectedIndex(), QVector<int>{0});
    // A double click right on the point opens its dialog, which must be named MarkPointSet.
    answers.AnswerNextDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "MarkPointSet");
        return QDialog::Rejected;
    });
    DoubleClick(point);
    EXPECT_EQ(answers.DialogsAsked(), 2);
}

TEST_F(CanvasModesTest, TheEditEntryGivesTheOtherSelectedObjectsTheBaseObjectsParameters)
{
    InstallTextToolStandIn(dir);
    Put(StandIn(0, 0));
    Put(StandIn(10, 0));
    Put(StandIn(20, 0));
    // Two objects are selected, and the later one is made the base whose parameters are edited and
    // shared.
    Doc()->SelectItems({0, 2});
    Doc()->SetBaseSelectedIndex(2);
    answers.PickInNextMenu(QString::fromUtf8("编辑"));
    answers.AnswerNextDialog([](QDialog& dialog) { return Accept(dialog, 9); });
    QSignalSpy undo(view.get(), &QRulerView::RedoUnDo);
    RightClick(WindowPixel(QPointF(30, 30)));
    // The base takes the dialog's 9 and passes it to the other selected object. The unselected one
    // keeps 1.
    EXPECT_EQ(StandInValue(Tool(2)), 9);
    EXPECT_EQ(StandInValue(Tool(0)), 9);
    EXPECT_EQ(StandInValue(Tool(1)), 1);
    // This edit sends two undo signals.
    EXPECT_EQ(undo.count(), 2);

    // Objects of different classes cannot share parameters.
    Put(new MarkToolPoint(5, 5));
    Doc()->SelectItems({0, 3});
    // This menu is opened with an empty pick, so only what it offered is checked below.
    answers.PickInNextMenu(QString());
    RightClick(WindowPixel(QPointF(30, 30)));
    // Both menus are recorded in the order they were opened.
    const QVector<MenuRequest> menus = answers.AskedMenus();
    ASSERT_EQ(menus.size(), 2);
    const auto entry = [](const MenuRequest& menu, const char* text) {
        for (const MenuEntry& e : menu.entries) {
            if (e.text == QString::fromUtf8(text))
                return e;
        }
        return MenuEntry{};
    };
    // Two objects of one class make the edit entry available. The point mixed with a Letterine in
    // the second menu disables it, while the copy entry stays enabled.
    EXPECT_TRUE(entry(menus[0], "编辑").enabled);
    EXPECT_FALSE(entry(menus[1], "编辑").enabled);
    EXPECT_TRUE(entry(menus[1], "复制").enabled);
}

TEST_F(CanvasModesTest, EverySelectionReportCarriesTheSelectionAndReachesTheList)
{
    Put(new MarkToolRectangle(0, 0, 10, 4));
    Put(new MarkToolRectangle(20, 20, 4, 4));
    // Fills the list view so it has rows whose selection can follow the canvas.
    view->UpdateListView();
    Doc()->UnselectAll();
    QSignalSpy report(view.get(), &QRulerView::SelectChanged);
    Click(WindowPixel(QPointF(1, 1)));
    ASSERT_EQ(report.count(), 1);
    QList<QVariant> args = report.takeFirst();
    // The report starts with the centre (5, 2) and the size 10 by 4 of the rectangle at (0, 0, 10,
    // 4).
    const QList<QVariant> expected = {5.0, 2.0, 10.0, 4.0, 0.0, 1, 1};
    EXPECT_EQ(args, expected);
    EXPECT_EQ(view->GetObjListView()->SelectedItemsIndex(), QVector<int>{0});

    (*Doc())[1]->GetTool()->SetWork(false);
    // (-20, 20) lies outside both rectangles, so the click clears the selection.
    Click(WindowPixel(QPointF(-20, 20)));
    ASSERT_EQ(report.count(), 1);
    args = report.takeFirst();
    // An empty selection reports zero values and -1 where the first report had 1.
    EXPECT_EQ(args, (QList<QVariant>{0.0, 0.0, 0.0, 0.0, 0.0, -1, 0}));
    // The list view's selection is cleared along with the canvas.
    EXPECT_TRUE(view->GetObjListView()->SelectedItemsIndex().isEmpty());
}

} // namespace
