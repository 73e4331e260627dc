#include "FillMarkTool.h"

#include "FillRegion.h"
#include "HatchBuilder.h"
#include "SundrelTesting.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace {

// No real job comes near this; beyond it a damaged record or a slip of the
// operator (a distance of a nanometre) would stall the program.
constexpr qint64 kMaxLines = 1000000;

constexpr int kConcentric = 4;

// How far a ring may stray from the exact offset when its vertices are
// thinned: far below any laser spot.
constexpr double kRingTolerance = 0.0005;
constexpr double kPi = 3.14159265358979323846;

// The fill works in a frame turned so that its lines run along +X.
class FillFrame
{
public:
    explicit FillFrame(double angleDegrees)
        : m_cos(std::cos(angleDegrees * kPi / 180.0)), m_sin(std::sin(angleDegrees * kPi / 180.0))
    {
    }

    QPointF ToLocal(QPointF const& p) const
    {
        return QPointF(p.x() * m_cos + p.y() * m_sin, -p.x() * m_sin + p.y() * m_cos);
    }

    QPointF ToDocument(QPointF const& p) const
    {
        return QPointF(p.x() * m_cos - p.y() * m_sin, p.x() * m_sin + p.y() * m_cos);
    }

    QVector<QVector<QPointF>> ToLocal(QVector<QVector<QPointF>> polylines) const
    {
        for (auto& polyline : polylines)
            for (auto& p : polyline)
                p = ToLocal(p);
        return polylines;
    }

    void ToDocument(QVector<QVector<QPointF>>& polylines) const
    {
        for (auto& polyline : polylines)
            for (auto& p : polyline)
                p = ToDocument(p);
    }

private:
    double m_cos;
    double m_sin;
};

bool isUsable(double value)
{
    return std::isfinite(value) && std::fabs(value) <= FillRegion::kMaxCoordinate;
}

bool isUsable(FillParam const& param)
{
    return param.m_dbDistance > 0.0 && isUsable(param.m_dbDistance)
           && std::isfinite(param.m_dbAngle) && isUsable(param.m_dbOffset)
           && param.m_nFillType >= 0 && param.m_nFillType <= kConcentric;
}

bool isUsable(QVector<QVector<QPointF>> const& edges)
{
    for (const auto& polyline : edges)
        for (const QPointF& p : polyline)
            if (!isUsable(p.x()) || !isUsable(p.y()))
                return false;
    return true;
}

void appendClosed(FillRegion const& ring, QVector<QVector<QPointF>>& out)
{
    for (auto contour : ring.Contours()) {
        if (contour.isEmpty())
            continue;
        contour.append(contour.first());
        out.append(contour);
    }
}

// Rings cannot go deeper than half the narrower side of the region. Counted
// in doubles and capped, so an absurdly small distance cannot overflow.
qint64 maxRings(FillRegion const& region, double distance)
{
    const QRectF bounds = region.Bounds();
    const double rings = std::min(bounds.width(), bounds.height()) / (2.0 * distance) + 1.0;
    return qint64(std::min(rings, double(kMaxLines) + 1.0));
}

// How far a ring may stand outward of the exact offset for each step that
// made it: the thinning, and a grid step for each rounding Clipper does.
constexpr double kRingDrift = kRingTolerance + 4e-6;

// Below this many rings, laying them costs about what bounding them would.
constexpr qint64 kFewRings = 16;

