// Tool geometry: bounds, the system's matrix convention, turning, first
// points, layer colours and the press test.
#include "DocumentTestSupport.h"
#include "MarkTool.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"
#include "QRulerView.h"

#include <QMouseEvent>
#include <QTextStream>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

class GeometryTest : public DocumentFixture {};

// A tool that records the order of the calls a geometric edit makes.
class RecordingTool : public IMarkToolBase
{
public:
    // Names of the hook calls in the order the base class makes them.
    QStringList calls;
    double angleSeenByTurn = 0;
    // m_dbPreAngle as SetToolAngleSub sees it, which shows when the base updates it.
    double previousSeenByTurn = 0;

    // A clone starts with no recorded calls.
    IMarkToolBase* CloneSub() override { return new RecordingTool; }
    void SetToolAngleSub(double angle) override
    {
        calls << "turn";
        angleSeenByTurn = angle;
        previousSeenByTurn = m_dbPreAngle;
    }
    void SaveSub(QTextStream&) override {}
    QString GetToolClassName() const override { return "RecordingTool"; }
    QString GetToolModuleName() const override { return "Test"; }
    void ReadSub(QTextStream&) override {}
    void TransformSub(const QMatrix&) override { calls << "transform"; }
    void ResetEdges() override { calls << "edges"; }
    void FillMarkTool() override { calls << "fills"; }
    // Sets edges directly, without the rebuild calls an edit makes.
    void SetEdges(const PolylineSet& edges) { m_vEdges = edges; }
};

TEST_F(GeometryTest, BoundsSpanEveryPointAndEmptyInputGivesTheZeroRectangle)
{
    struct Case {
        const char* label;
        PolylineSet set;
        QRectF expected;
    };
    // Empty polylines add nothing, so "first empty" spans only the second one. A single point
    // gives a zero-size rectangle at that point.
    const QVector<Case> cases = {
        {"no polylines", {}, QRectF(0, 0, 0, 0)},
        {"empty polylines", {{}, {}}, QRectF(0, 0, 0, 0)},
        {"first empty", {{}, {QPointF(1, 2), QPointF(3, 5)}}, QRectF(1, 2, 2, 3)},
        {"single point", {{QPointF(4, -2)}}, QRectF(4, -2, 0, 0)},
        {"horizontal", {{QPointF(-1, 3), QPointF(6, 3)}}, QRectF(-1, 3, 7, 0)},
        {"two polylines", {{QPointF(-5, 0)}, {QPointF(2, 8), QPointF(0, -1)}}, QRectF(-5, -1, 7, 9)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IMarkToolBase::GetBoundRect(c.set), c.expected) << c.label;
        // Groups are flattened, so an empty group in front leaves the bounds as they were.
        EXPECT_EQ(IMarkToolBase::GetBoundRect(FillGroups{{}, c.set}), c.expected) << c.label;
    }
    EXPECT_EQ(IMarkToolBase::GetBoundRect(Polyline()), QRectF(0, 0, 0, 0));
}

