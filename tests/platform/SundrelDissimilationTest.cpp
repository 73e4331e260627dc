/*
 * Tests the DissimilationGen generators: a point spiral with optional inner and outer rings, three
 * patterns laid along a polyline (a circular wobble, a sine wave and figure eights), and rows of
 * dots by distance or by count in several orders. Output vectors start filled with kJunk, so each
 * test shows that a call replaces the old points on success and leaves the vector empty on
 * refusal. Geometry is checked through distances to a centre, to the polyline and between
 * neighbouring points, and the degenerate tables list, one change per case, the inputs each
 * generator must refuse.
 */
#include "DissimilationGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Prefilled into outputs before calls, so leftover points would show that a vector was not
// replaced or cleared.
const QVector<QPointF> kJunk = {{99, 99}, {98, 98}};

double distance(QPointF const& a, QPointF const& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Returns 0 for paths of fewer than two points.
double largestStep(QVector<QPointF> const& path)
{
    double step = 0;
    for (int i = 0; i + 1 < path.size(); ++i)
        step = std::max(step, distance(path[i], path[i + 1]));
    return step;
}

// Distance from p to the nearest point of the polyline.
double distanceToPolyline(QPointF const& p, QVector<QPointF> const& polyline)
{
    // With fewer than two points no segment is checked and 1e300 is returned. t projects p onto
    // each segment and is clamped to 0..1, so the nearest point stays between the segment's ends.
    double best = 1e300;
    for (int i = 0; i + 1 < polyline.size(); ++i) {
        const QPointF a = polyline[i], d = polyline[i + 1] - a;
        const double t = std::clamp(QPointF::dotProduct(p - a, d) / QPointF::dotProduct(d, d), 0.0, 1.0);
        best = std::min(best, distance(p, a + d * t));
    }
    return best;
}

// Sets only radii, spacing and resolution; every other field keeps its default.
PointSpiralParam spiral(double rx, double ry, double space, int resolution)
{
    PointSpiralParam p;
    p.m_dbRX = rx;
    p.m_dbRY = ry;
    p.m_HelicalSpace = space;
    p.m_dbResolv = resolution;
    return p;
}

const QVector<QPointF> kStraight = {{0, 0}, {10, 0}};

struct DotCase {
    const char* what;
    int genType;
    double distance;
    int count;
    QVector<QPointF> polyline;
    // Empty by default, for cases that expect refusal.
    QVector<QPointF> expected = {};
};

PointSprialArrayParam dotParam(DotCase const& c)
{
    PointSprialArrayParam p;
    p.m_nGenType = c.genType;
    p.m_dbDistance = c.distance;
    p.m_nPointNum = c.count;
    return p;
}
// Two 10 mm legs meeting at a right angle, to check that patterns round a turn without a jump.
const QVector<QPointF> kCorner = {{0, 0}, {10, 0}, {10, 10}};

} // namespace

TEST(SundrelPointSpiral, RunsFromTheMinimumRadiusOutAndReplacesTheOldPath)
{
    const QPointF centre(5, -3);
    QVector<QPointF> points = kJunk;
    ASSERT_TRUE(DissimilationGen::GenPointHelical(PointSpiralParam(), points, centre));
    // (2.0 - 0.1) / 0.2 turns of 72 points, plus the closing point.
    ASSERT_EQ(points.size(), 685);
    EXPECT_NEAR(distance(points.first(), centre), 0.1, 1e-9);
    EXPECT_NEAR(distance(points.last(), centre), 2.0, 1e-9);
    // Radii must not shrink from one point to the next; the 1e-12 absorbs rounding.
    for (int i = 0; i + 1 < points.size(); ++i)
        EXPECT_LT(distance(points[i], centre), distance(points[i + 1], centre) + 1e-12);
    // One turn further out lies one spacing further away.
    EXPECT_NEAR(distance(points[72], centre) - distance(points[0], centre), 0.2, 1e-9);

    // Only the direction changes; exact equality after reversing means the inward spiral gives the
    // same points bit for bit.
    PointSpiralParam inward;
    inward.m_bIn2Outer = false;
    QVector<QPointF> reversed;
    ASSERT_TRUE(DissimilationGen::GenPointHelical(inward, reversed, centre));
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, points);
}

