#pragma once

#include "IMarkToolBase.h"
#include "PointSpiralParam.h"

class QTextStream;

// Record lines, copies and point counts shared by the path-pattern tools.

// The members of a spiral record that the panels, the defaults file and the
// records hold: all but the continuation into a point array.
void CopySpiralShape(const PointSpiralParam& from, PointSpiralParam& to);

// The ten spiral lines of a record: radii, minimum radius, resolution, the
// two flags, radius increase, spacing and the two ring counts.
void WriteSpiralParam(QTextStream& stream, const PointSpiralParam& param);
void ReadSpiralParam(QTextStream& stream, PointSpiralParam& param);

// A contour count, then per contour its point count and the x, y lines.
void WriteContours(QTextStream& stream, const PolylineSet& contours);
// Counts from a damaged record are bounded by the text that is left.
PolylineSet ReadContours(QTextStream& stream);

// What the tools answer, without generating, about the paths the generators
// would lay: a record is weighed before its points are made.

// The length along a polyline; no number when a point is none.
double PathLength(const Polyline& line);
// The points of one generated path for a count worked out in doubles (so an
// absurd record cannot overflow it): 0 when the generator refuses a path of
// so many, or the count is no number.
qint64 PatternPathPoints(double points);