TEST_F(GeometryTest, MatricesMapInTheTransposedConvention)
{
    struct Case {
        QMatrix m;
        QPointF in;
        QPointF out;
    };
    // TransPoint gives x' = m11 x + m12 y + dx and y' = m21 x + m22 y + dy. In the first case,
    // (1,0) goes to (0, -1), where the toolkit's map gives (0, 1).
    const Case cases[] = {
        {QMatrix(0, 1, -1, 0, 0, 0), QPointF(1, 0), QPointF(0, -1)},
        {QMatrix(0, 1, -1, 0, 0, 0), QPointF(0, 1), QPointF(1, 0)},
        {QMatrix(1, 2, 0, 1, 0, 0), QPointF(1, 1), QPointF(3, 1)},
        {QMatrix(2, 0, 0, 3, 1, -1), QPointF(1, 1), QPointF(3, 2)},
        {QMatrix(-1, 0, 0, 1, 10, 0), QPointF(4, 5), QPointF(6, 5)},
    };
    MarkToolPoint tool;
    for (const Case& c : cases) {
        EXPECT_EQ(tool.TransPoint(c.in, c.m), c.out);
        // Scale and mirror agree with the toolkit's own mapping; turns do not.
        if (c.m.m12() == 0 && c.m.m21() == 0)
            EXPECT_EQ(c.m.map(c.in), c.out);
        else
            EXPECT_NE(c.m.map(c.in), c.out);
    }
    // The array form reads as two rows: x' = 1·1 + 2·1 + 3 = 6 and y' = 4·1 + 5·1 + 6 = 15.
    const double six[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(tool.TransPoint(QPointF(1, 1), six), QPointF(6, 15));
}

TEST_F(GeometryTest, TurnsUseTheEightDigitPi)
{
    MarkToolPoint tool;
    // A quarter turn uses the angle 1.5707963. Its cosine is about 2.7e-8, so x stays just above
    // 2e-8 instead of zero.
    const QPointF turned = tool.TransAngle(QPointF(1, 0), 90, 0, 0);
    EXPECT_NEAR(turned.x(), std::cos(1.5707963), 1e-15);
    EXPECT_GT(turned.x(), 2e-8);
    EXPECT_NEAR(turned.y(), 1, 1e-12);
    // Turning (2,1) by 180 degrees about (1,1) gives (0,1). The looser 1e-6 allows for the
    // shortened pi.
    const QPointF about = tool.TransAngle(QPointF(2, 1), 180, 1, 1);
    EXPECT_NEAR(about.x(), 0, 1e-6);
    EXPECT_NEAR(about.y(), 1, 1e-6);
    // A quarter turn about (1,1): the offset (1,0) becomes (0,1), so (2,1) goes to (1,2).
    const QPointF rotated = IMarkToolBase::RotatePoint(QPointF(2, 1), QPointF(1, 1), 1, 0);
    EXPECT_NEAR(rotated.x(), 1, 1e-12);
    EXPECT_NEAR(rotated.y(), 2, 1e-12);
}

TEST_F(GeometryTest, TransFormPolysAppendsBehindWhatIsThere)
{
    PolylineSet out = {{QPointF(9, 9)}, {}};
    // Results are appended, so out keeps its two entries and gains index 2. For example, (1,0)
    // maps to (0 + 5, -1 + 5) = (5,4).
    IMarkToolBase::TransFormPolys({{QPointF(1, 0), QPointF(0, 1)}}, QMatrix(0, 1, -1, 0, 5, 5), out);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], Polyline{QPointF(9, 9)});
    EXPECT_EQ(out[2], (Polyline{QPointF(5, 4), QPointF(6, 5)}));
}

TEST_F(GeometryTest, EditsRebuildEdgesAndFillsAfterTheToolsOwnStep)
{
    RecordingTool tool;
    // A first turn to 10 sets the angle that the second turn must see as the previous one.
    tool.SetToolAngle(10);
    tool.calls.clear();
    tool.SetToolAngle(30);
    // The tool's own step runs first, then the edges are rebuilt, then the fills.
    EXPECT_EQ(tool.calls, (QStringList{"turn", "edges", "fills"}));
    EXPECT_DOUBLE_EQ(tool.angleSeenByTurn, 30);
    // When the tool's step runs, m_dbPreAngle already holds the angle from before the change.
    EXPECT_DOUBLE_EQ(tool.previousSeenByTurn, 10);
    EXPECT_DOUBLE_EQ(tool.GetToolAngle(), 30);

    tool.calls.clear();
    tool.Transform(QMatrix());
    EXPECT_EQ(tool.calls, (QStringList{"transform", "edges", "fills"}));
}

