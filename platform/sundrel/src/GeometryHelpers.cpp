#include "GeometryHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

// Below this |sin| of the angle at the first point the three points are taken
// as collinear: the circle would be far larger than anything on the field.
constexpr double kCollinearSine = 1e-12;

// Segments per degree of the curve; the text tool flattens quadratic glyph
// arcs, for which 16 segments stay well below a hundredth of a pixel.
constexpr int kBezierSegmentsPerDegree = 8;
constexpr int kBezierMaxSegments = 256;

bool isFinite(QPointF const& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

double normalizedDegrees(double angle)
{
    double a = std::fmod(angle, 360.0);
    if (a < 0.0)
        a += 360.0;
    if (a >= 360.0)
        a = 0.0;
    return a;
}

QPointF deCasteljau(QVector<QPointF> work, double t)
{
    for (int level = work.size() - 1; level > 0; --level)
        for (int i = 0; i < level; ++i)
            work[i] = work[i] * (1.0 - t) + work[i + 1] * t;
    return work.first();
}

} // namespace

QPointF ChangeAngle(QPointF point, QPointF centre, double angle)
{
    if (!std::isfinite(angle))
        return point;
    const double a = angle * kDegToRad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double dx = point.x() - centre.x();
    const double dy = point.y() - centre.y();
    return QPointF(centre.x() + c * dx - s * dy, centre.y() + s * dx + c * dy);
}

bool CalcCircle(QVector<QPointF> points, double& cx, double& cy, double& r)
{
    r = 0.0;
    cx = 0.0;
    cy = 0.0;
    if (!points.isEmpty() && isFinite(points.first())) {
        cx = points.first().x();
        cy = points.first().y();
    }
    if (points.size() < 3)
        return false;
    const QPointF a = points[0];
    const QPointF b = points[1];
    const QPointF c = points[2];
    if (!isFinite(a) || !isFinite(b) || !isFinite(c))
        return false;

    // Work relative to the first point: keeps precision for points far from
    // the origin and turns the solution into two small dot products.
    const QPointF ab = b - a;
    const QPointF ac = c - a;
    const double cross = ab.x() * ac.y() - ab.y() * ac.x();
    const double lengths = std::hypot(ab.x(), ab.y()) * std::hypot(ac.x(), ac.y());
    if (!(std::fabs(cross) > kCollinearSine * lengths))
        return false;

    const double ab2 = QPointF::dotProduct(ab, ab);
    const double ac2 = QPointF::dotProduct(ac, ac);
    const double ux = (ac.y() * ab2 - ab.y() * ac2) / (2.0 * cross);
    const double uy = (ab.x() * ac2 - ac.x() * ab2) / (2.0 * cross);
    const double radius = std::hypot(ux, uy);
    if (!std::isfinite(ux) || !std::isfinite(uy) || !std::isfinite(radius))
        return false;
    cx = a.x() + ux;
    cy = a.y() + uy;
    r = radius;
    return true;
}

bool CalcStartEndAngle(QVector<QPointF> points, double cx, double cy, double r,
                       double& start, double& end)
{
    start = 0.0;
    end = 0.0;
    if (points.size() < 3 || !(r > 0.0) || !std::isfinite(r) || !std::isfinite(cx)
        || !std::isfinite(cy))
        return false;
    if (!isFinite(points[0]) || !isFinite(points[1]) || !isFinite(points[2]))
        return false;

    auto angleOf = [cx, cy](QPointF const& p) {
        return std::atan2(p.y() - cy, p.x() - cx) * kRadToDeg;
    };
    const double a1 = normalizedDegrees(angleOf(points[0]));
    const double toSecond = normalizedDegrees(angleOf(points[1]) - a1);
    const double toThird = normalizedDegrees(angleOf(points[2]) - a1);

    start = a1;
    // The second point lies on the arc of rising angles from the first to the
    // third exactly when it is reached first going that way round.
    end = toSecond <= toThird ? a1 + toThird : a1 - (360.0 - toThird);
    return true;
}

double DistancePP(QPointF const& a, QPointF const& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

void BezierFit(QVector<QPointF> const& controlPoints, QVector<QPointF>& result)
{
    result.clear();
    if (controlPoints.size() <= 2) {
        result = controlPoints;
        return;
    }
    const int degree = controlPoints.size() - 1;
    const int segments = std::min(kBezierSegmentsPerDegree * degree, kBezierMaxSegments);
    result.reserve(segments + 1);
    result.append(controlPoints.first());
    for (int i = 1; i < segments; ++i)
        result.append(deCasteljau(controlPoints, double(i) / segments));
    result.append(controlPoints.last());
}
