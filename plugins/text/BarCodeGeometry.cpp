#include "BarCodeGeometry.h"

#include "ToolRecordReader.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace {
// The full turn of the program's circles, not quite 2 pi.
const double kTurn = 6.2831852;
// Chords of about this length, in millimetres.
const double kChord = 0.01;

const char* const kBadModuleWidth = "BarCode Module Width Invalid";
const char* const kBadDotSize = "BarCode Dot Size Invalid";
const char* const kTooManyPoints = "BarCode Too Many Points";

bool Dark(int** matrix, int rows, int columns, int r, int c)
{
    return r >= 0 && r < rows && c >= 0 && c < columns && matrix[r][c] != 0;
}

// Segments of a circle of radius r; a radius of 0 gives none.
double CircleSegments(float r)
{
    return std::ceil(kTurn / (kChord / double(r)));
}

struct Point
{
    int x;
    int y;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    // Two points on one axis-parallel line.
    bool Aligned(const Point& o) const { return x == o.x || y == o.y; }
};

struct Edge
{
    Point a;
    Point b;
};

// Traces the boundary of one 4-connected region at a time, with the result
// the straightforward way gives: every module adds its four sides (top,
// right, bottom, left), a side shared with another module of the region
// cancels, and the remaining sides are chained in list order, a chain taking
// the first unused side that touches either of its ends until none does.
//
// That way rescans every side for every step, quadratic in the boundary.
// Here a side survives exactly when the module across it is not dark, in the
// order its module added it, and the first unused side touching an end is
// found through the at most two sides that start and two that end at each
// grid vertex.
class RegionTracer
{
public:
    RegionTracer(int** matrix, int rows, int columns, int cell)
        : m_matrix(matrix),
          m_rows(rows),
          m_columns(columns),
          m_cell(cell),
          m_starts(size_t(rows + 1) * size_t(columns + 1) * 2, -1),
          m_ends(m_starts.size(), -1)
    {
    }

    void Trace(const std::vector<int>& modules, float scale, BarCodePolygons& out)
    {
        CollectEdges(modules);
        Chain(scale, out);
        for (const Edge& edge : m_edges) {
            Clear(m_starts, edge.a);
            Clear(m_ends, edge.b);
        }
    }

private:
    size_t Vertex(const Point& p) const
    {
        return (size_t(p.y / m_cell) * size_t(m_columns + 1) + size_t(p.x / m_cell)) * 2;
    }

    static void Put(std::vector<int>& index, size_t at, int edge)
    {
        index[index[at] < 0 ? at : at + 1] = edge;
    }

    void Clear(std::vector<int>& index, const Point& p)
    {
        const size_t at = Vertex(p);
        index[at] = index[at + 1] = -1;
    }

    void Add(int x0, int y0, int x1, int y1)
    {
        const int n = int(m_edges.size());
        m_edges.push_back({{x0, y0}, {x1, y1}});
        Put(m_starts, Vertex({x0, y0}), n);
        Put(m_ends, Vertex({x1, y1}), n);
    }

    void CollectEdges(const std::vector<int>& modules)
    {
        m_edges.clear();
        m_edges.reserve(4 * modules.size());
        for (int module : modules) {
            const int r = module / m_columns;
            const int c = module % m_columns;
            const int x0 = c * m_cell;
            const int y0 = r * m_cell;
            const int x1 = x0 + m_cell;
            const int y1 = y0 + m_cell;
            if (!Dark(m_matrix, m_rows, m_columns, r - 1, c))
                Add(x0, y0, x1, y0);
            if (!Dark(m_matrix, m_rows, m_columns, r, c + 1))
                Add(x1, y0, x1, y1);
            if (!Dark(m_matrix, m_rows, m_columns, r + 1, c))
                Add(x1, y1, x0, y1);
            if (!Dark(m_matrix, m_rows, m_columns, r, c - 1))
                Add(x0, y1, x0, y0);
        }
        m_used.assign(m_edges.size(), 0);
    }

    // The unused side of lowest index among those in the index at p.
    int FirstUnused(const std::vector<int>& index, const Point& p, int best) const
    {
        const size_t at = Vertex(p);
        for (size_t k = at; k < at + 2; ++k) {
            const int edge = index[k];
            if (edge >= 0 && !m_used[size_t(edge)] && (best < 0 || edge < best))
                best = edge;
        }
        return best;
    }

    // Puts a side on the chain at the first end it fits, dropping the end
    // point when it lies on a straight run with the new point.
    static void Attach(std::deque<Point>& chain, const Edge& edge)
    {
        const Point& a = edge.a;
        const Point& b = edge.b;
        const size_t last = chain.size() - 1;
        if (a == chain.front()) {
            if (chain[1].Aligned(b))
                chain.pop_front();
            chain.push_front(b);
        } else if (a == chain.back()) {
            if (chain[last - 1].Aligned(b))
                chain.pop_back();
            chain.push_back(b);
        } else if (b == chain.front()) {
            if (chain[1].Aligned(a))
                chain.pop_front();
            chain.push_front(a);
        } else {
            if (chain[last - 1].Aligned(a))
                chain.pop_back();
            chain.push_back(a);
        }
    }

    void Chain(float scale, BarCodePolygons& out)
    {
        for (size_t i = 0; i < m_edges.size(); ++i) {
            if (m_used[i])
                continue;
            m_used[i] = 1;
            std::deque<Point> chain{m_edges[i].a, m_edges[i].b};
            for (;;) {
                int next = FirstUnused(m_starts, chain.front(), -1);
                next = FirstUnused(m_starts, chain.back(), next);
                next = FirstUnused(m_ends, chain.front(), next);
                next = FirstUnused(m_ends, chain.back(), next);
                if (next < 0)
                    break;
                m_used[size_t(next)] = 1;
                Attach(chain, m_edges[size_t(next)]);
            }
            Close(chain, scale, out);
        }
    }

