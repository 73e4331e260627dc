/*
 * Turns closed contours into hatch polylines by scan conversion. The constructor records the
 * non-horizontal edges, sorted by lowest Y, and the Y range. Scan sweeps lines at m_yMin + (k +
 * 0.5)·distance, keeps a list of edges the current line crosses, and pairs the sorted crossings
 * into segments under the even-odd rule. Build checks the budgets, scans, and passes the lines to
 * one of four builders. The bow builders join segments on neighbouring lines through Link and
 * Walk, which follow the contour only when every vertex walked stays inside the band between the
 * two lines.
 */
#include "HatchBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Tolerance of the band between two neighbouring lines that a link may use,
// and the shortest hatch segment worth marking: far below the 1 nm grid the
// contours come from.
constexpr double kEpsilon = 1e-9;

} // namespace

// A polyline still being grown by SegmentedBow. end is the crossing it last stopped at, and line
// and y give that crossing's scan line.
struct HatchBuilder::Chain
{
    QVector<QPointF> points;
    Hit end;
    int line;
    double y;
    bool forward; // direction of the last segment
};

HatchBuilder::HatchBuilder(QVector<QVector<QPointF>> contours, double distance)
    : m_contours(std::move(contours)), m_distance(distance)
{
    bool seen = false;
    for (int c = 0; c < m_contours.size(); ++c) {
        const auto& contour = m_contours[c];
        const int n = contour.size();
        for (int i = 0; i < n; ++i) {
            const QPointF from = contour[i];
            // The modulo wraps the last vertex to the first, which closes each contour.
            const QPointF to = contour[(i + 1) % n];
            if (!seen) {
                m_yMin = m_yMax = from.y();
                seen = true;
            }
            m_yMin = std::min(m_yMin, from.y());
            m_yMax = std::max(m_yMax, from.y());
            if (from.y() == to.y())
                continue; // a horizontal edge never crosses a scan line
            m_edges.append({c, i, from, to, std::min(from.y(), to.y()),
                            std::max(from.y(), to.y())});
        }
    }
    // Sorting by yLow lets Scan admit edges with one index that only moves forward.
    std::sort(m_edges.begin(), m_edges.end(),
              [](Edge const& a, Edge const& b) { return a.yLow < b.yLow; });
}

qint64 HatchBuilder::ScanLineCount() const
{
    if (m_edges.isEmpty())
        return 0;
    // In doubles first: a tiny distance must not overflow the count.
    const double lines = std::floor((m_yMax - m_yMin) / m_distance + 0.5) + 1.0;
    // Capping at half of qint64's range before the cast keeps the conversion defined for huge
    // counts.
    return qint64(std::min(lines, double(std::numeric_limits<qint64>::max() / 2)));
}

double HatchBuilder::MostPoints(Pattern pattern, double rise, double vertices, double distance,
                                qint64 maxLines)
{
    // An edge meets a line where the line lies in its half-open span along Y:
    // at most rise / distance + 1 lines, one more for rounding. Every segment
    // takes two meetings and makes two points.
    const double meetings = rise / distance + 2 * vertices;
    // With at most maxLines segments of two points each, no pattern gives more than 2·maxLines
    // segment points.
    const double segmentPoints = std::min(meetings, 2.0 * double(maxLines));
    if (pattern == OneWay || pattern == BackAndForth)
        return segmentPoints;
    // A bow's links walk the outline between two neighbouring lines, each
    // along its own stretch of it, so a vertex is walked once in each band
    // that holds it: two, or more when the bands are narrower than their
    // tolerance.
    const double bands = 2 + std::ceil(2 * kEpsilon / distance);
    return segmentPoints + bands * vertices;
}

bool HatchBuilder::Build(Pattern pattern, qint64 maxLines, qint64 maxPoints,
                         QVector<QVector<QPointF>>& out) const
{
    // This cheap count refuses an oversized region before any scanning.
    if (ScanLineCount() > maxLines)
        return false;
    QVector<ScanLine> lines;
    // Scan itself stops once the segments exceed maxLines.
    if (!Scan(maxLines, lines))
        return false;
    qint64 segments = 0;
    for (const ScanLine& line : lines)
        segments += line.segments.size();
    // Every segment is two points, so a region refused here never reaches the builders.
    if (2 * segments > maxPoints)
        return false;
    // The old size is recorded so a refused build can be cut back, leaving out as it was.
    const int before = out.size();
    switch (pattern) {
    case OneWay:
        BuildLines(lines, false, out);
        break;
    case BackAndForth:
        BuildLines(lines, true, out);
        break;
    case WholeBow:
        BuildWholeBow(lines, out);
        break;
    case SegmentedBow:
        BuildSegmentedBow(lines, out);
        break;
    }
    // Links add points that only the bows know; the segments alone fit.
    qint64 points = 0;
    for (int i = before; i < out.size(); ++i)
        points += out[i].size();
    // Link points can push a bow over budget only after it is built, so the appended polylines are
    // removed again.
    if (points > maxPoints) {
        out.resize(before);
        return false;
    }
    return true;
}

