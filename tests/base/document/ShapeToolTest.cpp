// The point, line, circle and rectangle tools: their outlines, transforms,
// copies of parameters and the point's marking.
#include "DocumentTestSupport.h"
#include "FakeMarkCard.h"
#include "MarkToolCircle.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

class ShapeToolTest : public DocumentFixture {};

double PolarDegrees(const QPointF& p, const QPointF& centre)
{
    // atan2 gives degrees in (-180, 180], so a full circle's last point reads 0, not 360.
    return std::atan2(p.y() - centre.y(), p.x() - centre.x()) * 180 / M_PI;
}

const Polyline& Outline(IMarkToolBase& tool)
{
    // BoundRect runs before the first polyline of the edges is read, the same order the other
    // circle tests use.
    tool.BoundRect();
    return tool.GetEdges()[0];
}

TEST_F(ShapeToolTest, CircleArcsRunFromStartToEndInSteps)
{
    struct Case {
        const char* label;
        double start, end, toolAngle;
        int points;
        double firstDegrees, lastDegrees;
    };
    // A circle built without a segment count makes 73 points over 360 degrees, one every 5
    // degrees, so a quarter gives 19; with tool angle 30 a rising arc shifts by 60 (0 to 90
    // becomes 60 to 150) and a falling one by 30 (90 to 0 becomes 120 to 30).
    const Case cases[] = {
        {"full circle", 0, 360, 0, 73, 0, 0},
        {"falling quarter", 90, 0, 0, 19, 90, 0},
        {"rising arc turns twice", 0, 90, 30, 19, 60, 150},
        {"falling arc turns once", 90, 0, 30, 19, 120, 30},
    };
    const QPointF centre(2, -3);
    for (const Case& c : cases) {
        MarkToolCircle circle(centre, 10, 10, c.start, c.end);
        if (c.toolAngle != 0)
            circle.SetToolAngle(c.toolAngle);
        const Polyline& points = Outline(circle);
        ASSERT_EQ(circle.GetEdges().size(), 1) << c.label;
        ASSERT_EQ(points.size(), c.points) << c.label;
        EXPECT_NEAR(PolarDegrees(points.first(), centre), c.firstDegrees, 1e-4) << c.label;
        EXPECT_NEAR(PolarDegrees(points.last(), centre), c.lastDegrees, 1e-4) << c.label;
        // Points between the ends must lie at radius 10 too.
        EXPECT_NEAR(std::hypot(points[1].x() - centre.x(), points[1].y() - centre.y()), 10, 1e-9);
    }
}

TEST_F(ShapeToolTest, DamagedCircleRecordsNeverLoopWithoutEnd)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* label;
        int segments;
        double start, end;
    };
    // Each damaged value must give at most three points, while the stored segments and start angle
    // stay as given.
    const Case cases[] = {
        {"no segments", 0, 0, 360},
        {"negative segments", -5, 0, 360},
        {"absurd turn count", 1000, 0, 1e12},
        {"start beyond precision", 72, 1e20, 1e20 + 1},
        {"angle not a number", 72, nan, 360},
        {"end infinite", 72, 0, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        MarkToolCircle circle(QPointF(0, 0), 1, 1, c.segments, c.start, c.end);
        circle.BoundRect();
        EXPECT_LE(circle.GetEdges()[0].size(), 3) << c.label;
        EXPECT_EQ(circle.GetSegments(), c.segments);
        // NaN never equals itself, so that case is checked with isnan.
        EXPECT_TRUE(circle.GetStartAngle() == c.start || std::isnan(c.start));
    }
}

TEST_F(ShapeToolTest, AMirroredCircleKeepsItsNegativeRadiusThroughTheRecord)
{
    MarkToolCircle circle(QPointF(3, 1), 2, 1, 0, 180);
    // The mirror negates x: the centre (3, 1) moves to (-3, 1) and radius X 2 becomes -2.
    circle.Transform(QMatrix(-1, 0, 0, 1, 0, 0));
    EXPECT_DOUBLE_EQ(circle.GetRadiusX(), -2);
    EXPECT_EQ(circle.GetCenter(), QPointF(-3, 1));
    const QStringList lines = SaveRecord(circle).split('\n');
    // Split on newlines, the record ends in the TOOL_END line and an empty string, so mid drops
    // the first line and the last two.
    std::unique_ptr<IMarkToolBase> read = ReadRecord(lines.mid(1, lines.size() - 3).join('\n'));
    ASSERT_TRUE(read);
    EXPECT_DOUBLE_EQ(dynamic_cast<MarkToolCircle*>(read.get())->GetRadiusX(), -2);
    EXPECT_EQ(read->GetEdges(), circle.GetEdges());
    // The first point sits at centre x -3 plus radius X -2, so at (-5, 1).
    EXPECT_EQ(Outline(*read).first(), QPointF(-5, 1));
}

