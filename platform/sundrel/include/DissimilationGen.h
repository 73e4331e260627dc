#pragma once

#include "PointSpiralParam.h"
#include "PointSprialArrayParam.h"

#include <QPointF>
#include <QVector>

// Path patterns: spirals around a point, wobble spirals, figure eights and sine
// waves along a polyline, and rows of dots. Every generator first empties its
// output, keeps no state between calls (the marking thread and the GUI thread
// call them at once), and answers false with an empty output for degenerate or
// non-finite parameters and for paths of more than 10,000,000 points.
namespace DissimilationGen {

// Archimedean spiral around the centre, from m_dbMinR out to the radii m_dbRX,
// m_dbRY, m_HelicalSpace apart, m_dbResolv points per turn; m_nInCircleNum
// rings at the inner radius come before it and m_nOutCircleNum rings at the
// outer radius after it, each ring m_dbRIncrease wider than the one before.
// With m_bIn2Outer cleared the path runs from the outside in.
bool GenPointHelical(PointSpiralParam const& param, QVector<QPointF>& points,
                     QPointF const& centre);

// Wobble: an ellipse of radii m_dbRX, m_dbRY (axis-aligned, so the path stays
// continuous at corners) whose centre runs along the polyline, advancing
// m_HelicalSpace per turn, m_dbResolv points per turn.
bool GenLineHelical(PointSpiralParam const& param, QVector<QPointF>& out,
                    QVector<QPointF> const& polyline);

// Upright figure eights along the polyline, one every m_dbRX (the width) and
// m_dbRY high across the line, m_dbResolv points per figure.
bool GenEightHelical(PointSpiralParam const& param, QVector<QPointF>& out,
                     QVector<QPointF> const& polyline);

// Sine wave along the polyline, wavelength m_dbRX, m_dbRY from crest to
// trough, m_dbResolv points per wavelength.
bool GenSinHelical(PointSpiralParam const& param, QVector<QPointF>& out,
                   QVector<QPointF> const& polyline);

// Dots along the polyline: every m_dbDistance from its start (generation type
// 0) or m_nPointNum dots spread evenly from its start to its end (type 1). On
// a closed polyline the end dot, which would repeat the first, is left out.
// Sort type 0 keeps them in order, 1 alternates from both ends toward the
// middle, 2 takes every m_nPointDistance-th dot in passes.
bool GenPointArrayHelical(PointSprialArrayParam const& param, QVector<QPointF>& out,
                          QVector<QPointF> const& polyline);

} // namespace DissimilationGen
