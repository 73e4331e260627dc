#pragma once

#include <array>
#include <vector>

// The marks an operator measures to fill the box parameters: the test grid
// with its labels and the X/Y guide, in 16-bit field units around the field
// centre, marked as vectors of layer 0 with the field correction off; and
// two scanner checks driven by immediate commands.

using FieldPoint = std::array<int, 2>;
using Stroke = std::vector<FieldPoint>;
using Glyph = std::vector<Stroke>;

// The label shape n (1-6 bars and polygons, 100 cross, 101 fork, any other
// one empty stroke) in units of u.
void GetNum(int n, double u, Glyph& out);

// Each answers the first non-zero result of the buffered calls it made (0
// when all succeeded); a failing call leaves the rest to be tried, unless
// it means that no later one can succeed (no card, no task, a dead task).
int MarkVector_revert_2mm(Stroke points, double off);
int MarkNumOnPos(const Glyph& glyph, double x0, double y0, double off, bool transpose);
int MarkGuideXY(double s, int mode);
int MarkBoxGrid(double s, int points);

// The new-box scanner check over a 5 x 5 grid of field positions; one
// debug line per point. 0, or 1 when the card was lost.
int ScanBox25DianTest();
// Walks the field comparing where the card's scanner went with the software
// table lookup; stops at the first difference with a message.
int ScanBoxCalculateTest();