TEST_F(GeometryTest, TheFirstPointIsWhereMarkingBegins)
{
    RecordingTool tool;
    tool.SetEdges({{QPointF(3, 4), QPointF(5, 6)}});
    // Edges alone give no first point; it stays (0,0) until SetCCDOffSet runs.
    EXPECT_EQ(tool.GetFirstPoint(), QPointF(0, 0));
    const double shift[6] = {1, 0, 1, 0, 1, 2};
    tool.SetCCDOffSet(shift, true, shift, false);
    // Read as rows, shift maps (3,4) to (1·3 + 0·4 + 1, 0·3 + 1·4 + 2) = (4,6).
    EXPECT_EQ(tool.GetFirstPoint(), QPointF(4, 6));
    tool.SetEdges({{}, {QPointF(1, 1)}});
    tool.SetCCDOffSet();
    // With the first polyline empty, the result is (0,0) even though a later polyline has a point.
    EXPECT_EQ(tool.GetFirstPoint(), QPointF(0, 0));
}

TEST_F(GeometryTest, LayerColoursComeFromTheCanvasAndOutOfRangeLayersUseLayerZero)
{
    QRulerView view;
    LayerData layer;
    // Layer 0 gets (10,20,30), while layers 3 and 4 each get one part outside 0 to 255.
    view.GetLayerParams()->GetLayerData(0, layer);
    layer.ColorR = 10;
    layer.ColorG = 20;
    layer.ColorB = 30;
    view.GetLayerParams()->SetLayerData(0, layer);
    view.GetLayerParams()->GetLayerData(3, layer);
    layer.ColorG = 256;
    view.GetLayerParams()->SetLayerData(3, layer);
    view.GetLayerParams()->GetLayerData(4, layer);
    layer.ColorR = -1;
    view.GetLayerParams()->SetLayerData(4, layer);

    MarkToolPoint tool;
    // Numbers 20, 25 and -1 are out of range and take layer 0's colour.
    for (int n : {0, 20, 25, -1})
        EXPECT_EQ(tool.GetLayerColor(&view, n), QColor(10, 20, 30)) << n;
    // A stored part outside 0 to 255 gives an invalid colour rather than a clamped one.
    EXPECT_FALSE(tool.GetLayerColor(&view, 3).isValid());
    EXPECT_FALSE(tool.GetLayerColor(&view, 4).isValid());
    // Layer 1 was left as it was, so it gives its default colour.
    EXPECT_EQ(tool.GetLayerColor(&view, 1), LayerParamEx::GetDefultColor(1));
    tool.SetLayerNumber(3);
    // The edge colour follows the tool's layer, so layer 3's invalid colour shows here.
    EXPECT_FALSE(tool.GetEdgeColor(&view).isValid());
}

TEST_F(GeometryTest, APressSelectsOnlyInsideBoundsThatHaveAnArea)
{
    struct Case {
        const char* label;
        IMarkToolBase* tool;
        QPointF at;
        Qt::MouseButtons buttons;
        bool selected;
    };
    // A rectangle's corner counts as inside. A point's bounds have no area, so a press on the
    // point itself selects nothing.
    const QVector<Case> cases = {
        {"corner of a rectangle", new MarkToolRectangle(0, 0, 4, 2), QPointF(4, 2), Qt::LeftButton, true},
        {"outside", new MarkToolRectangle(0, 0, 4, 2), QPointF(4.01, 1), Qt::LeftButton, false},
        {"right button", new MarkToolRectangle(0, 0, 4, 2), QPointF(1, 1), Qt::RightButton, false},
        {"both buttons", new MarkToolRectangle(0, 0, 4, 2), QPointF(1, 1), Qt::LeftButton | Qt::RightButton, true},
        {"a point has no area", new MarkToolPoint(4, -2), QPointF(4, -2), Qt::LeftButton, false},
    };
    for (const Case& c : cases) {
        // Each case's tool is owned here and deleted when the case ends.
        std::unique_ptr<IMarkToolBase> tool(c.tool);
        // The pressed button is always left; selection follows the held buttons in c.buttons. That
        // is why right alone fails and left with right succeeds.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(0, 0), Qt::LeftButton, c.buttons,
                          Qt::NoModifier);
        tool->mousePressEvent(&event, c.at);
        EXPECT_EQ(tool->IsSelected(), c.selected) << c.label;
    }
}

