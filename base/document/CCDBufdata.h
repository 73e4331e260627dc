#pragma once

#include "CCDData.h"

#include <QVector>

// One measurement result of a camera or a host: where the workpiece really
// lies. Copied whole in and out of the shared result buffer.
struct CCDBufdata
{
    enum Kind : int { Offset = 0, Shapes = 1 };

    int m_nKind = Offset;
    double m_dbOffsetX = 0;
    double m_dbOffsetY = 0;
    double m_dbAngle = 0;       // radians
    double m_dbCenterX = 0;
    double m_dbCenterY = 0;
    double m_dbOffsetX2 = 0;    // motion-platform correction
    double m_dbOffsetY2 = 0;
    bool m_bGalvo = true;
    bool m_bMotion = true;
    QVector<CCDData> m_vShapes;
};
