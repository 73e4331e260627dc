#pragma once

#include "engine/MarkUnit.h"
#include "engine/SScanDelay.h"

#include <cstdint>

// Geometry and the step generator of the vector conversion: every segment
// becomes scanner steps of one base time (BASETIME) at the given speed, in
// the scanner stream of the current level.

int GetVarJumpDelay(double len, const SScanDelay& delay);
int GetLineCornerDelay(double angle, const SScanDelay& delay);
// The point len beyond a, away from b.
void GetPreRunPos(const double* a, const double* b, double* out, double len);
bool NearPoint(const double* a, const double* b);
double GetLength(const double* a, const double* b);
// 0 straight on, pi a full reversal; 0 next to a zero-length segment.
double CalculateVectorAngle(const double* a, const double* b, const double* c);
// The centre of the rotation by angleDeg degrees that takes (x1, y1) to (x2, y2).
void GetRotateCent(double x1, double y1, double x2, double y2, double angleDeg, double& cx, double& cy);
void SolutionBinaryLineEquations(double a1, double b1, double c1, double a2, double b2, double c2, double& x,
                                 double& y);

// Jump from the current position to pt at speed, then the length-dependent jump delay.
void A1_DealJumpAndInitHead(const double* pt, double speed);
// Steps to pt; corr is where the segment really ends against the last step (us).
int A2_CalcurateStepNumAndOutput(const double* pt, double speed, int& corr, bool bLast);
void DealOneMarkLineNotEnd(const double* pt, double angle);
// Holds the scanner still from 0 to t + dt in a fresh level (dots, manual switching).
void FillOneEmptyLine(int64_t t, int64_t dt);
// n steps from the current position (from) to to, in card units; from becomes to.
void LineToStepData(double* from, const double* to, int64_t nSteps, MarkVec& stream, int64_t& cursor);
