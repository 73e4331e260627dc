#pragma once

#include <QPointF>
#include <QVector>

// A polyline measured along its length, for patterns laid along it. Repeated
// points are dropped; beyond either end the path runs on straight.
class PolylinePath
{
public:
    PolylinePath() = default;
    explicit PolylinePath(QVector<QPointF> const& polyline);

    // At least two distinct points: the path has a length and a direction.
    bool IsValid() const { return m_points.size() >= 2; }
    double Length() const { return m_length.isEmpty() ? 0.0 : m_length.last(); }
    bool IsClosed() const;

    QPointF PointAt(double s) const;

    // The left-hand normal at s. Within blend of a vertex (at most half of
    // each segment beside it) the normal turns gradually from one segment's to
    // the next, so an offset pattern does not jump at corners.
    QPointF NormalAt(double s, double blend) const;

private:
    int SegmentAt(double s) const;
    double BlendedAngle(int segment, double s, double blend) const;

    QVector<QPointF> m_points;
    QVector<double> m_length; // arc length at each point
    QVector<double> m_angle;  // direction of each segment, radians
};
