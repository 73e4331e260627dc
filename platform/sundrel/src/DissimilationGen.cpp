/*
 * Generates the point paths of the dissimilation patterns: a spiral with optional rings around a
 * centre, three patterns laid along a polyline (an axis-aligned ellipse wobble, a figure eight and
 * a sine wave), and dots spaced along a contour. The three polyline patterns share genAlong, which
 * steps along the arc length of a PolylinePath and adds an offset that each pattern computes from
 * its phase. The dot array first sets arc-length positions by distance or by count, then orders
 * them. Every public generator clears its output first and answers false with nothing on invalid
 * or non-finite input or past the 10,000,000-point cap. What each one makes is added to a
 * process-wide tally that the tests read back.
 */
#include "DissimilationGen.h"

#include "PolylinePath.h"
#include "SundrelTesting.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Kept as a double so an oversized step count is caught before it is ever converted to an integer.
constexpr double kMaxPoints = 10000000.0;
constexpr int kMinResolution = 3;

// The generators run in the marking and GUI threads at once.
std::atomic<long long> g_nPointsMade{0};

// What a generator answers once its output is whole.
bool made(QVector<QPointF> const& out)
{
    // Relaxed ordering is enough here: the counter is only a tally and orders no other data.
    g_nPointsMade.fetch_add(out.size(), std::memory_order_relaxed);
    return true;
}

bool isFinite(QVector<QPointF> const& polyline)
{
    return std::all_of(polyline.begin(), polyline.end(), [](QPointF const& p) {
        return std::isfinite(p.x()) && std::isfinite(p.y());
    });
}

// Only the double members are checked; the integer counts cannot be non-finite.
bool isFinite(PointSpiralParam const& p)
{
    return std::isfinite(p.m_dbRX) && std::isfinite(p.m_dbRY) && std::isfinite(p.m_dbMinR)
           && std::isfinite(p.m_HelicalSpace) && std::isfinite(p.m_dbRIncrease);
}

// Number of steps for a pattern of the given number of periods at the given
// points per period; negative when the path would exceed the point limit.
qint64 stepsFor(double periods, int resolution)
{
    // Example: 9.5 turns at 72 points per turn give 684 steps, so 685 points. A NaN count fails
    // the negated comparison and is rejected too.
    const double steps = std::ceil(periods * resolution);
    if (!(steps + 1 <= kMaxPoints))
        return -1;
    // Zero periods still get one step, so callers that divide by steps never divide by zero.
    return std::max<qint64>(1, qint64(steps));
}

void appendRing(QPointF const& centre, double rx, double ry, double startAngle, int resolution,
                int firstStep, int lastStep, QVector<QPointF>& out)
{
    // Both step bounds are inclusive; step j lies j/resolution of a turn past startAngle.
    for (int j = firstStep; j <= lastStep; ++j) {
        const double a = startAngle + 2.0 * kPi * j / resolution;
        out.append(centre + QPointF(rx * std::cos(a), ry * std::sin(a)));
    }
}

bool validPointSpiral(PointSpiralParam const& p)
{
    return isFinite(p) && p.m_dbRX > 0 && p.m_dbRY > 0 && p.m_dbMinR >= 0
           && p.m_dbMinR < std::max(p.m_dbRX, p.m_dbRY) && p.m_HelicalSpace > 0
           && p.m_dbResolv >= kMinResolution && p.m_nInCircleNum >= 0 && p.m_nOutCircleNum >= 0
           && p.m_dbRIncrease >= 0;
}

// Arc-length positions of the dots, in path order.
QVector<double> dotPositions(PointSprialArrayParam const& p, PolylinePath const& path)
{
    const double length = path.Length();
    const bool closed = path.IsClosed();
    QVector<double> positions;
    if (p.m_nGenType == 0) {
        const double count = std::floor(length / p.m_dbDistance + 1e-9) + 1;
        // A count past the cap gives no positions, which the caller answers as failure.
        if (count > kMaxPoints)
            return {};
        for (qint64 i = 0; i < qint64(count); ++i)
            positions.append(std::min(length, i * p.m_dbDistance));
        // The small epsilon above keeps an exact multiple from losing its last dot: length 1.2 at
        // 0.3 gives 0, 0.3, 0.6, 0.9, 1.2. On a closed path that last dot lands on the first, so
        // it is dropped, leaving four.
        if (closed && positions.size() > 1 && length - positions.last() <= 1e-9 * length)
            positions.removeLast();
        return positions;
    }
    const int n = p.m_nPointNum;
    // By count, a closed path is split into n equal gaps and an open one into n - 1: 4 dots on
    // length 8 sit at 0, 2, 4, 6 closed, and at 0, 8/3, 16/3, 8 open. A single dot on an open path
    // sits at 0.
    const int gaps = closed ? n : n - 1;
    for (int i = 0; i < n; ++i)
        positions.append(gaps > 0 ? length * i / gaps : 0.0);
    return positions;
}