TEST(SundrelPointSpiral, RingsGrowByTheRadiusIncrease)
{
    PointSpiralParam p;
    p.m_nInCircleNum = 2;
    p.m_nOutCircleNum = 2;
    p.m_dbRIncrease = 0.05;
    QVector<QPointF> points;
    ASSERT_TRUE(DissimilationGen::GenPointHelical(p, points, {0, 0}));
    // Two inner rings, the 685-point spiral and two outer rings of 72 points each: 973 points.
    ASSERT_EQ(points.size(), 2 * 72 + 685 + 2 * 72);
    EXPECT_NEAR(distance(points[0], {0, 0}), 0.05, 1e-9);       // first inner ring
    EXPECT_NEAR(distance(points[72], {0, 0}), 0.1, 1e-9);       // second, at the minimum
    EXPECT_NEAR(distance(points[144], {0, 0}), 0.1, 1e-9);      // the spiral starts there
    // Index 829 is the first point after the spiral's 685, on the first outer ring at the spiral's
    // own 2.0 radius; the second outer ring lies 0.05 further out, at 2.05.
    EXPECT_NEAR(distance(points[144 + 684 + 1], {0, 0}), 2.0, 1e-9);
    EXPECT_NEAR(distance(points.last(), {0, 0}), 2.05, 1e-9);
    // No jump larger than a step round the widest ring plus the increase.
    EXPECT_LT(largestStep(points), 2 * M_PI * 2.05 / 72 + 0.05);
}

TEST(SundrelPointSpiral, DegenerateRecordsGiveNothing)
{
    const struct {
        const char* what;
        std::function<void(PointSpiralParam&)> change;
        QPointF centre;
    } cases[] = {
        {"zero radius", [](PointSpiralParam& p) { p.m_dbRX = 0; }, {0, 0}},
        {"negative radius", [](PointSpiralParam& p) { p.m_dbRY = -1; }, {0, 0}},
        {"minimum radius beyond the radius", [](PointSpiralParam& p) { p.m_dbMinR = 2; }, {0, 0}},
        {"negative minimum radius", [](PointSpiralParam& p) { p.m_dbMinR = -0.1; }, {0, 0}},
        {"zero spacing", [](PointSpiralParam& p) { p.m_HelicalSpace = 0; }, {0, 0}},
        {"NaN spacing", [](PointSpiralParam& p) { p.m_HelicalSpace = kNaN; }, {0, 0}},
        {"resolution 2", [](PointSpiralParam& p) { p.m_dbResolv = 2; }, {0, 0}},
        {"negative rings", [](PointSpiralParam& p) { p.m_nOutCircleNum = -1; }, {0, 0}},
        {"NaN radius increase", [](PointSpiralParam& p) { p.m_dbRIncrease = kNaN; }, {0, 0}},
        {"NaN centre", [](PointSpiralParam&) {}, {kNaN, 0}},
        {"too many points", [](PointSpiralParam& p) { p.m_HelicalSpace = 1e-6; }, {0, 0}},
        {"too many rings", [](PointSpiralParam& p) { p.m_nInCircleNum = 1000000; }, {0, 0}},
    };
    // Each case changes one default field or the centre. Spacing 1e-6 would need about 1.9 / 1e-6
    // turns of 72 points, some 137 million, and a million inner rings 72 million, so both count as
    // too many.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PointSpiralParam p;
        c.change(p);
        QVector<QPointF> points = kJunk;
        EXPECT_FALSE(DissimilationGen::GenPointHelical(p, points, c.centre));
        EXPECT_TRUE(points.isEmpty());
    }
}

TEST(SundrelLinePatterns, WobbleCirclesAroundThePointMovingAlongTheLine)
{
    QVector<QPointF> out = kJunk;
    ASSERT_TRUE(DissimilationGen::GenLineHelical(spiral(0.5, 0.5, 1.0, 36), out, kStraight));
    // Spacing 1.0 on a 10 mm line gives 10 turns of 36 points, 361 in all; point j circles a
    // centre that has moved 10 × j / 360 mm along the line.
    ASSERT_EQ(out.size(), 10 * 36 + 1);
    for (int j = 0; j < out.size(); ++j)
        EXPECT_NEAR(distance(out[j], {10.0 * j / 360, 0}), 0.5, 1e-9);
    // After one full turn of 36 points the centre has advanced exactly one spacing.
    EXPECT_NEAR(out[36].x() - out[0].x(), 1.0, 1e-9);
    EXPECT_NEAR(out[36].y() - out[0].y(), 0.0, 1e-9);

    // The wobble radius of the smallest layer setting is kept as it is.
    ASSERT_TRUE(DissimilationGen::GenLineHelical(spiral(0.005, 0.005, 0.01, 72), out, kCorner));
    for (const QPointF& p : out)
        EXPECT_LT(distanceToPolyline(p, kCorner), 0.005 + 1e-9);
    // Each step is at most one 72nd of the circle's circumference plus one 72nd of the spacing the
    // centre moves per turn.
    EXPECT_LT(largestStep(out), 2 * M_PI * 0.005 / 72 + 0.01 / 72 + 1e-9);
}

