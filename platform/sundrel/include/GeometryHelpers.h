#pragma once

#include <QPointF>
#include <QVector>

// Plane geometry shared by the canvas, the splice correction and the text tool.
// Angles are degrees; a positive angle turns +X toward +Y.

// The point turned about the centre by the angle. A non-finite angle leaves
// the point where it is, so a damaged setting never sends NaN to the card.
QPointF ChangeAngle(QPointF point, QPointF centre, double angle);

// Centre (cx, cy) and radius r of the circle through the first three points.
// Fewer than three points, collinear or coincident points, or non-finite
// coordinates answer false with r = 0 and the centre at the first point
// ((0, 0) when that point is missing or not finite).
bool CalcCircle(QVector<QPointF> points, double& cx, double& cy, double& r);

// Start and end angle of the arc that runs from the first point through the
// second to the third on the circle (cx, cy, r). start lies in [0, 360); end is
// above start when the arc runs toward rising angles and below it otherwise,
// so stepping from start to end passes the second point. Answers false, with
// both angles 0, for fewer than three points, a radius that is not positive
// or values that are not finite.
bool CalcStartEndAngle(QVector<QPointF> points, double cx, double cy, double r,
                       double& start, double& end);

// Euclidean distance of two points.
double DistancePP(QPointF const& a, QPointF const& b);

// Replaces result with a polyline along the Bezier curve of the control
// polygon, starting exactly at the first control point and ending exactly at
// the last. Two control points give the straight segment, one gives itself.
void BezierFit(QVector<QPointF> const& controlPoints, QVector<QPointF>& result);