bool HatchBuilder::Scan(qint64 maxLines, QVector<ScanLine>& lines) const
{
    QVector<int> active;
    int next = 0;
    qint64 segments = 0;
    for (int k = 0;; ++k) {
        // The half-step offset keeps each line off the extreme vertices at m_yMin.
        const double y = m_yMin + m_distance * (k + 0.5);
        if (y >= m_yMax)
            break;
        // Half-open edges [yLow, yHigh): a vertex on the line counts once.
        while (next < m_edges.size() && m_edges[next].yLow <= y)
            active.append(next++);
        // Drops edges whose top is at or below y. With the admission test above, this keeps each
        // edge half-open.
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](int e) { return m_edges[e].yHigh <= y; }),
                     active.end());
        const QVector<Hit> hits = Crossings(active, y);
        ScanLine line{k, y, {}};
        // Crossings pair up as 0–1, 2–3 under even-odd. An odd trailing crossing is ignored.
        for (int i = 0; i + 1 < hits.size(); i += 2) {
            // Segments no longer than kEpsilon are dropped.
            if (hits[i + 1].x - hits[i].x > kEpsilon)
                line.segments.append({hits[i], hits[i + 1]});
        }
        segments += line.segments.size();
        // Checking per line stops the sweep as soon as the budget is passed.
        if (segments > maxLines)
            return false;
        // Lines with no segments are not stored. The gaps in index then tell the bows that two
        // stored lines are not neighbours.
        if (!line.segments.isEmpty())
            lines.append(line);
    }
    return true;
}

QVector<HatchBuilder::Hit> HatchBuilder::Crossings(QVector<int> const& active, double y) const
{
    QVector<Hit> hits;
    hits.reserve(active.size());
    for (int e : active) {
        const Edge& edge = m_edges[e];
        // The edge is never horizontal, so the denominator is non-zero.
        const double t = (y - edge.from.y()) / (edge.to.y() - edge.from.y());
        hits.append({edge.from.x() + t * (edge.to.x() - edge.from.x()), edge.contour, edge.index});
    }
    std::sort(hits.begin(), hits.end(), [](Hit const& a, Hit const& b) { return a.x < b.x; });
    return hits;
}

bool HatchBuilder::Link(Hit const& from, double yFrom, Hit const& to, double yTo,
                        QVector<QPointF>& via) const
{
    // Only crossings on the same contour can be joined along an outline.
    if (from.contour != to.contour)
        return false;
    // The band is widened by kEpsilon, so vertices lying on a scan line still count as inside.
    const double yLow = std::min(yFrom, yTo) - kEpsilon;
    const double yHigh = std::max(yFrom, yTo) + kEpsilon;
    QVector<QPointF> forward, backward;
    const bool canForward = Walk(from, to, +1, yLow, yHigh, forward);
    const bool canBackward = Walk(from, to, -1, yLow, yHigh, backward);
    if (!canForward && !canBackward)
        return false;
    // The walk with fewer vertices is taken. On a tie, or if only forward works, forward wins.
    if (canForward && (!canBackward || forward.size() <= backward.size()))
        via = forward;
    else
        via = backward;
    return true;
}

bool HatchBuilder::Walk(Hit const& from, Hit const& to, int step, double yLow, double yHigh,
                        QVector<QPointF>& via) const
{
    // Edge i runs from vertex i to vertex i + 1. Going forward from an edge the
    // first vertex met is its end, going backward its start.
    const auto& contour = m_contours[from.contour];
    const int n = contour.size();
    // Counts the vertices between the two edges in the chosen direction, wrapped modulo n. With
    // n=6, going forward from edge 4 to edge 1 gives 3 vertices: 5, 0 and 1. The same edge gives
    // 0, a direct link.
    const int count = ((step > 0 ? to.edge - from.edge : from.edge - to.edge) % n + n) % n;
    int vertex = step > 0 ? from.edge + 1 : from.edge;
    via.clear();
    for (int i = 0; i < count; ++i, vertex += step) {
        const QPointF& p = contour[(vertex % n + n) % n];
        // One vertex outside the band means the link would leave the strip between the lines, so
        // that direction fails.
        if (p.y() < yLow || p.y() > yHigh)
            return false;
        via.append(p);
    }
    return true;
}

