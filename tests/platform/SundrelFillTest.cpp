/*
 * Tests FillMarkTool::FillEdges, which hatches closed outlines with lines, zigzags or concentric
 * rings, and FillMarkTool::MostPoints, which gives an upper bound on the points a fill will lay.
 * Helpers build outlines such as rectangles, a U, stars, circles, a comb and letter strokes, and
 * build a FillParam from positional arguments. The tests check where lines fall, which way they
 * run, and how each fill type groups them into polylines. They also check that holes stay empty,
 * that bad records give nothing, and that the million-line cap gives an empty result with exactly
 * one Qt warning. SundrelTesting::FillPointsMade is read before and after calls to see whether the
 * generator produced points.
 */
#include "FillMarkTool.h"
#include "SundrelTesting.h"

#include <QRectF>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

using Polylines = QVector<QVector<QPointF>>;

// One tolerance for comparing points and for the open-bounded inside tests, so points lying on an
// outline count as inside.
constexpr double kTol = 1e-6;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// These values go straight into m_nFillType, so their order matters: OneWay is 0 and Concentric is
// 4. The bad-record test relies on 5 and -1 being unknown types.
enum { OneWay, BackAndForth, WholeBow, SegmentedBow, Concentric };

// Closed outline of five points whose last point repeats the first. For example, rectangle(0, 0,
// 10, 10) gives (0,0), (10,0), (10,10), (0,10), (0,0).
QVector<QPointF> rectangle(double x, double y, double w, double h)
{
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
}

// A U open toward +Y: 10 x 10 with a notch 3..7 wide from y = 3 up.
QVector<QPointF> uShape()
{
    return {{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}, {0, 0}};
}

// The tolerance widens the square and narrows the notch, so points on the outline pass. The notch
// has no upper y bound because it is open at the top.
bool insideU(QPointF const& p)
{
    const bool inSquare = p.x() > -kTol && p.x() < 10 + kTol && p.y() > -kTol && p.y() < 10 + kTol;
    const bool inNotch = p.x() > 3 + kTol && p.x() < 7 - kTol && p.y() > 3 + kTol;
    return inSquare && !inNotch;
}

// The angle is in degrees, as the angle test's conversion shows. The offset acts as an indent and
// rings sets m_nEdgeCnt. Setting m_bEnable keeps every test's record switched on.
FillParam fillParam(int type, double distance, double angle = 0, double offset = 0, int rings = 0)
{
    FillParam p;
    p.m_bEnable = true;
    p.m_nFillType = type;
    p.m_dbDistance = distance;
    p.m_dbAngle = angle;
    p.m_dbOffset = offset;
    p.m_nEdgeCnt = rings;
    return p;
}

// Takes first() as the seed, so the polyline must not be empty.
QRectF boundsOf(QVector<QPointF> const& polyline)
{
    double x0 = polyline.first().x(), x1 = x0, y0 = polyline.first().y(), y1 = y0;
    for (const QPointF& p : polyline) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

void expectRect(QRectF const& actual, QRectF const& expected)
{
    EXPECT_NEAR(actual.left(), expected.left(), kTol);
    EXPECT_NEAR(actual.top(), expected.top(), kTol);
    EXPECT_NEAR(actual.right(), expected.right(), kTol);
    EXPECT_NEAR(actual.bottom(), expected.bottom(), kTol);
}

void expectPoint(QPointF const& actual, QPointF const& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), kTol);
    EXPECT_NEAR(actual.y(), expected.y(), kTol);
}

// The hatch pieces of a fill: (y, from x, to x) of every horizontal step,
// sorted, whatever polyline they belong to and whichever way they run.
QVector<std::tuple<double, double, double>> horizontalPieces(Polylines const& lines)
{
    QVector<std::tuple<double, double, double>> pieces;
    // Only steps whose two ends share a y count as pieces. Links that change y are dropped, so
    // fills of different types can be compared by their hatch segments alone. Values are rounded
    // to 1e-6 so that float noise does not split equal pieces.
    for (const auto& line : lines)
        for (int i = 0; i + 1 < line.size(); ++i)
            if (std::fabs(line[i].y() - line[i + 1].y()) < kTol)
                pieces.append({std::round(line[i].y() * 1e6) / 1e6,
                               std::round(std::min(line[i].x(), line[i + 1].x()) * 1e6) / 1e6,
                               std::round(std::max(line[i].x(), line[i + 1].x()) * 1e6) / 1e6});
    // Sorting removes any dependence on polyline order and direction.
    std::sort(pieces.begin(), pieces.end());
    return pieces;
}

