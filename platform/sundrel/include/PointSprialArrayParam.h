#pragma once

// How dots are laid along a contour (point array), copied by value.
struct PointSprialArrayParam
{
    int m_nGenType = 0;           // 0 a dot every m_dbDistance, 1 m_nPointNum dots
    int m_nSortType = 0;          // 0 in sequence, 1 symmetric, 2 by interval
    double m_dbDistance = 0.1;    // distance between dots, mm (generation type 0)
    int m_nPointNum = 10;         // number of dots (generation type 1)
    int m_nPointDistance = 2;     // sort interval (sort type 2)
};
