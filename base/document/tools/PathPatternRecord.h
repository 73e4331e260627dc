#pragma once

#include "IMarkToolBase.h"
#include "PointSpiralParam.h"

class QTextStream;

// Record lines and copies shared by the path-pattern tools.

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