// The tools' base class has a member of the generator's name; the qualified
// call must still reach the generator from inside such a class.
struct ToolWithFillMember {
    Polylines fills;
    // Inside this struct the name FillMarkTool means the method, so the leading :: is what reaches
    // the class. A 2 x 2 square at distance 1 hatches lines at y 0.5 and 1.5, which is two
    // polylines.
    void FillMarkTool() { fills = ::FillMarkTool::FillEdges({rectangle(0, 0, 2, 2)}, fillParam(0, 1.0)); }
};

class WarningCatcher
{
public:
    // The count is static because the handler is a plain function pointer with no object to reach.
    // Each catcher resets it, so only one catcher should live at a time. The destructor reinstalls
    // whatever handler was there before.
    WarningCatcher() { s_count = 0, m_previous = qInstallMessageHandler(&handler); }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    int count() const { return s_count; }

private:
    static void handler(QtMsgType type, QMessageLogContext const&, QString const&)
    {
        // Other message types, including debug and critical, are not counted.
        if (type == QtWarningMsg)
            ++s_count;
    }
    static int s_count;
    QtMessageHandler m_previous;
};
int WarningCatcher::s_count = 0;

} // namespace

TEST(SundrelFill, SquareOneWayGivesTenLinesHalfADistanceInside)
{
    // A 10 x 10 square at distance 1 starts half a distance in, so lines fall at y 0.5, 1.5, …
    // 9.5. That is ten lines, each of two points running from x 0 to x 10.
    const Polylines lines = FillMarkTool::FillEdges({rectangle(0, 0, 10, 10)}, fillParam(OneWay, 1.0));
    ASSERT_EQ(lines.size(), 10);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(lines[i].size(), 2);
        expectPoint(lines[i][0], {0, 0.5 + i});
        expectPoint(lines[i][1], {10, 0.5 + i});
    }
}

TEST(SundrelFill, ReachableFromAClassWithAFillMarkToolMember)
{
    ToolWithFillMember tool;
    tool.FillMarkTool();
    // Same 2 x 2 hatch as the helper struct lays: two lines.
    EXPECT_EQ(tool.fills.size(), 2);
}

TEST(SundrelFill, BackAndForthAlternatesTheDirection)
{
    const Polylines lines =
        FillMarkTool::FillEdges({rectangle(0, 0, 10, 10)}, fillParam(BackAndForth, 1.0));
    ASSERT_EQ(lines.size(), 10);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(lines[i].size(), 2);
        // Even lines run from x 0 to 10 and odd lines run back from 10 to 0.
        const double from = i % 2 == 0 ? 0 : 10;
        expectPoint(lines[i][0], {from, 0.5 + i});
        expectPoint(lines[i][1], {10 - from, 0.5 + i});
    }
}

TEST(SundrelFill, BowTypesJoinAConvexShapeIntoOneZigzag)
{
    for (int type : {WholeBow, SegmentedBow}) {
        SCOPED_TRACE(type);
        // On a convex shape both bow types chain all ten lines into one polyline of 20 points.
        // Line i gives points 2i and 2i+1, and the link between lines alternates between the right
        // and left sides.
        const Polylines lines = FillMarkTool::FillEdges({rectangle(0, 0, 10, 10)}, fillParam(type, 1.0));
        ASSERT_EQ(lines.size(), 1);
        const auto& zigzag = lines.first();
        ASSERT_EQ(zigzag.size(), 20);
        for (int i = 0; i < 10; ++i) {
            const double from = i % 2 == 0 ? 0 : 10;
            expectPoint(zigzag[2 * i], {from, 0.5 + i});
            expectPoint(zigzag[2 * i + 1], {10 - from, 0.5 + i});
        }
    }
}