void HatchBuilder::BuildLines(QVector<ScanLine> const& lines, bool alternate,
                              QVector<QVector<QPointF>>& out) const
{
    bool forward = true;
    for (const ScanLine& line : lines) {
        const int n = line.segments.size();
        for (int i = 0; i < n; ++i) {
            // A reversed line is walked right to left and each segment is drawn high to low.
            const Segment& s = line.segments[forward ? i : n - 1 - i];
            const QPointF low(s.low.x, line.y), high(s.high.x, line.y);
            out.append(forward ? QVector<QPointF>{low, high} : QVector<QPointF>{high, low});
        }
        if (alternate)
            forward = !forward;
    }
}

void HatchBuilder::BuildWholeBow(QVector<ScanLine> const& lines,
                                 QVector<QVector<QPointF>>& out) const
{
    QVector<QPointF> current;
    Hit lastEnd{};
    // Line indexes start at 0, so -2 never equals line.index - 1, and the first segment always
    // starts a polyline.
    int lastLine = -2;
    double lastY = 0.0;
    bool forward = true;
    QVector<QPointF> via;
    for (const ScanLine& line : lines) {
        const int n = line.segments.size();
        for (int i = 0; i < n; ++i) {
            const Segment& s = line.segments[forward ? i : n - 1 - i];
            const Hit& start = forward ? s.low : s.high;
            const Hit& end = forward ? s.high : s.low;
            // Joins only segments on consecutive lines. A second segment on the same line has
            // lastLine equal to line.index, so it always closes the current polyline and starts a
            // new one.
            if (lastLine == line.index - 1 && Link(lastEnd, lastY, start, line.y, via)) {
                current += via;
            } else {
                if (!current.isEmpty())
                    out.append(current);
                current.clear();
            }
            current.append(QPointF(start.x, line.y));
            current.append(QPointF(end.x, line.y));
            lastEnd = end;
            lastLine = line.index;
            lastY = line.y;
        }
        // The direction flips on every stored line, whether or not a link was made.
        forward = !forward;
    }
    if (!current.isEmpty())
        out.append(current);
}

void HatchBuilder::BuildSegmentedBow(QVector<ScanLine> const& lines,
                                     QVector<QVector<QPointF>>& out) const
{
    QVector<Chain> chains;
    QVector<int> open; // indexes into chains still growing
    QVector<QPointF> via;
    for (const ScanLine& line : lines) {
        const int n = line.segments.size();
        QVector<bool> claimed(n, false);
        QVector<int> stillOpen;
        for (int c : open) {
            Chain& chain = chains[c];
            // A chain that did not grow on the previous line is left out of stillOpen and is
            // finished.
            if (chain.line != line.index - 1)
                continue;
            // Each line reverses the chain's previous direction, making the back-and-forth bow.
            const bool forward = !chain.forward;
            // Each chain takes the first unclaimed segment it can link to. Chains earlier in open
            // choose first.
            for (int i = 0; i < n; ++i) {
                if (claimed[i])
                    continue;
                const Segment& s = line.segments[i];
                const Hit& start = forward ? s.low : s.high;
                const Hit& end = forward ? s.high : s.low;
                if (!Link(chain.end, chain.y, start, line.y, via))
                    continue;
                chain.points += via;
                chain.points.append(QPointF(start.x, line.y));
                chain.points.append(QPointF(end.x, line.y));
                chain.end = end;
                chain.line = line.index;
                chain.y = line.y;
                chain.forward = forward;
                claimed[i] = true;
                stillOpen.append(c);
                break;
            }
        }
        // Segments no chain took start new chains running low to high.
        for (int i = 0; i < n; ++i) {
            if (claimed[i])
                continue;
            const Segment& s = line.segments[i];
            chains.append({{QPointF(s.low.x, line.y), QPointF(s.high.x, line.y)},
                           s.high, line.index, line.y, true});
            stillOpen.append(chains.size() - 1);
        }
        open = stillOpen;
    }
    // Chains are written in the order they were created, including those finished early.
    for (const Chain& chain : chains)
        out.append(chain.points);
}
