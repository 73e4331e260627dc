#pragma once

#include <QPointF>

// One grid point of high-precision calibration: where it should be and
// where its mark was measured (or is estimated) to be, in millimetres.
struct BoxManualData
{
    BoxManualData() = default;
    BoxManualData(const QPointF& ideal, const QPointF& measured)
        : m_IdealPoint(ideal), m_MeasuredPoint(measured)
    {
    }

    QPointF m_IdealPoint;
    QPointF m_MeasuredPoint;
};
