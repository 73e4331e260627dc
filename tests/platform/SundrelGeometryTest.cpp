/*
 * Tests the geometry helpers: ChangeAngle rotates a point about a centre, CalcCircle finds the
 * circle through the first three points, and CalcStartEndAngle gives an arc's start and end angles
 * in degrees. It also tests DistancePP, the distance between two points, and BezierFit, which
 * flattens a quadratic Bézier curve. Refusal cases start their outputs as NaN and check that the
 * helpers leave defined values instead: zero radius, a given centre, zero angles. One test ties
 * CalcCircle and CalcStartEndAngle together by walking the arc and checking that it passes the
 * middle point.
 */
#include "GeometryHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kTol = 1e-9;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

void expectNear(QPointF const& actual, QPointF const& expected, double tol = kTol)
{
    EXPECT_NEAR(actual.x(), expected.x(), tol);
    EXPECT_NEAR(actual.y(), expected.y(), tol);
}

} // namespace

TEST(SundrelGeometry, ChangeAngleTurnsPlusXTowardPlusYInDegrees)
{
    struct Case {
        QPointF point, centre;
        double angle;
        QPointF expected;
    };
    // Rotation is counter-clockwise in degrees. For example, (12,5) about (10,5) has radius 2, and
    // turning it 45° adds 2·cos 45° = √2 on each axis. A centre equal to the point, or a full turn
    // of 360°, leaves the point in place.
    const Case cases[] = {
        {{1, 0}, {0, 0}, 90, {0, 1}},
        {{1, 0}, {0, 0}, -90, {0, -1}},
        {{0, 1}, {0, 0}, 90, {-1, 0}},
        {{3, 2}, {2, 2}, 180, {1, 2}},
        {{12, 5}, {10, 5}, 45, {10 + std::sqrt(2.0), 5 + std::sqrt(2.0)}},
        {{7, -3}, {1, 1}, 360, {7, -3}},
        {{4, 4}, {4, 4}, 33, {4, 4}},
        // A damaged angle must not turn the point into NaN.
        {{2, 3}, {0, 0}, kNaN, {2, 3}},
        {{2, 3}, {0, 0}, kInf, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle);
        expectNear(ChangeAngle(c.point, c.centre, c.angle), c.expected);
    }
}

TEST(SundrelGeometry, CalcCircleFindsTheCircleThroughThreePoints)
{
    struct Case {
        QVector<QPointF> points;
        double cx, cy, r;
    };
    // (0,0), (6,0), (0,8) form a right triangle, so the centre is the midpoint of the hypotenuse,
    // (3,4), with radius 5.
    const Case cases[] = {
        {{{1, 0}, {0, 1}, {-1, 0}}, 0, 0, 1},
        {{{15, 10}, {10, 15}, {5, 10}}, 10, 10, 5},
        {{{0, 0}, {6, 0}, {0, 8}}, 3, 4, 5},
        // Far from the origin, with a fourth point that is ignored.
        {{{1001, 2000}, {1000, 2001}, {999, 2000}, {0, 0}}, 1000, 2000, 1},
    };
    for (const Case& c : cases) {
        // Seeded with -1 so that a call leaving its outputs untouched fails the check.
        double cx = -1, cy = -1, r = -1;
        EXPECT_TRUE(CalcCircle(c.points, cx, cy, r));
        EXPECT_NEAR(cx, c.cx, 1e-9);
        EXPECT_NEAR(cy, c.cy, 1e-9);
        EXPECT_NEAR(r, c.r, 1e-9);
    }
}