TEST(SundrelFill, ConcentricRingsRunAllTheWayIn)
{
    // Rings sit at insets 0.5, 1.5, … 4.5. A sixth ring at 5.5 would pass the centre at 5, so
    // there are five.
    const Polylines rings = FillMarkTool::FillEdges({rectangle(0, 0, 10, 10)}, fillParam(Concentric, 1.0));
    ASSERT_EQ(rings.size(), 5);
    for (int k = 0; k < 5; ++k) {
        const double inset = 0.5 + k;
        EXPECT_EQ(rings[k].first(), rings[k].last()) << "ring " << k << " is closed";
        expectRect(boundsOf(rings[k]), QRectF(QPointF(inset, inset), QPointF(10 - inset, 10 - inset)));
    }
}

TEST(SundrelFill, ConcentricRingsOfAFinelyDrawnCircleStayRound)
{
    // Rings are stepped inward one from the other and thinned on the way;
    // neither may let them drift from the exact offsets.
    QVector<QPointF> circle;
    // Gives 3601 points with the last repeating the first, so the radius-20 outline is closed.
    for (int i = 0; i <= 3600; ++i)
        circle.append(QPointF(20 * std::cos(2 * M_PI * i / 3600), 20 * std::sin(2 * M_PI * i / 3600)));
    const Polylines rings = FillMarkTool::FillEdges({circle}, fillParam(Concentric, 0.1));
    // At distance 0.1 the rings have radii 19.95 down to 0.05, which is 20 / 0.1 = 200 rings. Only
    // every seventh ring is checked, each against 20 − (k + 0.5) × 0.1.
    ASSERT_EQ(rings.size(), 200);
    for (int k = 0; k < rings.size(); k += 7) {
        const double expected = 20 - (k + 0.5) * 0.1;
        for (const QPointF& p : rings[k])
            ASSERT_NEAR(std::hypot(p.x(), p.y()), expected, 0.002) << "ring " << k;
    }
}

TEST(SundrelFill, IndentAndEdgeRingsShrinkTheHatch)
{
    // An indent of 1 shrinks the region to 1..9. Lines then fall at y 1.5 … 8.5, eight of them,
    // each from x 1 to 9.
    const Polylines indented =
        FillMarkTool::FillEdges({rectangle(0, 0, 10, 10)}, fillParam(OneWay, 1.0, 0, 1.0));
    ASSERT_EQ(indented.size(), 8);
    for (int i = 0; i < 8; ++i) {
        expectPoint(indented[i][0], {1, 1.5 + i});
        expectPoint(indented[i][1], {9, 1.5 + i});
    }

    // Two edge rings at insets 0.5 and 1.5 come first. The hatch fills what lies inside inset 2:
    // six lines at y 2.5 … 7.5, each from x 2 to 8.
    const Polylines ringed =
        FillMarkTool::FillEdges({rectangle(0, 0, 10, 10)}, fillParam(OneWay, 1.0, 0, 0, 2));
    ASSERT_EQ(ringed.size(), 2 + 6);
    expectRect(boundsOf(ringed[0]), QRectF(QPointF(0.5, 0.5), QPointF(9.5, 9.5)));
    expectRect(boundsOf(ringed[1]), QRectF(QPointF(1.5, 1.5), QPointF(8.5, 8.5)));
    for (int i = 0; i < 6; ++i) {
        expectPoint(ringed[2 + i][0], {2, 2.5 + i});
        expectPoint(ringed[2 + i][1], {8, 2.5 + i});
    }

    // Rings never go past the middle.
    const Polylines manyRings =
        FillMarkTool::FillEdges({rectangle(0, 0, 10, 10)}, fillParam(OneWay, 1.0, 0, 0, 1000));
    // Five rings (insets 0.5 … 4.5) fill the square, so the hatch adds nothing.
    EXPECT_EQ(manyRings.size(), 5);
}