QVector<int> dotOrder(PointSprialArrayParam const& p, int count)
{
    QVector<int> order;
    order.reserve(count);
    if (p.m_nSortType == 1) {
        // Symmetric order takes the ends inward alternately: 5 dots give 0, 4, 1, 3, 2, with the
        // middle dot taken once.
        for (int low = 0, high = count - 1; low <= high; ++low, --high) {
            order.append(low);
            if (high != low)
                order.append(high);
        }
    } else if (p.m_nSortType == 2 && p.m_nPointDistance > 1) {
        // Each pass takes every m_nPointDistance-th dot, starting one further along each time: 7
        // dots at interval 3 give 0, 3, 6, 1, 4, 2, 5. An interval of 1 or less, or any other sort
        // type, keeps sequence order.
        for (int start = 0; start < p.m_nPointDistance && start < count; ++start)
            for (qint64 i = start; i < count; i += p.m_nPointDistance)
                order.append(int(i));
    } else {
        for (int i = 0; i < count; ++i)
            order.append(i);
    }
    return order;
}

// Whether a pattern's offsets are in document axes or along and across the line.
enum class OffsetFrame { Document, Line };

// The offset of a pattern at a phase (2 pi per turn or figure).
using PatternOffset = std::function<QPointF(double phase)>;

// Lays a pattern along a polyline: one turn or figure every period, the
// record's resolution in points per period. In the line frame an offset is
// (along, across), the normal turning round corners over blend.
bool genAlong(PointSpiralParam const& p, QVector<QPointF> const& polyline, double period,
              OffsetFrame frame, double blend, PatternOffset const& offsetAt,
              QVector<QPointF>& out)
{
    out.clear();
    // Zero radii are accepted here, unlike in the point spiral.
    if (!isFinite(p) || !isFinite(polyline) || !(period > 0) || p.m_dbResolv < kMinResolution
        || p.m_dbRX < 0 || p.m_dbRY < 0)
        return false;
    const PolylinePath path(polyline);
    if (!path.IsValid())
        return false;
    const double length = path.Length();
    // The phase passed to offsetAt grows by 2 pi per period, so the figure repeats every period of
    // arc length; a length of 2.5 periods ends mid-figure.
    const double periods = length / period;
    const qint64 steps = stepsFor(periods, p.m_dbResolv);
    if (steps < 0)
        return false;
    out.reserve(int(steps + 1));
    for (qint64 j = 0; j <= steps; ++j) {
        // fraction runs from 0 to 1, so before offsetting, the first and last points fall on the
        // path's ends.
        const double fraction = double(j) / double(steps);
        const QPointF offset = offsetAt(2.0 * kPi * periods * fraction);
        double s = fraction * length;
        if (frame == OffsetFrame::Document) {
            out.append(path.PointAt(s) + offset);
            continue;
        }
        // In the line frame, the along offset shifts the arc-length position itself, and the
        // across offset then follows the normal at that shifted position.
        s += offset.x();
        out.append(path.PointAt(s) + path.NormalAt(s, blend) * offset.y());
    }
    return made(out);
}

} // namespace

