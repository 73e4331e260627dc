/*
 * Converts millimetre polylines to Clipper's integer grid and back, and runs Clipper's union and
 * offset on the stored paths. FromPolylines is the only path from caller coordinates to a
 * non-empty region. Offset, RoundShrunk and Simplified each build a new region from m_paths, so
 * calls chain, for example shrink and then thin. Bounds, Measure and Contours read the grid paths
 * back in millimetres. A Clipper exception yields an empty region, not a throw.
 */
#include "FillRegion.h"

#include <algorithm>
#include <cmath>

namespace {

// Grid steps per millimetre. A field of a few hundred millimetres stays within
// the range where Clipper uses plain 64-bit arithmetic.
constexpr double kScale = 1e6;

// Rounds to the nearest grid step: 1.2345678 mm becomes 1234568.
ClipperLib::IntPoint toGrid(QPointF const& p)
{
    return ClipperLib::IntPoint(ClipperLib::cInt(std::llround(p.x() * kScale)),
                                ClipperLib::cInt(std::llround(p.y() * kScale)));
}

QPointF fromGrid(ClipperLib::IntPoint const& p)
{
    return QPointF(double(p.X) / kScale, double(p.Y) / kScale);
}

// Projects p onto ab, clamping the parameter to the segment. For a=(0,0), b=(10,0), p=(15,3):
// t=1.5 is clamped to 1, giving hypot(5,3)≈5.83. A zero-length segment gives the distance to a.
double distanceToSegment(ClipperLib::IntPoint const& p, ClipperLib::IntPoint const& a,
                         ClipperLib::IntPoint const& b)
{
    const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
    const double px = double(p.X - a.X), py = double(p.Y - a.Y);
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - t * dx, py - t * dy);
}

// Douglas-Peucker on the open run path[first..last]: marks the vertices to keep.
void markKept(ClipperLib::Path const& path, size_t first, size_t last, double tolerance,
              std::vector<bool>& keep)
{
    // Uses an explicit stack of runs instead of recursion, so a long outline cannot exhaust the
    // call stack.
    std::vector<std::pair<size_t, size_t>> runs{{first, last}};
    while (!runs.empty()) {
        const auto [from, to] = runs.back();
        runs.pop_back();
        double farthest = -1.0;
        size_t index = from;
        for (size_t i = from + 1; i < to; ++i) {
            // The second run ends at index n, and the modulo wraps it to vertex 0, which closes
            // the outline.
            const double d = distanceToSegment(path[i], path[from], path[to % path.size()]);
            if (d > farthest) {
                farthest = d;
                index = i;
            }
        }
        // Interior vertices of a run within tolerance stay unmarked and are dropped. A run with no
        // interior keeps farthest at -1 and also stops here.
        if (farthest <= tolerance)
            continue;
        keep[index] = true;
        runs.push_back({from, index});
        runs.push_back({index, to});
    }
}

ClipperLib::Path simplified(ClipperLib::Path const& path, double tolerance)
{
    const size_t n = path.size();
    // Outlines under eight vertices are returned unchanged.
    if (n < 8)
        return path;
    // A closed outline: keep vertex 0 and the vertex halfway round, thin the
    // two runs between them.
    std::vector<bool> keep(n, false);
    keep[0] = keep[n / 2] = true;
    markKept(path, 0, n / 2, tolerance, keep);
    markKept(path, n / 2, n, tolerance, keep);
    ClipperLib::Path out;
    for (size_t i = 0; i < n; ++i)
        if (keep[i])
            out.push_back(path[i]);
    // If thinning leaves fewer than three vertices, such as only 0 and n/2, the outline is kept as
    // it was.
    return out.size() >= 3 ? out : path;
}

} // namespace

FillRegion FillRegion::FromPolylines(QVector<QVector<QPointF>> const& polylines)
{
    ClipperLib::Paths subject;
    for (const auto& polyline : polylines) {
        // Fewer than three points enclose no area, so the polyline is dropped.
        if (polyline.size() < 3)
            continue;
        ClipperLib::Path path;
        path.reserve(polyline.size());
        for (const QPointF& p : polyline)
            path.push_back(toGrid(p));
        subject.push_back(std::move(path));
    }
    if (subject.empty())
        return {};

    ClipperLib::Paths solution;
    try {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(subject, ClipperLib::ptSubject, true);
        // Under even-odd, a square drawn inside another square becomes a hole, not a second layer.
        clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftEvenOdd,
                        ClipperLib::pftEvenOdd);
    } catch (const std::exception&) {
        // Only coordinates outside Clipper's range throw; callers refuse those
        // first, so this is a last guard that no exception leaves the library.
        return {};
    }
    return FillRegion(std::move(solution));
}

FillRegion FillRegion::Offset(double distance) const
{
    return Offset(distance, ClipperLib::jtMiter);
}

FillRegion FillRegion::RoundShrunk(double distance) const
{
    return Offset(-distance, ClipperLib::jtRound);
}

FillRegion FillRegion::Offset(double distance, ClipperLib::JoinType join) const
{
    // A zero distance or an empty region returns a copy unchanged.
    if (distance == 0.0 || IsEmpty())
        return *this;
    ClipperLib::Paths solution;
    try {
        ClipperLib::ClipperOffset offset;
        // The coarsest arcs Clipper lays: their chords keep inside the arc.
        if (join == ClipperLib::jtRound)
            offset.ArcTolerance = std::fabs(distance) * kScale / 4;
        offset.AddPaths(m_paths, join, ClipperLib::etClosedPolygon);
        // Distance is scaled to grid steps. A negative value shrinks.
        offset.Execute(solution, distance * kScale);
    } catch (const std::exception&) {
        return {};
    }
    return FillRegion(std::move(solution));
}

FillRegion FillRegion::Simplified(double tolerance) const
{
    ClipperLib::Paths paths;
    paths.reserve(m_paths.size());
    for (const auto& path : m_paths)
        paths.push_back(simplified(path, tolerance * kScale));
    return FillRegion(std::move(paths));
}

QRectF FillRegion::Bounds() const
{
    bool seen = false;
    ClipperLib::IntPoint low, high;
    for (const auto& path : m_paths) {
        for (const auto& p : path) {
            if (!seen) {
                // The first point seeds both corners. With no points, seen stays false and a null
                // QRectF is returned instead of a rectangle at the origin.
                low = high = p;
                seen = true;
            }
            low.X = std::min(low.X, p.X);
            low.Y = std::min(low.Y, p.Y);
            high.X = std::max(high.X, p.X);
            high.Y = std::max(high.Y, p.Y);
        }
    }
    return seen ? QRectF(fromGrid(low), fromGrid(high)) : QRectF();
}

FillRegion::Size FillRegion::Measure() const
{
    Size size;
    double rise = 0;
    for (const auto& path : m_paths) {
        const size_t n = path.size();
        size.vertices += qint64(n);
        ++size.contours;
        for (size_t i = 0; i < n; ++i)
            rise += std::fabs(double(path[(i + 1) % n].Y - path[i].Y));
    }
    size.rise = rise / kScale;
    return size;
}

QVector<QVector<QPointF>> FillRegion::Contours() const
{
    QVector<QVector<QPointF>> contours;
    contours.reserve(int(m_paths.size()));
    for (const auto& path : m_paths) {
        QVector<QPointF> contour;
        contour.reserve(int(path.size()));
        for (const auto& p : path)
            contour.append(fromGrid(p));
        contours.append(contour);
    }
    return contours;
}
