#pragma once

#include "FillParam.h"

#include <QPointF>
#include <QVector>

// Hatching of closed outlines. Called as ::FillMarkTool::FillEdges from the
// tools, whose base class has a member of the same name.
namespace FillMarkTool {

// The fill polylines of one fill pass for the given outlines, in millimetres.
//
// The outlines are taken as closed polygons under the even-odd rule, so the
// inner contours of a letter are holes; polylines of fewer than three points
// enclose nothing. The region is first indented by m_dbOffset. Every fill
// line then keeps half a line distance from the indented outline and one line
// distance from its neighbours:
//  - m_nEdgeCnt rings follow the outline (closed polylines, outermost first),
//    then the hatch fills what lies inside them;
//  - hatch lines run along m_dbAngle (degrees, +X toward +Y) and are stacked
//    across it; type 0 runs every line the same way, type 1 alternates the
//    direction line by line, type 2 (whole bow) alternates and joins each line
//    to the next one along the outline wherever that is possible, sweeping the
//    shape line by line, type 3 (segmented bow) joins the lines of each part of
//    the shape into one polyline and finishes one part before the next;
//  - type 4 is concentric: rings all the way in, no hatch.
// Links of the bow types run along the indented outline, never across a gap.
//
// The enabled flag and the layer are the caller's business and not read here.
// A distance that is not positive, non-finite values, coordinates beyond any
// field, an unknown fill type, or a fill that would need more than 1,000,000
// lines give no polylines; the last case also writes a warning.
QVector<QVector<QPointF>> FillEdges(QVector<QVector<QPointF>> const& edges,
                                    FillParam const& param);

// The most points FillEdges can give for these outlines and this pass,
// found without laying any: the rings the region can hold at most, each with
// twice the points of the indented outline, and as many hatch points as the
// outline's edges can meet lines (several on one line where the shape turns
// back), with the links of the bows. Costs about what the outline's own
// offset does. FillEdges gives no polylines rather than more points.
qint64 MostPoints(QVector<QVector<QPointF>> const& edges, FillParam const& param);

} // namespace FillMarkTool