TEST_F(GeometryTest, MovingARecordShiftsOrCentresItsTool)
{
    MarkTool record(new MarkToolRectangle(0, 0, 4, 2));
    record.Move(1, 1, false);
    EXPECT_EQ(record.BoundRect(), QRectF(1, 1, 4, 2));
    // Centring the 4 by 2 rectangle on (10,10) puts its corner at (8,9).
    record.Move(10, 10, true);
    EXPECT_EQ(record.BoundRect(), QRectF(8, 9, 4, 2));
    // GetCenter stays (0,0) for the moved rectangle, while a point reports its own position.
    EXPECT_EQ(record.GetCenter(), QPointF(0, 0));
    MarkTool point(new MarkToolPoint(3, 4));
    EXPECT_EQ(point.GetCenter(), QPointF(3, 4));
    // A record without a tool gives zero bounds, three fill records with every flag false, and 0
    // from SetMarkToolName.
    MarkTool empty(nullptr);
    EXPECT_EQ(empty.BoundRect(), QRectF(0, 0, 0, 0));
    bool a = true, b = true, c = true;
    EXPECT_EQ(empty.GetFillParam(a, b, c).size(), 3);
    EXPECT_FALSE(a || b || c);
    EXPECT_EQ(empty.SetMarkToolName(), 0);
}

} // namespace

namespace {

// A tool whose bounds follow its own value, not its edges, unless a caller
// changes the edges in place.
class ValueBoundsTool : public RecordingTool
{
public:
    // Side of the square bounds used while there are no edges. Each transform doubles it.
    double size = 1;
    QRectF BoundRectSub() override
    {
        return m_vEdges.isEmpty() ? QRectF(0, 0, size, size) : GetBoundRect(m_vEdges);
    }
    void TransformSub(const QMatrix&) override { size *= 2; }
    // Negates every edge point in place, with no rebuild call, so kept bounds must notice edits
    // made straight on m_vEdges.
    void Flip()
    {
        for (Polyline& line : m_vEdges)
            for (QPointF& p : line)
                p = -p;
    }
};

TEST_F(GeometryTest, KeptBoundsFollowEveryChangeOfTheTool)
{
    MarkToolLine line({QPointF(0, 0), QPointF(4, 2)});
    EXPECT_EQ(line.BoundRect(), QRectF(0, 0, 4, 2));
    // Replacing the points moves the bounds to span (-1,-1) to (1,3).
    line.SetParam(QVector<QPointF>{QPointF(-1, -1), QPointF(1, 3)});
    EXPECT_EQ(line.BoundRect(), QRectF(-1, -1, 2, 4));
    line.Transform(QMatrix(1, 0, 0, 1, 10, 0));
    EXPECT_EQ(line.BoundRect(), QRectF(9, -1, 2, 4));
    // The copy keeps the bounds, and moving it later leaves the original's bounds alone.
    std::unique_ptr<IMarkToolBase> copy(line.CloneExact());
    EXPECT_EQ(copy->BoundRect(), QRectF(9, -1, 2, 4));
    copy->Transform(QMatrix(1, 0, 0, 1, 0, 5));
    EXPECT_EQ(copy->BoundRect(), QRectF(9, 4, 2, 4));
    EXPECT_EQ(line.BoundRect(), QRectF(9, -1, 2, 4));

    // Bounds from the tool's own value change with a transform; edges
    // changed in place change them too.
    ValueBoundsTool tool;
    EXPECT_EQ(tool.BoundRect(), QRectF(0, 0, 1, 1));
    // QMatrix() is the identity, yet the bounds double because TransformSub doubles size. The
    // bounds are taken again from the tool, not mapped.
    tool.Transform(QMatrix());
    EXPECT_EQ(tool.BoundRect(), QRectF(0, 0, 2, 2));
    tool.SetEdges({{QPointF(1, 1), QPointF(3, 2)}});
    EXPECT_EQ(tool.BoundRect(), QRectF(1, 1, 2, 1));
    tool.Flip();
    // Negation moves (1,1) and (3,2) to (-1,-1) and (-3,-2), spanning (-3,-2) with size 2 by 1.
    EXPECT_EQ(tool.BoundRect(), QRectF(-3, -2, 2, 1));
}

}