TEST(SundrelLinePatterns, SineWaveHasTheWavelengthAndHeight)
{
    QVector<QPointF> out;
    // A 2 mm wavelength and 1 mm height give amplitude 0.5; the 10 mm line holds five waves of 40
    // points, 201 in all.
    ASSERT_TRUE(DissimilationGen::GenSinHelical(spiral(2.0, 1.0, 0.2, 40), out, kStraight));
    ASSERT_EQ(out.size(), 5 * 40 + 1);
    for (const QPointF& p : out)
        EXPECT_NEAR(p.y(), 0.5 * std::sin(2 * M_PI * p.x() / 2.0), 1e-9);
    EXPECT_NEAR(out[10].y(), 0.5, 1e-9); // a quarter wave in: the crest

    // Round a corner it stays within half the height of the line, no jump.
    ASSERT_TRUE(DissimilationGen::GenSinHelical(spiral(2.0, 1.0, 0.2, 40), out, kCorner));
    for (const QPointF& p : out)
        EXPECT_LT(distanceToPolyline(p, kCorner), 0.5 + 1e-9);
    // Neighbouring points stay closer than 0.2 mm even where the line turns.
    EXPECT_LT(largestStep(out), 0.2);
}

TEST(SundrelLinePatterns, FigureEightsStandAcrossTheLine)
{
    QVector<QPointF> out;
    ASSERT_TRUE(DissimilationGen::GenEightHelical(spiral(2.0, 1.0, 0.2, 40), out, kStraight));
    // Same count as the sine: five 2 mm figures along 10 mm, 40 points each, plus the end.
    ASSERT_EQ(out.size(), 5 * 40 + 1);
    double top = -1, bottom = 1;
    for (const QPointF& p : out) {
        top = std::max(top, p.y());
        bottom = std::min(bottom, p.y());
    }
    // The loops reach 0.5 either side of the line, half the 1 mm height.
    EXPECT_NEAR(top, 0.5, 1e-9);
    EXPECT_NEAR(bottom, -0.5, 1e-9);
    // Each figure crosses the line in its middle: half a figure in, back on y 0.
    EXPECT_NEAR(out[20].y(), 0.0, 1e-9);
    EXPECT_NEAR(out[20].x(), 1.0, 1e-9);
    EXPECT_NEAR(out[10].y(), 0.5, 1e-9); // top of the first loop

    ASSERT_TRUE(DissimilationGen::GenEightHelical(spiral(2.0, 1.0, 0.2, 40), out, kCorner));
    EXPECT_LT(largestStep(out), 0.5);
}

