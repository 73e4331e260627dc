#pragma once

#include "PointSprialArrayParam.h"

// Parameters of a spiral around a point or a pattern along a contour, copied
// by value. Lengths are millimetres.
struct PointSpiralParam
{
    double m_dbRX = 2.0;              // radius in X (figure patterns: width)
    double m_dbRY = 2.0;              // radius in Y (figure patterns: height)
    double m_dbMinR = 0.1;            // minimum radius
    double m_HelicalSpace = 0.2;      // spacing between turns
    int m_dbResolv = 72;              // points per turn
    int m_nInCircleNum = 0;           // rings at the inner radius
    int m_nOutCircleNum = 0;          // rings at the outer radius
    double m_dbRIncrease = 0.0;       // radius increase from ring to ring
    bool m_bIn2Outer = true;          // run from the inside to the outside
    bool m_bShowOrgImg = false;       // draw the real path instead of an outline
    bool m_bToPointArray = false;     // continue into a point array
    PointSprialArrayParam m_ToPointArrayParam;
};