    // A closed chain keeps its corners only: a start on a straight run moves
    // to the next corner.
    static void Close(std::deque<Point>& chain, float scale, BarCodePolygons& out)
    {
        if (chain.size() <= 4 || !(chain.front() == chain.back()))
            return;
        while (chain.size() > 4 && chain[1].Aligned(chain[chain.size() - 2])) {
            chain.pop_front();
            chain.back() = chain.front();
        }
        if (chain.size() <= 4)
            return;
        QVector<QPointF> polygon;
        polygon.reserve(int(chain.size()));
        for (const Point& p : chain)
            polygon.append(QPointF(float(p.x) * scale, float(p.y) * scale));
        out.append(polygon);
    }

    int** m_matrix;
    int m_rows;
    int m_columns;
    int m_cell;
    std::vector<Edge> m_edges;
    std::vector<char> m_used;
    // Per grid vertex: the at most two sides that start there, and end there.
    std::vector<int> m_starts;
    std::vector<int> m_ends;
};
}

void ReleaseIntIntPtr(int**& matrix, int rows)
{
    if (!matrix)
        return;
    for (int r = 0; r < rows; ++r)
        delete[] matrix[r];
    delete[] matrix;
    matrix = nullptr;
}

const char* GetPolyFrmData(int** matrix, int rows, int columns, BarCodeMode mode,
                           float moduleWidth, float dotSize, BarCodePolygons& polys)
{
    polys.clear();
    const float w = moduleWidth;
    if (!std::isfinite(w))
        return kBadModuleWidth;
    if (!std::isfinite(dotSize))
        return kBadDotSize;
    const float d = std::min(dotSize, w);
    const float r = d / 2;
    // A circle of negative radius never comes round.
    if (mode == BarCodeMode_Circle && r < 0)
        return kBadDotSize;
    const double segments = mode == BarCodeMode_Circle ? CircleSegments(r) : 0;
    double perModule = 0;
    if (mode == BarCodeMode_Point)
        perModule = 1;
    else if (mode == BarCodeMode_Rect)
        perModule = 5;
    else if (mode == BarCodeMode_Circle)
        perModule = std::max(segments, 1.0) + 1;
    double dark = 0;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j)
            dark += matrix[i][j] != 0 ? 1 : 0;
    }
    if (dark * perModule > kMaxBarCodePoints)
        return kTooManyPoints;
    // A symbol read from a document counts against what its records may
    // regenerate, before any dot is made.
    if (!ToolRecordReader::TakeRegenerated(static_cast<qint64>(dark * perModule)))
        return kTooManyPoints;
    if (perModule == 0)
        return nullptr;

    const int n = int(segments);
    const double step = kTurn / double(n);
    polys.reserve(int(dark));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            if (matrix[i][j] == 0)
                continue;
            const float x = float(j) * w;
            const float y = float(i) * w;
            QVector<QPointF> figure;
            if (mode == BarCodeMode_Point) {
                figure.append(QPointF(x + r, y + r));
            } else if (mode == BarCodeMode_Rect) {
                figure = {QPointF(x, y), QPointF(x + d, y), QPointF(x + d, y + d), QPointF(x, y + d),
                          QPointF(x, y)};
            } else {
                const float cx = x + r;
                const float cy = y + r;
                figure.reserve(std::max(n, 1) + 1);
                // The first point always; then one per step while the angle
                // stays below the full turn; then the first again.
                figure.append(QPointF(cx + double(r), cy));
                for (int k = 1; k < n; ++k) {
                    const double a = k * step;
                    figure.append(QPointF(cx + r * std::cos(a), cy + r * std::sin(a)));
                }
                figure.append(figure.first());
            }
            polys.append(figure);
        }
    }
    return nullptr;
}

const char* GetPolyFrmData(int** matrix, int rows, int columns, BarCodePolygons& polys, int cell,
                           float moduleWidth)
{
    polys.clear();
    if (!std::isfinite(moduleWidth))
        return kBadModuleWidth;
    if (rows <= 0 || columns <= 0)
        return nullptr;
    const float scale = moduleWidth / float(cell);
    std::vector<char> visited(size_t(rows) * size_t(columns));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            visited[size_t(r) * size_t(columns) + size_t(c)] = matrix[r][c] == 0;
    }
    RegionTracer tracer(matrix, rows, columns, cell);
    std::vector<int> region;
    const int towards[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const size_t at = size_t(r) * size_t(columns) + size_t(c);
            if (visited[at])
                continue;
            visited[at] = 1;
            // The queue, read from its head, is the region's module list.
            region.assign(1, r * columns + c);
            for (size_t head = 0; head < region.size(); ++head) {
                const int mr = region[head] / columns;
                const int mc = region[head] % columns;
                for (const auto& t : towards) {
                    const int nr = mr + t[0];
                    const int nc = mc + t[1];
                    if (!Dark(matrix, rows, columns, nr, nc))
                        continue;
                    const size_t n = size_t(nr) * size_t(columns) + size_t(nc);
                    if (visited[n])
                        continue;
                    visited[n] = 1;
                    region.push_back(nr * columns + nc);
                }
            }
            tracer.Trace(region, scale, polys);
        }
    }
    return nullptr;
}