TEST(SundrelGeometry, CalcCircleRefusesDegeneratePointsWithoutNaN)
{
    struct Case {
        const char* what;
        QVector<QPointF> points;
        QPointF centre;
    };
    // After a refusal the radius must be 0 and the centre must equal the listed point. That is the
    // first point in most cases, but the origin when there are no points or the first point is
    // infinite.
    const Case cases[] = {
        {"collinear", {{1, 1}, {2, 2}, {5, 5}}, {1, 1}},
        {"collinear, middle outside", {{0, 0}, {10, 0}, {5, 0}}, {0, 0}},
        {"all coincident", {{3, 4}, {3, 4}, {3, 4}}, {3, 4}},
        {"first two coincident", {{3, 4}, {3, 4}, {7, 1}}, {3, 4}},
        {"last two coincident", {{3, 4}, {7, 1}, {7, 1}}, {3, 4}},
        {"first equals last", {{3, 4}, {7, 1}, {3, 4}}, {3, 4}},
        {"two points", {{2, 2}, {4, 4}}, {2, 2}},
        {"no points", {}, {0, 0}},
        {"NaN point", {{1, 0}, {kNaN, 1}, {-1, 0}}, {1, 0}},
        {"infinite first point", {{kInf, 0}, {0, 1}, {-1, 0}}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double cx = kNaN, cy = kNaN, r = kNaN;
        EXPECT_FALSE(CalcCircle(c.points, cx, cy, r));
        EXPECT_EQ(r, 0.0);
        EXPECT_EQ(cx, c.centre.x());
        EXPECT_EQ(cy, c.centre.y());
    }
}

TEST(SundrelGeometry, CalcStartEndAngleRunsFromFirstThroughSecondToThird)
{
    struct Case {
        QVector<QPointF> points;
        double start, end;
    };
    // The end angle may be negative or above 360 so that going from start to end passes the second
    // point. For example, (0,-1), (1,0), (0,1) starts at 270 and rises through 0 to 360 + 90 =
    // 450.
    const Case cases[] = {
        {{{1, 0}, {0, 1}, {-1, 0}}, 0, 180},     // rising angles
        {{{1, 0}, {0, -1}, {-1, 0}}, 0, -180},   // falling angles
        {{{0, 1}, {1, 0}, {0, -1}}, 90, -90},
        {{{0, -1}, {1, 0}, {0, 1}}, 270, 450},   // rising through 0
        {{{1, 0}, {-1, 0}, {0, -1}}, 0, 270},    // more than half a turn
    };
    for (const Case& c : cases) {
        double cx, cy, r;
        ASSERT_TRUE(CalcCircle(c.points, cx, cy, r));
        double start = kNaN, end = kNaN;
        EXPECT_TRUE(CalcStartEndAngle(c.points, cx, cy, r, start, end));
        EXPECT_NEAR(start, c.start, 1e-9);
        EXPECT_NEAR(end, c.end, 1e-9);
    }
}

TEST(SundrelGeometry, ArcAnglesStepThroughTheMiddlePointLikeTheCircleTool)
{
    // Random-looking triples: walking from start to end in small steps, as the
    // circle tool builds its edges, must pass near the second point.
    const QVector<QVector<QPointF>> triples = {
        {{12, 3}, {4, 9}, {-2, 1}},
        {{-2, 1}, {4, 9}, {12, 3}},
        {{5, 5}, {8, 1}, {2, 0}},
        {{0.5, 7.25}, {3.5, 2}, {-6, -1}},
    };
    for (const auto& pts : triples) {
        double cx, cy, r, start, end;
        ASSERT_TRUE(CalcCircle(pts, cx, cy, r));
        ASSERT_TRUE(CalcStartEndAngle(pts, cx, cy, r, start, end));
        const auto at = [&](double deg) {
            const double a = deg * M_PI / 180.0;
            return QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
        };
        expectNear(at(start), pts[0], 1e-9);
        expectNear(at(end), pts[2], 1e-9);
        double nearest = 1e9;
        // Steps through the sweep in 3600 equal parts and takes the closest approach to the middle
        // point, which must be within 1 % of the radius.
        for (int i = 0; i <= 3600; ++i)
            nearest = std::min(nearest, DistancePP(at(start + (end - start) * i / 3600.0), pts[1]));
        EXPECT_LT(nearest, r * 0.01);
    }
}

TEST(SundrelGeometry, CalcStartEndAngleRefusesBadInput)
{
    const QVector<QPointF> good = {{1, 0}, {0, 1}, {-1, 0}};
    double start = kNaN, end = kNaN;
    // Refusals covered: fewer than three points, zero radius, a NaN centre and an infinite radius.
    // Each must leave start and end at 0.
    EXPECT_FALSE(CalcStartEndAngle({{1, 0}, {0, 1}}, 0, 0, 1, start, end));
    EXPECT_FALSE(CalcStartEndAngle(good, 0, 0, 0, start, end));
    EXPECT_FALSE(CalcStartEndAngle(good, kNaN, 0, 1, start, end));
    EXPECT_FALSE(CalcStartEndAngle(good, 0, 0, kInf, start, end));
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 0.0);
}

TEST(SundrelGeometry, DistancePP)
{
    EXPECT_DOUBLE_EQ(DistancePP({0, 0}, {3, 4}), 5.0);
    EXPECT_DOUBLE_EQ(DistancePP({-1, -1}, {-1, -1}), 0.0);
    // Squaring a 2e200 difference would pass the largest double (about 1.8e308), so getting
    // exactly 2e200 needs a computation that does not square the raw difference.
    EXPECT_DOUBLE_EQ(DistancePP({1e200, 0}, {-1e200, 0}), 2e200);
}

TEST(SundrelGeometry, BezierFitStartsAndEndsExactlyOnTheControlPolygon)
{
    // Seeded with a junk point to show that BezierFit replaces the output rather than appending to
    // it.
    QVector<QPointF> out{{99, 99}};
    BezierFit({}, out);
    EXPECT_TRUE(out.isEmpty());

    BezierFit({{1, 2}}, out);
    EXPECT_EQ(out, (QVector<QPointF>{{1, 2}}));

    BezierFit({{1, 2}, {5, 7}}, out);
    EXPECT_EQ(out, (QVector<QPointF>{{1, 2}, {5, 7}}));

    // Control x values rise from 0.1 through 64.7 to 128.3, so x(t) rises steadily over 0..1 and
    // each x maps to a single t.
    const QPointF p0(0.1, 0.3), p1(64.7, 128.9), p2(128.3, 0.7);
    BezierFit({p0, p1, p2}, out);
    ASSERT_GE(out.size(), 3);
    EXPECT_EQ(out.first(), p0);
    EXPECT_EQ(out.last(), p2);
    // Every point lies on the quadratic curve for some t, in order of t.
    double lastT = -1;
    for (const QPointF& q : out) {
        // For this curve x(t) is monotonic, so t follows from x by bisection.
        double lo = 0, hi = 1;
        // Sixty halvings narrow t to about 2⁻⁶⁰, well under the 1e-6 check on y.
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            const double x = (1 - mid) * (1 - mid) * p0.x() + 2 * (1 - mid) * mid * p1.x()
                             + mid * mid * p2.x();
            (x < q.x() ? lo : hi) = mid;
        }
        const double t = lo;
        const double y = (1 - t) * (1 - t) * p0.y() + 2 * (1 - t) * t * p1.y() + t * t * p2.y();
        EXPECT_NEAR(q.y(), y, 1e-6);
        // The fitted points must come in order of t, never stepping back.
        EXPECT_GT(t, lastT - 1e-12);
        lastT = t;
    }
}
