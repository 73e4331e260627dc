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
    // The region shrunk by distance with round corners laid as a few chords
    // inside each arc: it never lacks a point that lies distance or more from
    // the outline, and no mitre-cornered shrink by as much holds a point that
    // it lacks. Cheap at any distance; for bounds, not for marking.
    FillRegion RoundShrunk(double distance) const;

    // The region with vertices dropped wherever the outline moves by no more
    // than tolerance (millimetres). Stepping rings inward keeps the vertex
    // count of the outline while the rings shrink; without thinning, the
    // crowded vertices make every further offset slower.
    FillRegion Simplified(double tolerance) const;

    bool IsEmpty() const { return m_paths.empty(); }
    QRectF Bounds() const;

    // What the bound of a fill is made of: the vertices, the contours, and
    // the rise, how far the edges climb along Y all together (closing edges
    // included), in millimetres.
    struct Size {
        qint64 vertices = 0;
        qint64 contours = 0;
        double rise = 0;
    };
    Size Measure() const;

    // The contours in millimetres, each without a repeated closing point.
    QVector<QVector<QPointF>> Contours() const;

private:
    explicit FillRegion(ClipperLib::Paths paths) : m_paths(std::move(paths)) {}
    FillRegion Offset(double distance, ClipperLib::JoinType join) const;

    ClipperLib::Paths m_paths;
};