// Ring k (from 1) lies (k - 1/2) distances inside the region, less the drift
// of the steps before it, and no mitred step keeps a point that a round one
// drops; so where a round shrink by that much leaves nothing, ring k and the
// ones after it are never laid. The depth grows with k, and halving finds the
// deepest ring that may be laid in a few dozen shrinks, each costing about
// what one ring does. A region with holes or thin parts lays far fewer rings
// than its extent allows.
qint64 ringsThatFit(FillRegion const& region, double distance, qint64 most)
{
    if (most <= kFewRings || distance <= 2 * kRingDrift)
        return most;
    const auto mayHold = [&](qint64 k) {
        const double depth = (double(k) - 0.5) * distance - double(k) * kRingDrift;
        return !region.RoundShrunk(depth).IsEmpty();
    };
    qint64 low = 0, high = most;
    while (low < high) {
        const qint64 middle = low + (high - low + 1) / 2;
        if (mayHold(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// A bound worked out in doubles, as a count far above any document's.
double countOf(double points)
{
    return std::min(std::ceil(points), 1e15);
}

// One fill pass as FillEdges lays it, with the most points each part may
// give; FillEdges keeps to them, so what they add up to is a true bound.
struct Pass {
    FillFrame frame;
    FillRegion region; // in the fill's frame, indented
    qint64 rings;      // asked for, up to what the region's extent allows;
                       // more than kMaxLines lay nothing
    double ringPoints; // all rings together
    double hatchPoints;

    qint64 MostPoints() const
    {
        if (rings > kMaxLines)
            return 0;
        return qint64(countOf(ringPoints + hatchPoints));
    }
};

// Nothing when the pass gives no polylines whatever it is asked.
std::optional<Pass> planPass(QVector<QVector<QPointF>> const& edges, FillParam const& param)
{
    if (!isUsable(param) || !isUsable(edges))
        return std::nullopt;
    Pass pass{FillFrame(param.m_dbAngle), {}, 0, 0, 0};
    pass.region = FillRegion::FromPolylines(pass.frame.ToLocal(edges)).Offset(-param.m_dbOffset);
    if (pass.region.IsEmpty())
        return std::nullopt;

    const double distance = param.m_dbDistance;
    const qint64 possibleRings = maxRings(pass.region, distance);
    pass.rings = param.m_nFillType == kConcentric
                     ? possibleRings
                     : std::min<qint64>(std::max(param.m_nEdgeCnt, 0), possibleRings);
    if (pass.rings > kMaxLines)
        return pass;

    // Stepping inward, an outline loses vertices where its parts vanish and
    // gains them only where a sharp notch is squared (one each, once) or
    // where it splits (two, at a notch): a ring may hold twice the region's
    // points, which leaves room for both.
    const FillRegion::Size size = pass.region.Measure();
    const double ringSize = 2.0 * double(size.vertices + size.contours);
    const qint64 laid = ringsThatFit(pass.region, distance, pass.rings);
    pass.ringPoints = double(laid) * ringSize;
    if (param.m_nFillType == kConcentric)
        return pass;
    // The hatch lies inside the last ring. A shrink by s lets an edge climb
    // no further than it did, and adds at each corner pieces that climb at
    // most 4 s together.
    const double rise = size.rise + 4.0 * double(laid) * distance * ringSize;
    const double vertices = pass.rings == 0 ? double(size.vertices) : ringSize;
    pass.hatchPoints =
        HatchBuilder::MostPoints(static_cast<HatchBuilder::Pattern>(param.m_nFillType), rise,
                                 vertices, distance, kMaxLines);
    return pass;
}

// Ring k lies (k + 1/2) distances inside the region; each ring steps inward
// from the one before, which costs Clipper far less than one deep offset of
// the outline. Answers what lies inside the last ring, half a distance in,
// or nothing when more than maxLines polylines or maxPoints points would be
// needed.
std::optional<FillRegion> appendRings(FillRegion const& region, double distance, qint64 count,
                                      qint64 maxLines, double maxPoints,
                                      QVector<QVector<QPointF>>& out)
{
    FillRegion inside = region;
    double step = distance / 2;
    double points = 0;
    for (qint64 k = 0; k < count && !inside.IsEmpty(); ++k) {
        const FillRegion ring = inside.Offset(-step).Simplified(kRingTolerance);
        if (ring.IsEmpty())
            return FillRegion();
        const int before = out.size();
        appendClosed(ring, out);
        for (int i = before; i < out.size(); ++i)
            points += out[i].size();
        if (out.size() > maxLines || points > maxPoints)
            return std::nullopt;
        inside = ring;
        step = distance;
    }
    return count > 0 ? inside.Offset(-distance / 2) : inside;
}

void warnTooMany(FillParam const& param)
{
    qWarning("Fill skipped: line distance %g mm would need more than %lld fill lines, or more "
             "points than its outline allows",
             param.m_dbDistance, static_cast<long long>(kMaxLines));
}

std::atomic<long long> g_nFillPointsMade{0};

} // namespace

namespace FillMarkTool {

QVector<QVector<QPointF>> FillEdges(QVector<QVector<QPointF>> const& edges, FillParam const& param)
{
    const std::optional<Pass> pass = planPass(edges, param);
    if (!pass)
        return {};
    if (pass->rings > kMaxLines) {
        warnTooMany(param);
        return {};
    }

    const double distance = param.m_dbDistance;
    QVector<QVector<QPointF>> lines;
    const std::optional<FillRegion> inside =
        appendRings(pass->region, distance, pass->rings, kMaxLines, pass->ringPoints, lines);
    if (!inside) {
        warnTooMany(param);
        return {};
    }
    if (param.m_nFillType != kConcentric) {
        const HatchBuilder hatch(inside->Contours(), distance);
        const auto pattern = static_cast<HatchBuilder::Pattern>(param.m_nFillType);
        if (!hatch.Build(pattern, kMaxLines - lines.size(), qint64(countOf(pass->hatchPoints)), lines)) {
            warnTooMany(param);
            return {};
        }
    }
    pass->frame.ToDocument(lines);
    long long made = 0;
    for (const auto& line : lines)
        made += line.size();
    g_nFillPointsMade += made;
    return lines;
}

qint64 MostPoints(QVector<QVector<QPointF>> const& edges, FillParam const& param)
{
    const std::optional<Pass> pass = planPass(edges, param);
    return pass ? pass->MostPoints() : 0;
}

} // namespace FillMarkTool

namespace SundrelTesting {

long long FillPointsMade()
{
    return g_nFillPointsMade.load();
}

} // namespace SundrelTesting
