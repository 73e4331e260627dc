#pragma once

#include <QPointF>
#include <QRectF>
#include <QVector>

#include <clipper.hpp>

// A filled area as Clipper holds it: non-overlapping contours with holes, on an
// integer grid of a nanometre. Coordinates are millimetres of
// whatever frame the caller works in.
class FillRegion
{
public:
    // Coordinates beyond this many millimetres are refused by the callers:
    // far beyond any marking field, far inside Clipper's integer range.
    static constexpr double kMaxCoordinate = 1e8;

    FillRegion() = default;

    // The area enclosed by the polylines under the even-odd rule.
    static FillRegion FromPolylines(QVector<QVector<QPointF>> const& polylines);

    // The region grown (positive) or shrunk (negative) by distance, corners kept
    // sharp up to a mitre limit.
    FillRegion Offset(double distance) const;

    // The region with vertices dropped wherever the outline moves by no more
    // than tolerance (millimetres). Stepping rings inward keeps the vertex
    // count of the outline while the rings shrink; without thinning, the
    // crowded vertices make every further offset slower.
    FillRegion Simplified(double tolerance) const;

    bool IsEmpty() const { return m_paths.empty(); }
    QRectF Bounds() const;

    // The contours in millimetres, each without a repeated closing point.
    QVector<QVector<QPointF>> Contours() const;

private:
    explicit FillRegion(ClipperLib::Paths paths) : m_paths(std::move(paths)) {}

    ClipperLib::Paths m_paths;
};
