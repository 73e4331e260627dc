/*
 * Keeps imported polylines with their layers under a point budget and a coordinate limit, hands
 * them over through TakeInto, and samples elliptic arcs with a chord count chosen from radius and
 * tolerance.
 */
#include "VectorDrawing.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMinSegmentsPerTurn = 16;
constexpr double kMaxSegmentsPerTurn = 4096;

double segmentsPerTurn(double radius, double tolerance)
{
    if (!(radius > tolerance) || !(tolerance > 0))
        return kMinSegmentsPerTurn;
    // A chord over angle t strays at most r(1 - cos(t/2)) from the circle; solving for the
    // tolerance gives this count. Radius 10, tolerance 0.08: about 24.8, rounded to 25.
    const double n = kPi / std::acos(1.0 - tolerance / radius);
    return std::clamp(std::ceil(n), kMinSegmentsPerTurn, kMaxSegmentsPerTurn);
}

} // namespace

bool VectorDrawing::IsUsable(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaxCoordinate;
}

bool VectorDrawing::Add(QVector<QPointF> const& polyline, int layer)
{
    if (polyline.isEmpty())
        return true;
    // Both checks finish before anything is appended, so a false return leaves the drawing
    // unchanged.
    if (m_points + polyline.size() > kMaxPoints)
        return false;
    for (const QPointF& p : polyline)
        if (!IsUsable(p.x()) || !IsUsable(p.y()))
            return false;
    m_polylines.append(polyline);
    m_layers.append(std::clamp(layer, 0, kLayerCount - 1));
    m_points += polyline.size();
    return true;
}

void VectorDrawing::TakeInto(QVector<QVector<QPointF>>& polylines, QVector<int>& layers)
{
    polylines = std::move(m_polylines);
    layers = std::move(m_layers);
    m_polylines.clear();
    m_layers.clear();
    m_points = 0;
}

QVector<QPointF> VectorDrawing::Arc(QPointF const& centre, double rx, double ry, double rotation,
                                    double start, double sweep, double tolerance)
{
    if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(rotation)
        || !std::isfinite(start) || !std::isfinite(sweep))
        return {};
    // More than a turn only draws the same curve again.
    sweep = std::clamp(sweep, -2 * kPi, 2 * kPi);
    const double perTurn = segmentsPerTurn(std::max(std::fabs(rx), std::fabs(ry)), tolerance);
    // A quarter turn at 25 per turn gives ceil(6.25) = 7 segments, 8 points; a zero sweep still
    // gives one segment of two equal points.
    const int segments = int(std::max(1.0, std::ceil(perTurn * std::fabs(sweep) / (2 * kPi))));
    const double c = std::cos(rotation), s = std::sin(rotation);
    QVector<QPointF> points;
    points.reserve(segments + 1);
    for (int i = 0; i <= segments; ++i) {
        const double a = start + sweep * i / segments;
        const double x = rx * std::cos(a), y = ry * std::sin(a);
        points.append(centre + QPointF(c * x - s * y, s * x + c * y));
    }
    return points;
}