namespace DissimilationGen {

bool GenPointHelical(PointSpiralParam const& p, QVector<QPointF>& points, QPointF const& centre)
{
    points.clear();
    if (!validPointSpiral(p) || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return false;
    // For radii 2, a minimum of 0.1 and a spacing of 0.2, this gives 9.5 turns; validPointSpiral
    // keeps it positive.
    const double turns = (std::max(p.m_dbRX, p.m_dbRY) - p.m_dbMinR) / p.m_HelicalSpace;
    const qint64 steps = stepsFor(turns, p.m_dbResolv);
    // Each ring adds one resolution of points; the count is taken in double so that large ring
    // counts cannot overflow before the cap test.
    const double ringPoints = (double(p.m_nInCircleNum) + p.m_nOutCircleNum) * p.m_dbResolv;
    if (steps < 0 || steps + 1 + ringPoints > kMaxPoints)
        return false;
    points.reserve(int(steps + 1 + ringPoints));

    for (int i = 0; i < p.m_nInCircleNum; ++i) {
        // Inner rings grow toward m_dbMinR, the last one lying on it where the spiral starts: a
        // minimum of 0.5, an increase of 0.2 and three rings give radii 0.1, 0.3, 0.5. Negative
        // radii are clamped to zero.
        const double r = std::max(0.0, p.m_dbMinR - (p.m_nInCircleNum - 1 - i) * p.m_dbRIncrease);
        appendRing(centre, r, r, 0.0, p.m_dbResolv, 0, p.m_dbResolv - 1, points);
    }
    for (qint64 j = 0; j <= steps; ++j) {
        const double t = double(j) / double(steps);
        const double a = 2.0 * kPi * turns * t;
        // Radii grow linearly from m_dbMinR to m_dbRX and m_dbRY, so an unequal pair gives an
        // elliptical spiral.
        const double rx = p.m_dbMinR + (p.m_dbRX - p.m_dbMinR) * t;
        const double ry = p.m_dbMinR + (p.m_dbRY - p.m_dbMinR) * t;
        points.append(centre + QPointF(rx * std::cos(a), ry * std::sin(a)));
    }
    const double endAngle = 2.0 * kPi * turns;
    for (int i = 0; i < p.m_nOutCircleNum; ++i) {
        const double grow = i * p.m_dbRIncrease;
        // Outer rings start one step past the spiral's end angle and finish on it, so the join
        // point is not repeated; ring i is larger by i increases, the first lying on the spiral's
        // outer radii.
        appendRing(centre, p.m_dbRX + grow, p.m_dbRY + grow, endAngle, p.m_dbResolv, 1,
                   p.m_dbResolv, points);
    }
    // The reversal covers the whole path, rings included, so marking runs from the outside in.
    if (!p.m_bIn2Outer)
        std::reverse(points.begin(), points.end());
    return made(points);
}

bool GenLineHelical(PointSpiralParam const& p, QVector<QPointF>& out,
                    QVector<QPointF> const& polyline)
{
    // Axis-aligned, so the wobble stays continuous where the line turns.
    return genAlong(p, polyline, p.m_HelicalSpace, OffsetFrame::Document, 0.0,
                    [&p](double phase) {
                        // One ellipse of radii m_dbRX and m_dbRY per m_HelicalSpace of path.
                        return QPointF(p.m_dbRX * std::cos(phase), p.m_dbRY * std::sin(phase));
                    },
                    out);
}

bool GenEightHelical(PointSpiralParam const& p, QVector<QPointF>& out,
                     QVector<QPointF> const& polyline)
{
    // The along offset runs at twice the across frequency, tracing a figure eight m_dbRX long and
    // m_dbRY high per period; half the height also serves as the corner blend.
    const double halfWidth = p.m_dbRX / 2, halfHeight = p.m_dbRY / 2;
    return genAlong(p, polyline, p.m_dbRX, OffsetFrame::Line, halfHeight,
                    [=](double phase) {
                        return QPointF(halfWidth * std::sin(2.0 * phase),
                                       halfHeight * std::sin(phase));
                    },
                    out);
}

bool GenSinHelical(PointSpiralParam const& p, QVector<QPointF>& out,
                   QVector<QPointF> const& polyline)
{
    // A wave of wavelength m_dbRX and height m_dbRY from trough to crest.
    const double amplitude = p.m_dbRY / 2;
    return genAlong(p, polyline, p.m_dbRX, OffsetFrame::Line, amplitude,
                    [=](double phase) { return QPointF(0.0, amplitude * std::sin(phase)); }, out);
}

bool GenPointArrayHelical(PointSprialArrayParam const& p, QVector<QPointF>& out,
                          QVector<QPointF> const& polyline)
{
    out.clear();
    const bool byDistance = p.m_nGenType == 0 && p.m_dbDistance > 0 && std::isfinite(p.m_dbDistance);
    // The count is capped at the point limit; a distance is checked only for sign and finiteness,
    // and dotPositions applies the cap to it.
    const bool byCount = p.m_nGenType == 1 && p.m_nPointNum > 0 && p.m_nPointNum <= kMaxPoints;
    if ((!byDistance && !byCount) || polyline.isEmpty() || !isFinite(polyline))
        return false;
    const PolylinePath path(polyline);
    if (!path.IsValid()) {
        out.append(polyline.first()); // a single point carries one dot
        return made(out);
    }
    const QVector<double> positions = dotPositions(p, path);
    if (positions.isEmpty())
        return false;
    out.reserve(positions.size());
    for (int i : dotOrder(p, positions.size()))
        out.append(path.PointAt(positions[i]));
    return made(out);
}

} // namespace DissimilationGen

namespace SundrelTesting {

long long PatternPointsMade()
{
    return g_nPointsMade.load();
}

} // namespace SundrelTesting
