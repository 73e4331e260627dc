/*
 * Traces the outlines of the dark regions of a module matrix by the plain route. Dark modules are
 * grouped into four-connected regions by a breadth-first walk. Each module of a region adds its
 * four sides to a list in which a side already present, in either direction, is removed, so sides
 * shared by two modules cancel and only boundary sides remain. GetPolyFromLines chains those sides
 * by repeated passes, and MeasureLine2Poly joins one side at a time to either end of a chain,
 * dropping an end that has become a point on a straight run. Closed chains are scaled from cell
 * units to module widths and returned, and ModuleMatrix supplies int** rows over one contiguous
 * buffer.
 */
#include "ReferenceTracer.h"

#include <QPoint>
#include <QQueue>
#include <cstring>

namespace {
struct Line
{
    QPoint start;
    QPoint end;
};

bool IsSameLine(const Line& a, const Line& b)
{
    // Sides are undirected, so (a, b) and (b, a) match.
    return (a.start == b.start && a.end == b.end) || (a.start == b.end && a.end == b.start);
}

void AddLine(QVector<Line>& lines, const Line& line)
{
    // A linear search for each side makes building a region quadratic in its number of sides. A
    // matching side is removed, because it lies between two dark modules.
    for (int i = 0; i < lines.size(); ++i) {
        if (IsSameLine(lines[i], line)) {
            lines.remove(i);
            return;
        }
    }
    lines.append(line);
}

bool Aligned(const QPoint& a, const QPoint& b)
{
    // Both points lie on axis-aligned sides that meet at a shared middle point, so sharing x or y
    // means the middle point sits on a straight run.
    return a.x() == b.x() || a.y() == b.y();
}

bool MeasureLine2Poly(QVector<QPoint>& chain, const Line& line)
{
    const QPoint a = line.start;
    const QPoint b = line.end;
    const int last = chain.size() - 1;
    // The side joins whichever chain end it touches, tried in this order: its start at the front,
    // its start at the back, its end at the front, its end at the back. Example: for the chain
    // (0,0),(10,0) and the side (10,0)-(20,0), the points (0,0) and (20,0) share y, so (10,0) is
    // removed and the chain becomes (0,0),(20,0).
    if (a == chain[0]) {
        if (Aligned(chain[1], b))
            chain.removeFirst();
        chain.prepend(b);
    } else if (a == chain[last]) {
        if (Aligned(chain[last - 1], b))
            chain.removeLast();
        chain.append(b);
    } else if (b == chain[0]) {
        if (Aligned(chain[1], a))
            chain.removeFirst();
        chain.prepend(a);
    } else if (b == chain[last]) {
        if (Aligned(chain[last - 1], a))
            chain.removeLast();
        chain.append(a);
    } else {
        return false;
    }
    return true;
}

QVector<QVector<QPoint>> GetPolyFromLines(const QVector<Line>& lines)
{
    QVector<QVector<QPoint>> chains;
    QVector<bool> used(lines.size(), false);
    // Each unused side opens a chain. The scan restarts from j = i + 1 after every join because
    // the chain ends have moved, and every side before i is already used.
    for (int i = 0; i < lines.size(); ++i) {
        if (used[i])
            continue;
        used[i] = true;
        QVector<QPoint> chain{lines[i].start, lines[i].end};
        bool attached = true;
        while (attached) {
            attached = false;
            for (int j = i + 1; j < lines.size(); ++j) {
                if (!used[j] && MeasureLine2Poly(chain, lines[j])) {
                    used[j] = true;
                    attached = true;
                    break;
                }
            }
        }
        chains.append(chain);
    }
    return chains;
}
}

BarCodePolygons ReferenceTrace(int** matrix, int rows, int columns, int cell, float moduleWidth)
{
    BarCodePolygons out;
    // Light modules start out as visited, so the walk passes only dark ones.
    QVector<QVector<bool>> visited(rows, QVector<bool>(columns));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            visited[r][c] = matrix[r][c] == 0;
    }
    // The steps in row and column go right, down, left and up. Diagonal neighbours are not joined,
    // so two modules touching only at a corner form two regions.
    const int towards[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (visited[r][c])
                continue;
            visited[r][c] = true;
            QQueue<QPoint> queue;
            queue.enqueue(QPoint(c, r));
            QVector<QPoint> modules;
            while (!queue.isEmpty()) {
                const QPoint m = queue.dequeue();
                modules.append(m);
                for (const auto& t : towards) {
                    const int nr = m.y() + t[0];
                    const int nc = m.x() + t[1];
                    if (nr < 0 || nr >= rows || nc < 0 || nc >= columns || visited[nr][nc])
                        continue;
                    visited[nr][nc] = true;
                    queue.enqueue(QPoint(nc, nr));
                }
            }
            QVector<Line> lines;
            for (const QPoint& m : modules) {
                // Sides are in cell units, with x taken from the column and y from the row, and
                // each module's four sides run round it in one turn.
                const int x0 = m.x() * cell;
                const int y0 = m.y() * cell;
                const int x1 = x0 + cell;
                const int y1 = y0 + cell;
                AddLine(lines, {{x0, y0}, {x1, y0}});
                AddLine(lines, {{x1, y0}, {x1, y1}});
                AddLine(lines, {{x1, y1}, {x0, y1}});
                AddLine(lines, {{x0, y1}, {x0, y0}});
            }
            for (QVector<QPoint> chain : GetPolyFromLines(lines)) {
                // Only closed chains, whose start point is repeated at the end, with more than
                // four points become polygons. A single module gives the five points of its
                // square.
                if (chain.size() <= 4 || chain.first() != chain.last())
                    continue;
                // The chain may start in the middle of a straight side. While the start's
                // neighbours share x or y, the start is dropped and the chain is closed again on
                // its new first point.
                while (chain.size() > 4 && Aligned(chain[1], chain[chain.size() - 2])) {
                    chain.removeFirst();
                    chain.last() = chain.first();
                }
                if (chain.size() <= 4)
                    continue;
                // Example: a cell of 10 with a module width of 0.3 scales by 0.03, so a side of 10
                // units becomes 0.3.
                const float scale = moduleWidth / float(cell);
                QVector<QPointF> polygon;
                for (const QPoint& p : chain)
                    polygon.append(QPointF(float(p.x()) * scale, float(p.y()) * scale));
                out.append(polygon);
            }
        }
    }
    return out;
}

ModuleMatrix::ModuleMatrix(int rows, int columns)
    : m_rows(rows),
      m_columns(columns),
      m_cells(size_t(rows) * size_t(columns)),
      m_pointers(size_t(rows))
{
    // Each row pointer points into m_cells, and consecutive rows lie columns ints apart.
    for (int r = 0; r < rows; ++r)
        m_pointers[size_t(r)] = m_cells.data() + size_t(r) * size_t(columns);
}

ModuleMatrix::ModuleMatrix(const std::vector<const char*>& picture)
    : ModuleMatrix(int(picture.size()), picture.empty() ? 0 : int(std::strlen(picture[0])))
{
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c)
            m_pointers[size_t(r)][c] = picture[size_t(r)][c] == '#' ? 1 : 0;
    }
}