TEST_F(ShapeToolTest, RoundedCornersAreLimitedToHalfTheShorterSide)
{
    MarkToolRectangle rect(0, 0, 10, 4);
    rect.SetRound(true, 5);
    rect.ResetEdges();
    const Polyline& outline = rect.GetEdges()[0];
    // The outline closes on itself with 292 points.
    ASSERT_EQ(outline.size(), 292);
    EXPECT_EQ(outline.first(), outline.last());
    const QRectF bounds = rect.BoundRect();
    EXPECT_NEAR(bounds.left(), 0, 1e-9);
    EXPECT_NEAR(bounds.top(), 0, 1e-9);
    EXPECT_NEAR(bounds.right(), 10, 1e-9);
    EXPECT_NEAR(bounds.bottom(), 4, 1e-9);
    // The stored radius stays 5; only the outline is limited to 2, half the shorter side of 4.
    EXPECT_DOUBLE_EQ(rect.GetRoundRadius(), 5);
    // The arc about (8, 2) of radius 2 ends on the right side's middle.
    EXPECT_NEAR(outline[72].x(), 10, 1e-12);
    EXPECT_NEAR(outline[72].y(), 2, 1e-12);
}

TEST_F(ShapeToolTest, ASquareCorneredRectangleIsFivePointsFromTheBottomLeftCorner)
{
    MarkToolRectangle rect(1, 2, 3, 4);
    // Rectangle (1, 2, 3, 4) spans x 1 to 4 and y 2 to 6; the outline starts and ends at (1, 6).
    EXPECT_EQ(rect.GetEdges()[0], (Polyline{QPointF(1, 6), QPointF(4, 6), QPointF(4, 2),
                                            QPointF(1, 2), QPointF(1, 6)}));
    QVector<QPointF> arc;
    QPointF centre(0, 0);
    // A full arc of 72 segments gives 73 points starting at (1, 0); the call with 1, 2 gives 72,
    // and one with no segments gives none.
    MarkToolRectangle::GetArc(arc, centre, 1, 1, 72, false);
    EXPECT_EQ(arc.size(), 73);
    EXPECT_EQ(arc.first(), QPointF(1, 0));
    MarkToolRectangle::GetArc(arc, centre, 1, 2, 72, false);
    EXPECT_EQ(arc.size(), 72);
    MarkToolRectangle::GetArc(arc, centre, 1, 1, 0, false);
    EXPECT_TRUE(arc.isEmpty());
}

TEST_F(ShapeToolTest, TurningARectangleKeepsItsCentreAndMirrorsKeepSizesPositive)
{
    MarkToolRectangle rect(0, 0, 10, 4);
    // Turning by 90 keeps the centre (5, 2) and swaps width 10 and height 4.
    rect.SetToolAngle(90);
    const QRectF turned = rect.BoundRect();
    EXPECT_NEAR(turned.center().x(), 5, 1e-6);
    EXPECT_NEAR(turned.center().y(), 2, 1e-6);
    EXPECT_NEAR(turned.width(), 4, 1e-6);
    EXPECT_NEAR(turned.height(), 10, 1e-6);

    rect.Transform(QMatrix(-1, 0, 0, -1, 0, 0));
    // The point mirror moves the rectangle to x -10 and y -4 but keeps width 10 and height 4
    // positive.
    EXPECT_EQ(rect.GetRect(), QRectF(-10, -4, 10, 4));
}

TEST_F(ShapeToolTest, LinesTurnAboutTheCentreOfTheirBounds)
{
    MarkToolLine line({QPointF(0, 0), QPointF(4, 0)});
    // The turn is about (2, 0), the centre of the bounds, so (0, 0) goes to (2, -2) and (4, 0) to
    // (2, 2).
    line.SetToolAngle(90);
    const Polyline& edge = line.GetEdges()[0];
    EXPECT_NEAR(edge[0].x(), 2, 1e-6);
    EXPECT_NEAR(edge[0].y(), -2, 1e-6);
    EXPECT_NEAR(edge[1].x(), 2, 1e-6);
    EXPECT_NEAR(edge[1].y(), 2, 1e-6);
    // GetPoints still holds the unturned point; only the edges carry the turn.
    EXPECT_EQ(line.GetPoints()[1], QPointF(4, 0));

    line.SetParam(QVector<QPointF>{QPointF(1, 1)});
    EXPECT_EQ(line.GetEdges()[0], Polyline{QPointF(1, 1)});

    // A line with no points has one empty polyline and an empty bound, and SetSub still succeeds.
    MarkToolLine empty;
    EXPECT_EQ(empty.GetEdges(), PolylineSet{Polyline()});
    EXPECT_EQ(empty.BoundRect(), QRectF(0, 0, 0, 0));
    EXPECT_TRUE(empty.SetSub(QPointF(), false, 0, nullptr));
}

