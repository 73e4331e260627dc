#pragma once

#include "BarCodeGeometry.h"

#include <vector>

// The outlines of a module matrix made step by step the straightforward
// way: every module of a region adds its four sides to one list (a side
// already there in either direction is removed instead), and the list is
// chained by passes over it. Quadratic; kept as the measure of the tracer.
BarCodePolygons ReferenceTrace(int** matrix, int rows, int columns, int cell, float moduleWidth);

// A module matrix the tests own, as the int** the tracer takes.
class ModuleMatrix
{
public:
    ModuleMatrix(int rows, int columns);
    // Rows of '#' (dark) and '.' (light).
    explicit ModuleMatrix(const std::vector<const char*>& picture);

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    int*& operator[](int row) { return m_pointers[size_t(row)]; }
    int** Data() { return m_pointers.data(); }

private:
    int m_rows;
    int m_columns;
    std::vector<int> m_cells;
    std::vector<int*> m_pointers;
};
