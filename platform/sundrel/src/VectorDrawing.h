#pragma once

#include <QPointF>
#include <QVector>

// The polylines an imported file yields, one layer each, within a point budget.
class VectorDrawing
{
public:
    static constexpr qint64 kMaxPoints = 10000000;
    static constexpr int kLayerCount = 20;

    // No marking field comes near this, in millimetres.
    static constexpr double kMaxCoordinate = 1000000;
    // Finite and no further from 0 than kMaxCoordinate.
    static bool IsUsable(double value);

    // Adds a polyline in millimetres (empty ones are skipped) with its layer,
    // clamped to the layer table. False, and nothing added, once a point is
    // not finite or beyond kMaxCoordinate, or the drawing would exceed the
    // point budget.
    bool Add(QVector<QPointF> const& polyline, int layer);
    bool IsEmpty() const { return m_polylines.isEmpty(); }
    qint64 PointCount() const { return m_points; }

    void TakeInto(QVector<QVector<QPointF>>& polylines, QVector<int>& layers);

    // Points of an elliptic arc turned by rotation about the centre, from the
    // parameter angle start over sweep (radians, positive toward +Y), both
    // ends included, with chords no further than tolerance from the curve. A
    // sweep beyond a full turn is cut to one; non-finite values give nothing.
    static QVector<QPointF> Arc(QPointF const& centre, double rx, double ry, double rotation,
                                double start, double sweep, double tolerance);

private:
    QVector<QVector<QPointF>> m_polylines;
    QVector<int> m_layers;
    qint64 m_points = 0;
};