TEST(SundrelLinePatterns, DegenerateInputGivesNothing)
{
    using Gen = bool (*)(PointSpiralParam const&, QVector<QPointF>&, QVector<QPointF> const&);
    const Gen line = &DissimilationGen::GenLineHelical;
    const Gen eight = &DissimilationGen::GenEightHelical;
    const Gen sine = &DissimilationGen::GenSinHelical;
    const PointSpiralParam good = spiral(1, 1, 0.2, 36);
    // Width 1e-6 and spacing 1e-6 on a 10 mm line would mean ten million periods or turns of 36
    // points, 360 million points, so all three generators refuse.
    const struct {
        const char* what;
        PointSpiralParam param;
        QVector<QPointF> polyline;
        bool lineOk, eightOk, sineOk;
    } cases[] = {
        {"no points", good, {}, false, false, false},
        {"one point", good, {{1, 1}}, false, false, false},
        {"coincident points", good, {{1, 1}, {1, 1}}, false, false, false},
        {"NaN point", good, {{0, 0}, {kNaN, 1}}, false, false, false},
        {"resolution 2", spiral(1, 1, 0.2, 2), kStraight, false, false, false},
        {"negative height", spiral(1, -1, 0.2, 36), kStraight, false, false, false},
        {"NaN radius", spiral(kNaN, 1, 0.2, 36), kStraight, false, false, false},
        // Figures take their period from the width, the wobble from the spacing.
        {"zero spacing", spiral(1, 1, 0, 36), kStraight, false, true, true},
        {"zero width", spiral(0, 1, 0.2, 36), kStraight, true, false, false},
        {"too many points", spiral(1e-6, 1, 1e-6, 36), kStraight, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case runs all three generators against their own expected result; the output must
        // be empty exactly when a generator refuses.
        for (const auto& [gen, ok] : {std::pair{line, c.lineOk}, {eight, c.eightOk}, {sine, c.sineOk}}) {
            QVector<QPointF> out = kJunk;
            EXPECT_EQ(gen(c.param, out, c.polyline), ok);
            EXPECT_EQ(out.isEmpty(), !ok);
        }
    }
}

TEST(SundrelLinePatterns, GeneratorsRunFromSeveralThreadsAtOnce)
{
    QVector<QPointF> expected;
    ASSERT_TRUE(DissimilationGen::GenLineHelical(spiral(0.3, 0.3, 0.05, 72), expected, kCorner));
    // Four threads each repeat the call 20 times into their own vector; the vector of results is
    // sized before any thread starts, so the captured references stay valid. Matching the
    // single-thread result shows concurrent calls do not disturb one another.
    std::vector<QVector<QPointF>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&result] {
            for (int i = 0; i < 20; ++i)
                DissimilationGen::GenLineHelical(spiral(0.3, 0.3, 0.05, 72), result, kCorner);
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
}

TEST(SundrelPointArray, DotsByDistanceOrCount)
{
    const QVector<QPointF> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    // By distance, dots fall every step from the start, and the end only when a whole step lands
    // on it: at 3 mm the last dot is at 9 and the end at 10 is left out. Round the 40 mm square
    // the dot at 40 mm would repeat (0,0) and is not produced. By count, 3 dots on the open line
    // are 5 mm apart and end on its end, while 4 dots round the closed square are 10 mm apart,
    // dividing its full length.
    const DotCase cases[] = {
        {"every 2.5 mm", 0, 2.5, 0, kStraight, {{0, 0}, {2.5, 0}, {5, 0}, {7.5, 0}, {10, 0}}},
        {"every 3 mm", 0, 3, 0, kStraight, {{0, 0}, {3, 0}, {6, 0}, {9, 0}}},
        {"every 10 mm round a square", 0, 10, 0, square, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"3 dots", 1, 0, 3, kStraight, {{0, 0}, {5, 0}, {10, 0}}},
        {"1 dot", 1, 0, 1, kStraight, {{0, 0}}},
        {"4 dots round a square", 1, 0, 4, square, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"a single point", 0, 1, 0, {{3, 4}}, {{3, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QVector<QPointF> out = kJunk;
        ASSERT_TRUE(DissimilationGen::GenPointArrayHelical(dotParam(c), out, c.polyline));
        ASSERT_EQ(out.size(), c.expected.size());
        for (int i = 0; i < out.size(); ++i)
            EXPECT_LT(distance(out[i], c.expected[i]), 1e-9) << "dot " << i;
    }
}

TEST(SundrelPointArray, SortTypesReorderTheDots)
{
    // Five dots at 0, 2.5, 5, 7.5 and 10 (indices 0 to 4). Sort type 1 takes the ends alternately
    // inward; type 2 takes every interval-th dot from index 0, then from 1, and so on, so interval
    // 3 gives indices 0, 3, 1, 4, 2, and interval 0 keeps the order.
    const struct {
        int sortType;
        int interval;
        QVector<double> xs;
    } cases[] = {
        {0, 2, {0, 2.5, 5, 7.5, 10}},
        {1, 2, {0, 10, 2.5, 7.5, 5}},
        {2, 2, {0, 5, 10, 2.5, 7.5}},
        {2, 3, {0, 7.5, 2.5, 10, 5}},
        {2, 0, {0, 2.5, 5, 7.5, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sortType << "/" << c.interval);
        PointSprialArrayParam p;
        p.m_nGenType = 1;
        p.m_nPointNum = 5;
        p.m_nSortType = c.sortType;
        // The interval goes in through m_nPointDistance.
        p.m_nPointDistance = c.interval;
        QVector<QPointF> out;
        ASSERT_TRUE(DissimilationGen::GenPointArrayHelical(p, out, kStraight));
        ASSERT_EQ(out.size(), c.xs.size());
        for (int i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i].x(), c.xs[i], 1e-9);
    }
}

TEST(SundrelPointArray, DegenerateRecordsGiveNothing)
{
    // Steps of 1e-9 mm over 10 mm would need ten billion dots, and a count of twenty million is
    // refused as too many as well.
    const DotCase cases[] = {
        {"zero distance", 0, 0, 10, kStraight},
        {"negative distance", 0, -1, 10, kStraight},
        {"NaN distance", 0, kNaN, 10, kStraight},
        {"zero dots", 1, 0.1, 0, kStraight},
        {"negative dots", 1, 0.1, -5, kStraight},
        {"unknown generation type", 2, 0.1, 10, kStraight},
        {"no points", 0, 0.1, 10, {}},
        {"NaN point", 0, 0.1, 10, {{0, 0}, {kNaN, 0}}},
        {"too many dots by distance", 0, 1e-9, 10, kStraight},
        {"too many dots by count", 1, 0.1, 20000000, kStraight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QVector<QPointF> out = kJunk;
        EXPECT_FALSE(DissimilationGen::GenPointArrayHelical(dotParam(c), out, c.polyline));
        EXPECT_TRUE(out.isEmpty());
    }
}
