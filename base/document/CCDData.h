#pragma once

#include <QPointF>
#include <QVector>

// One shape a camera measured: points, points with a value each, or polylines.
struct CCDData
{
    enum Kind : int { Points = 0, ValuePoints = 1, Polylines = 2 };

    int m_nNumber = -1;
    int m_nKind = Points;
    QVector<QPointF> m_vPoints;
    QVector<QPointF> m_vValuePoints;
    QVector<double> m_vValues;
    QVector<QVector<QPointF>> m_vPolylines;
};
