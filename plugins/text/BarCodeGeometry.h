#pragma once

#include <QPointF>
#include <QVector>

// How the dark modules of a symbol become geometry; stored as an int.
enum BarCodeMode : int {
    BarCodeMode_Normal = 0,  // the outline of every 4-connected dark region, holes apart
    BarCodeMode_Point = 1,   // one single-point polyline per dark module
    BarCodeMode_Circle = 2,  // one closed circle per dark module
    BarCodeMode_Rect = 3,    // one closed square per dark module
};

using BarCodePolygons = QVector<QVector<QPointF>>;

// The most points a symbol may turn into: a record's module width can ask
// for circles that no card run could hold.
constexpr double kMaxBarCodePoints = 10000000;

// Module matrix: rows x columns, [row][column], 1 dark, 0 light. Released
// row by row, then the row array; the pointer becomes null.
void ReleaseIntIntPtr(int**& matrix, int rows);

// Modes 1 to 3: one figure per dark module, row by row, in millimetres with
// rows growing downwards. Returns the language key of what makes the
// settings unusable (nothing is made then), or null.
const char* GetPolyFrmData(int** matrix, int rows, int columns, BarCodeMode mode,
                           float moduleWidth, float dotSize, BarCodePolygons& polys);

// Mode 0: the outlines of the dark regions, each region's outer edge first,
// then its holes, corners only. Cell is the size of a module in the tracer's
// integer units. Returns the language key of an unusable module width, or null.
const char* GetPolyFrmData(int** matrix, int rows, int columns, BarCodePolygons& polys, int cell,
                           float moduleWidth);