TEST_F(ShapeToolTest, ApplyingParametersCopiesTheShapeButNeverThePosition)
{
    MarkToolCircle base(QPointF(0, 0), 3, 4, 40, 10, 200);
    MarkToolCircle other(QPointF(9, 9), 1, 1, 0, 360);
    // With false as the last argument nothing is copied and the call returns false.
    EXPECT_FALSE(other.SetSub(&base, nullptr, false));
    EXPECT_DOUBLE_EQ(other.GetRadiusX(), 1);
    EXPECT_TRUE(other.SetSub(&base, nullptr, true));
    EXPECT_EQ(other.GetCenter(), QPointF(9, 9));
    EXPECT_DOUBLE_EQ(other.GetRadiusY(), 4);
    EXPECT_EQ(other.GetSegments(), 40);
    EXPECT_DOUBLE_EQ(other.GetEndAngle(), 200);

    MarkToolRectangle rect(0, 0, 1, 1);
    // A rectangle takes nothing from a circle; a rounded rectangle gives it roundness but not its
    // rect.
    EXPECT_FALSE(rect.SetSub(&base, nullptr, true));
    MarkToolRectangle rounded(5, 5, 8, 8);
    rounded.SetRound(true, 2);
    EXPECT_TRUE(rect.SetSub(&rounded, nullptr, true));
    EXPECT_TRUE(rect.IsRound());
    EXPECT_EQ(rect.GetRect(), QRectF(0, 0, 1, 1));

    MarkToolPoint point(1, 1);
    MarkToolPoint slow(2, 2);
    slow.SetPointTime(40);
    EXPECT_TRUE(point.SetSub(&slow, nullptr, true));
    EXPECT_DOUBLE_EQ(point.GetPointTime(), 40);
    EXPECT_EQ(point.GetPos(), QPointF(1, 1));
    // A null source copies nothing and returns false.
    EXPECT_FALSE(point.SetSub(nullptr, nullptr, true));
}

TEST_F(ShapeToolTest, APointMarksOneDotPerPassOfItsLayer)
{
    FakeMarkCard card;
    LayerParamEx layers;
    LayerData layer;
    // Layer 2 is set to three passes without defaults; layer 5 is set to none.
    layers.GetLayerData(2, layer);
    layer.Workcount = 3;
    layer.UseDefault = false;
    layers.SetLayerData(2, layer);
    layers.GetLayerData(5, layer);
    layer.Workcount = 0;
    layers.SetLayerData(5, layer);

    MarkToolPoint point(1, 2);
    point.SetLayerNumber(2);
    const MarkToolResult result = point.Mark(&card, &layers, {}, 0);
    EXPECT_EQ(result.m_nStatus, 0);
    // Each call reads layer, x, y and dwell time, and one call is made per pass.
    EXPECT_EQ(card.Calls().count("AddMarkPointSub(2,1,2,0)"), 3) << card.Calls().join(' ').toStdString();

    card.ClearCalls();
    const double shift[6] = {1, 0, 10, 0, 1, 0};
    // The offset moves the point from (1, 2) to (11, 2), as the expected call shows.
    point.SetCCDOffSet(shift, true, shift, false);
    point.SetPointTime(5);
    point.Mark(&card, &layers, {}, 0);
    EXPECT_EQ(card.Calls().count("AddMarkPointSub(2,11,2,5)"), 3);

    card.ClearCalls();
    point.SetLayerNumber(5);
    point.Mark(&card, &layers, {}, 0);
    point.SetLayerNumber(2);
    point.SetWork(false);
    point.Mark(&card, &layers, {}, 0);
    // No call is made for a layer of zero passes or for a tool that is not set to work.
    EXPECT_TRUE(card.Calls().isEmpty());
}

TEST_F(ShapeToolTest, PathPatternRecordsStartWithTheirDefaults)
{
    // A default record starts with the point spiral type and the same defaults in both spiral
    // sets.
    const DissimilationParam param;
    EXPECT_EQ(param.m_nType, DissimilationParam::PointSpiral);
    EXPECT_FALSE(param.m_bDeleteSource);
    for (const PointSpiralParam& spiral : {param.m_PointSpiralParam, param.m_LineSpiralParam}) {
        EXPECT_DOUBLE_EQ(spiral.m_dbRX, 2.0);
        EXPECT_DOUBLE_EQ(spiral.m_dbRY, 2.0);
        EXPECT_DOUBLE_EQ(spiral.m_dbMinR, 0.1);
        EXPECT_DOUBLE_EQ(spiral.m_HelicalSpace, 0.2);
        EXPECT_EQ(spiral.m_dbResolv, 72);
        EXPECT_EQ(spiral.m_nInCircleNum + spiral.m_nOutCircleNum, 0);
        EXPECT_TRUE(spiral.m_bIn2Outer);
        EXPECT_FALSE(spiral.m_bToPointArray);
    }
    EXPECT_EQ(param.m_PointArrayParam.m_nGenType, 0);
    EXPECT_EQ(param.m_PointArrayParam.m_nSortType, 0);
    EXPECT_DOUBLE_EQ(param.m_PointArrayParam.m_dbDistance, 0.1);
    EXPECT_EQ(param.m_PointArrayParam.m_nPointNum, 10);
    EXPECT_EQ(param.m_PointArrayParam.m_nPointDistance, 2);
}

} // namespace
