#pragma once

#include "PointSpiralParam.h"
#include "PointSprialArrayParam.h"

// The choice of a path pattern for turning objects into spiral, figure-eight,
// sine or dot-row objects, with the parameters of every pattern. Copied by
// value.
struct DissimilationParam
{
    // Path types in the order of the dialog's list.
    enum Type : int {
        PointSpiral = 0,
        LineSpiral = 1,
        PointArray = 2,
        Eight = 3,
        HorizontalEight = 4,
        Sine = 5,
    };

    int m_nType = PointSpiral;
    PointSpiralParam m_PointSpiralParam;
    // Parameters of the line patterns; its point-array choice applies to every
    // pattern that makes a path.
    PointSpiralParam m_LineSpiralParam;
    PointSprialArrayParam m_PointArrayParam;
    bool m_bDeleteSource = false;
};