TEST(SundrelFill, AngleTurnsTheLinesAndKeepsTheirSpacing)
{
    const struct {
        double angle;
    } cases[] = {{90}, {30}, {-45}, {135}, {400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const Polylines lines =
            FillMarkTool::FillEdges({rectangle(0, 0, 10, 10)}, fillParam(OneWay, 1.0, c.angle));
        // In a 10 x 10 square with spacing 1, every tested angle leaves more than eight lines.
        ASSERT_GT(lines.size(), 8);
        const double a = c.angle * M_PI / 180;
        const QPointF along(std::cos(a), std::sin(a));
        // across is along turned by +90°. A line's dot product with across is its offset from the
        // origin, so consecutive OneWay lines must step by exactly the distance, 1, in that
        // direction.
        const QPointF across(-along.y(), along.x());
        // A sentinel that skips the spacing check for the first line.
        double lastOffset = -1e9;
        for (const auto& line : lines) {
            ASSERT_EQ(line.size(), 2);
            const QPointF d = line[1] - line[0];
            const double length = std::hypot(d.x(), d.y());
            EXPECT_NEAR(d.x() / length, along.x(), 1e-6);
            EXPECT_NEAR(d.y() / length, along.y(), 1e-6);
            for (const QPointF& p : line) {
                EXPECT_TRUE(p.x() > -kTol && p.x() < 10 + kTol && p.y() > -kTol && p.y() < 10 + kTol)
                    << p.x() << "," << p.y();
            }
            const double offset = QPointF::dotProduct(line[0], across);
            if (lastOffset > -1e9) {
                EXPECT_NEAR(offset - lastOffset, 1.0, 1e-6);
            }
            lastOffset = offset;
        }
    }
}

TEST(SundrelFill, InnerContoursAreHoles)
{
    // Both orientations of the inner contour, and an outer one left unclosed.
    const QVector<QPointF> openOuter = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    QVector<QPointF> reversedHole = rectangle(3, 3, 4, 4);
    std::reverse(reversedHole.begin(), reversedHole.end());
    for (const auto& hole : {rectangle(3, 3, 4, 4), reversedHole}) {
        const Polylines lines = FillMarkTool::FillEdges({openOuter, hole}, fillParam(OneWay, 1.0));
        // Six lines miss the hole (y 0.5, 1.5, 2.5, 7.5, 8.5, 9.5). Four lines at y 3.5 … 6.5 are
        // split in two by it, giving 6 + 8 = 14.
        EXPECT_EQ(lines.size(), 6 + 4 * 2);
        for (const auto& line : lines) {
            const double y = line[0].y();
            const double x0 = std::min(line[0].x(), line[1].x());
            const double x1 = std::max(line[0].x(), line[1].x());
            // Between y 3 and 7 a line must end by the hole's left side or start at its right
            // side.
            if (y > 3 && y < 7) {
                EXPECT_TRUE(x1 <= 3 + kTol || x0 >= 7 - kTol) << "crosses the hole at y " << y;
            }
        }
    }
}

TEST(SundrelFill, EveryPatternHatchesTheSameLinesAndBowsStayInside)
{
    const Polylines reference = FillMarkTool::FillEdges({uShape()}, fillParam(OneWay, 1.0));
    // Three full-width lines at y 0.5 … 2.5, then seven rows at y 3.5 … 9.5 each split into two
    // arms: 3 + 14 = 17.
    ASSERT_EQ(reference.size(), 3 + 7 * 2);
    const auto expectedPieces = horizontalPieces(reference);

    QMap<int, int> polylineCounts;
    for (int type : {BackAndForth, WholeBow, SegmentedBow}) {
        SCOPED_TRACE(type);
        const Polylines lines = FillMarkTool::FillEdges({uShape()}, fillParam(type, 1.0));
        polylineCounts[type] = lines.size();
        // Whatever the grouping, each type must cover exactly OneWay's hatch segments.
        EXPECT_EQ(horizontalPieces(lines), expectedPieces);
        for (const auto& line : lines) {
            for (int i = 0; i + 1 < line.size(); ++i) {
                // Sample each step: a link across the notch would leave the U.
                for (double t : {0.0, 0.25, 0.5, 0.75, 1.0})
                    EXPECT_TRUE(insideU(line[i] + (line[i + 1] - line[i]) * t))
                        << line[i].x() << "," << line[i].y() << " -> " << line[i + 1].x() << ","
                        << line[i + 1].y();
            }
        }
    }
    // The segmented bow finishes the bottom and one arm, then does the other.
    EXPECT_EQ(polylineCounts[SegmentedBow], 2);
    // The whole bow sweeps line by line and has to jump across the notch.
    EXPECT_GT(polylineCounts[WholeBow], polylineCounts[SegmentedBow]);
}

TEST(SundrelFill, BowLinksFollowTheOutlineAroundCorners)
{
    // A diamond: between two lines the outline may turn at a vertex, and the
    // link must turn with it instead of cutting the corner.
    // The right corner lies between the lines at 4.5 and 5.5, where the zigzag
    // turns on the right; the left one between 5.5 and 6.5, where it turns left.
    const QVector<QPointF> diamond = {{5, 0}, {10, 5.2}, {5, 10}, {0, 5.8}, {5, 0}};
    for (int type : {WholeBow, SegmentedBow}) {
        SCOPED_TRACE(type);
        const Polylines lines = FillMarkTool::FillEdges({diamond}, fillParam(type, 1.0));
        ASSERT_EQ(lines.size(), 1);
        bool passesRightCorner = false, passesLeftCorner = false;
        for (const QPointF& p : lines.first()) {
            // The vertex itself must be one of the zigzag points, which shows the link followed
            // the outline around the corner.
            passesRightCorner |= std::hypot(p.x() - 10, p.y() - 5.2) < kTol;
            passesLeftCorner |= std::hypot(p.x() - 0, p.y() - 5.8) < kTol;
            // Inside the convex diamond: left of (or on) every side.
            for (int i = 0; i + 1 < diamond.size(); ++i) {
                const QPointF side = diamond[i + 1] - diamond[i];
                const QPointF to = p - diamond[i];
                // The cross product of a side with the vector to p is non-negative when p lies
                // left of or on that side. For this counter-clockwise diamond that means inside.
                EXPECT_GE(side.x() * to.y() - side.y() * to.x(), -kTol);
            }
        }
        EXPECT_TRUE(passesRightCorner);
        EXPECT_TRUE(passesLeftCorner);
    }
}

TEST(SundrelFill, BadRecordsOrEdgesGiveNoLines)
{
    const Polylines square = {rectangle(0, 0, 10, 10)};
    const struct {
        const char* what;
        Polylines edges;
        FillParam param;
    } cases[] = {
        {"zero distance", square, fillParam(OneWay, 0)},
        {"negative distance", square, fillParam(BackAndForth, -1)},
        {"NaN distance", square, fillParam(OneWay, kNaN)},
        {"infinite distance", square, fillParam(OneWay, kInf)},
        {"NaN angle", square, fillParam(OneWay, 1, kNaN)},
        {"infinite offset", square, fillParam(OneWay, 1, 0, kInf)},
        {"unknown fill type", square, fillParam(5, 1)},
        {"negative fill type", square, fillParam(-1, 1)},
        {"indent past the middle", square, fillParam(Concentric, 1, 0, 5.5)},
        {"NaN point", {{{0, 0}, {10, 0}, {kNaN, 10}, {0, 10}}}, fillParam(OneWay, 1)},
        {"absurd coordinate", {{{0, 0}, {1e12, 0}, {0, 10}}}, fillParam(OneWay, 1)},
        {"two-point polyline", {{{0, 0}, {10, 10}}}, fillParam(OneWay, 1)},
        {"collinear points", {{{0, 0}, {5, 5}, {10, 10}}}, fillParam(OneWay, 1)},
        {"no edges", {}, fillParam(OneWay, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(FillMarkTool::FillEdges(c.edges, c.param).isEmpty());
    }
}

TEST(SundrelFill, MoreThanAMillionLinesGiveNoneAndAWarning)
{
    const Polylines square = {rectangle(0, 0, 10, 10)};
    for (int type : {OneWay, WholeBow, Concentric}) {
        // A 10-wide square at 1e-6 asks for 10 million lines, past the million-line cap, and
        // 1e-300 asks for far more. Each call must return nothing and warn exactly once.
        for (double distance : {1e-6, 1e-300}) {
            SCOPED_TRACE(testing::Message() << type << " at " << distance);
            WarningCatcher warnings;
            EXPECT_TRUE(FillMarkTool::FillEdges(square, fillParam(type, distance)).isEmpty());
            EXPECT_EQ(warnings.count(), 1);
        }
    }
    WarningCatcher warnings;
    // Two million edge rings at distance 1e-6 is also refused, with one warning.
    EXPECT_TRUE(FillMarkTool::FillEdges(square, fillParam(OneWay, 1e-6, 0, 0, 2000000)).isEmpty());
    EXPECT_EQ(warnings.count(), 1);
}

namespace {

// Sums point counts as qint64, matching what MostPoints returns.
qint64 pointsOf(Polylines const& lines)
{
    qint64 points = 0;
    for (const auto& line : lines)
        points += line.size();
    return points;
}

// Alternates outer and inner radii every π / tips radians, giving 2 × tips points. The first point
// is not repeated, so the outline is left open.
QVector<QPointF> star(int tips, double outer, double inner, QPointF centre = {})
{
    QVector<QPointF> points;
    for (int i = 0; i < 2 * tips; ++i) {
        const double a = M_PI * i / tips;
        const double r = i % 2 ? inner : outer;
        points.append(centre + QPointF(r * std::cos(a), r * std::sin(a)));
    }
    return points;
}

// Gives segments + 1 points, the last equal to the first.
QVector<QPointF> circle(QPointF centre, double radius, int segments)
{
    QVector<QPointF> points;
    for (int i = 0; i <= segments; ++i)
        points.append(centre + QPointF(radius * std::cos(2 * M_PI * i / segments),
                                       radius * std::sin(2 * M_PI * i / segments)));
    return points;
}

// Teeth 0.5 wide and 19 tall on a base 1 tall: a line across the teeth
// crosses the outline 2 x 40 times.
QVector<QPointF> comb()
{
    // Starts at (0,0). Each tooth adds four points rising to y 20 and back to y 1, and the outline
    // ends at (40,0) without repeating the start.
    QVector<QPointF> points{{0, 0}};
    for (int i = 0; i < 40; ++i)
        points << QPointF(i, 20) << QPointF(i + 0.5, 20) << QPointF(i + 0.5, 1) << QPointF(i + 1, 1);
    points << QPointF(40, 0);
    return points;
}

// Letters of strokes: many contours, thin parts, holes.
Polylines strokes()
{
    // Each letter overlaps two bars, a base and a circle, so the outlines cross one another.
    Polylines letters;
    for (int i = 0; i < 6; ++i) {
        letters << rectangle(i * 6, 0, 1, 10) << rectangle(i * 6, 0, 4, 1) << rectangle(i * 6 + 3, 0, 1, 10)
                << circle(QPointF(i * 6 + 2, 6), 1.5, 72);
    }
    return letters;
}

} // namespace

// The bound a document reader weighs a fill record by: never fewer points
// than the fill lays, whatever the shape (lines that cross it many times,
// holes, parts, self-crossing outlines), the angle, the indent, the rings
// and the kind; and close enough not to refuse what the operator may fill.
TEST(SundrelFill, MostPointsIsNeverBelowWhatAFillLaysAndNotFarAbove)
{
    const struct {
        const char* what;
        Polylines edges;
    } shapes[] = {
        {"square", {rectangle(0, 0, 40, 40)}},
        {"U", {uShape()}},
        {"comb", {comb()}},
        {"sharp star", {star(60, 20, 3)}},
        {"square with holes", {rectangle(0, 0, 30, 30), rectangle(3, 3, 6, 6), star(5, 5, 2, {20, 20})}},
        {"overlapping squares", {rectangle(0, 0, 10, 10), rectangle(5, 5, 10, 10), rectangle(2, 2, 3, 3)}},
        {"bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}},
        {"strokes", strokes()},
        {"circle", {circle({0, 0}, 15, 360)}},
    };
    for (const auto& shape : shapes) {
        const qint64 vertices = pointsOf(shape.edges);
        for (int type : {OneWay, BackAndForth, WholeBow, SegmentedBow, Concentric}) {
            for (double distance : {0.05, 0.3}) {
                for (double angle : {0.0, 30.0, 90.0}) {
                    for (int rings : {0, 2}) {
                        for (double offset : {0.0, 0.4, -0.6}) {
                            // Concentric fills take no edge rings, so that combination is skipped.
                            if (type == Concentric && rings > 0)
                                continue;
                            const FillParam param = fillParam(type, distance, angle, offset, rings);
                            const qint64 laid = pointsOf(FillMarkTool::FillEdges(shape.edges, param));
                            const qint64 most = FillMarkTool::MostPoints(shape.edges, param);
                            SCOPED_TRACE(testing::Message()
                                         << shape.what << ", type " << type << ", distance " << distance
                                         << ", angle " << angle << ", rings " << rings << ", indent "
                                         << offset << ": " << laid << " laid, at most " << most);
                            // The bound may never be below what FillEdges lays, across every
                            // shape, type, distance, angle, ring count and indent.
                            ASSERT_GE(most, laid);
                            // A hatch without rings is bounded within a few
                            // points a vertex; rings by what the region can
                            // hold, though they lose vertices on the way in.
                            if (type != Concentric && rings == 0) {
                                // For a plain hatch the bound may exceed the laid points by 5 %,
                                // plus 10 points for each outline vertex, plus 64.
                                ASSERT_LE(double(most), 1.05 * laid + 10.0 * vertices + 64);
                            } else if (laid >= 1000) {
                                // Ring fills are held to 20 times what they lay, and only when
                                // they lay at least 1000 points, since small fills have too few
                                // points for a ratio to mean much.
                                ASSERT_LE(double(most), 20.0 * laid);
                            }
                        }
                    }
                }
            }
        }
    }
}

// A 100 mm square at 0.000101 mm lays 990,099 lines of two points a pass:
// the bound says so without laying them, and a fill that lays nothing is
// weighed at nothing.
TEST(SundrelFill, MostPointsOfADenseFillIsFoundWithoutLayingIt)
{
    // 100 / 0.000101 = 990,099.0099…, so 990,099 lines of two points. The bound may be up to 16
    // points above that.
    const Polylines square = {rectangle(0, 0, 100, 100)};
    // FillPointsMade is unchanged after MostPoints, which shows the bound is computed without
    // generating lines.
    const long long before = SundrelTesting::FillPointsMade();
    const qint64 most = FillMarkTool::MostPoints(square, fillParam(OneWay, 0.000101));
    EXPECT_EQ(SundrelTesting::FillPointsMade(), before);
    EXPECT_GE(most, 2 * 990099);
    EXPECT_LE(most, 2 * 990099 + 16);

    // At 1e-6 the square would need 100 million lines. Though FillEdges refuses this record, the
    // bound still reports the cap of one million lines of two points each.
    EXPECT_EQ(FillMarkTool::MostPoints(square, fillParam(OneWay, 1e-6)), 2000000)
        << "no pass lays more than a million lines";
    EXPECT_EQ(FillMarkTool::MostPoints(square, fillParam(OneWay, 1e-6, 0, 0, 2000000)), 0)
        << "a pass asking for more rings than that lays nothing";
    // Zero distance and an outline with no area weigh nothing, matching the empty result FillEdges
    // gives for them.
    EXPECT_EQ(FillMarkTool::MostPoints(square, fillParam(OneWay, 0)), 0);
    EXPECT_EQ(FillMarkTool::MostPoints({{{0, 0}, {10, 10}}}, fillParam(OneWay, 1)), 0);

    // The hatcher counts what it hands out.
    const Polylines lines = FillMarkTool::FillEdges(square, fillParam(WholeBow, 1));
    EXPECT_EQ(SundrelTesting::FillPointsMade() - before, pointsOf(lines));
    EXPECT_EQ(pointsOf(lines), 200);
}
