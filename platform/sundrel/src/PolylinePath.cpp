/*
 * Precomputes the cumulative length at each point and the direction of each segment, then answers
 * point and normal queries by arc length s through a binary search in SegmentAt. Queries need
 * IsValid.
 */
#include "PolylinePath.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

double wrapped(double angle)
{
    // Brings an angle into (-pi, pi], so a turn is taken the short way: 350 degrees becomes -10.
    while (angle > kPi)
        angle -= 2.0 * kPi;
    while (angle <= -kPi)
        angle += 2.0 * kPi;
    return angle;
}

} // namespace

PolylinePath::PolylinePath(QVector<QPointF> const& polyline)
{
    for (const QPointF& p : polyline) {
        if (!m_points.isEmpty() && p == m_points.last())
            continue;
        if (m_points.isEmpty()) {
            m_length.append(0.0);
        } else {
            const QPointF d = p - m_points.last();
            m_length.append(m_length.last() + std::hypot(d.x(), d.y()));
            m_angle.append(std::atan2(d.y(), d.x()));
        }
        m_points.append(p);
    }
}

bool PolylinePath::IsClosed() const
{
    if (m_points.size() < 3)
        return false;
    const QPointF d = m_points.last() - m_points.first();
    return std::hypot(d.x(), d.y()) <= 1e-9 * std::max(1.0, Length());
}

int PolylinePath::SegmentAt(double s) const
{
    // Picks the last point whose length is not above s: with lengths 0, 5, 11, s = 5 gives segment
    // 1; s below 0 or from 11 on is clamped to the first or last segment, extending it straight.
    const auto it = std::upper_bound(m_length.begin(), m_length.end(), s);
    const int index = int(it - m_length.begin()) - 1;
    return std::clamp(index, 0, m_angle.size() - 1);
}

QPointF PolylinePath::PointAt(double s) const
{
    const int i = SegmentAt(s);
    const double along = s - m_length[i];
    return m_points[i] + QPointF(std::cos(m_angle[i]), std::sin(m_angle[i])) * along;
}

QPointF PolylinePath::NormalAt(double s, double blend) const
{
    const double angle = BlendedAngle(SegmentAt(s), s, blend);
    return QPointF(-std::sin(angle), std::cos(angle));
}

double PolylinePath::BlendedAngle(int i, double s, double blend) const
{
    const auto segmentLength = [this](int k) { return m_length[k + 1] - m_length[k]; };
    const int last = m_angle.size() - 1;
    // Near the start vertex of segment i the turn from segment i - 1 is half
    // done at the vertex; near its end vertex the turn to segment i + 1 starts.
    if (i > 0) {
        // Capping w at half of each neighbouring segment keeps the zones of two vertices from
        // overlapping.
        const double w = std::min({blend, segmentLength(i - 1) / 2, segmentLength(i) / 2});
        const double into = s - m_length[i];
        if (w > 0 && into < w) {
            // f runs from 0.5 at the vertex to 1 at w: with w = 1, 0.5 past the vertex turns 0.75
            // of the way.
            const double f = 0.5 + into / (2.0 * w);
            return m_angle[i - 1] + f * wrapped(m_angle[i] - m_angle[i - 1]);
        }
    }
    if (i < last) {
        const double w = std::min({blend, segmentLength(i) / 2, segmentLength(i + 1) / 2});
        const double before = m_length[i + 1] - s;
        if (w > 0 && before < w) {
            const double f = 0.5 - before / (2.0 * w);
            return m_angle[i] + f * wrapped(m_angle[i + 1] - m_angle[i]);
        }
    }
    return m_angle[i];
}
