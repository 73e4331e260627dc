#include "FillRegion.h"

#include <algorithm>
#include <cmath>

namespace {

// Grid steps per millimetre. A field of a few hundred millimetres stays within
// the range where Clipper uses plain 64-bit arithmetic.
constexpr double kScale = 1e6;

ClipperLib::IntPoint toGrid(QPointF const& p)
{
    return ClipperLib::IntPoint(ClipperLib::cInt(std::llround(p.x() * kScale)),
                                ClipperLib::cInt(std::llround(p.y() * kScale)));
}

QPointF fromGrid(ClipperLib::IntPoint const& p)
{
    return QPointF(double(p.X) / kScale, double(p.Y) / kScale);
}

} // namespace

FillRegion FillRegion::FromPolylines(QVector<QVector<QPointF>> const& polylines)
{
    ClipperLib::Paths subject;
    for (const auto& polyline : polylines) {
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
    if (distance == 0.0 || IsEmpty())
        return *this;
    ClipperLib::Paths solution;
    try {
        ClipperLib::ClipperOffset offset;
        offset.AddPaths(m_paths, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        offset.Execute(solution, distance * kScale);
    } catch (const std::exception&) {
        return {};
    }
    return FillRegion(std::move(solution));
}

QRectF FillRegion::Bounds() const
{
    bool seen = false;
    ClipperLib::IntPoint low, high;
    for (const auto& path : m_paths) {
        for (const auto& p : path) {
            if (!seen) {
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
