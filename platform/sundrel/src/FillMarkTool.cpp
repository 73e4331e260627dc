#include "FillMarkTool.h"

#include "FillRegion.h"
#include "HatchBuilder.h"

#include <QtGlobal>

#include <algorithm>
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

// Ring k lies (k + 1/2) distances inside the region; each ring steps inward
// from the one before, which costs Clipper far less than one deep offset of
// the outline. Answers what lies inside the last ring, half a distance in,
// or nothing when more than budget polylines would be needed.
std::optional<FillRegion> appendRings(FillRegion const& region, double distance, qint64 count,
                                      qint64 budget, QVector<QVector<QPointF>>& out)
{
    FillRegion inside = region;
    double step = distance / 2;
    for (qint64 k = 0; k < count && !inside.IsEmpty(); ++k) {
        const FillRegion ring = inside.Offset(-step).Simplified(kRingTolerance);
        if (ring.IsEmpty())
            return FillRegion();
        appendClosed(ring, out);
        if (out.size() > budget)
            return std::nullopt;
        inside = ring;
        step = distance;
    }
    return count > 0 ? inside.Offset(-distance / 2) : inside;
}

void warnTooManyLines(FillParam const& param)
{
    qWarning("Fill skipped: line distance %g mm would need more than %lld fill lines",
             param.m_dbDistance, static_cast<long long>(kMaxLines));
}

} // namespace

namespace FillMarkTool {

QVector<QVector<QPointF>> FillEdges(QVector<QVector<QPointF>> const& edges, FillParam const& param)
{
    if (!isUsable(param) || !isUsable(edges))
        return {};
    const FillFrame frame(param.m_dbAngle);
    const FillRegion region = FillRegion::FromPolylines(frame.ToLocal(edges)).Offset(-param.m_dbOffset);
    if (region.IsEmpty())
        return {};

    const double distance = param.m_dbDistance;
    const qint64 possibleRings = maxRings(region, distance);
    const qint64 rings = param.m_nFillType == kConcentric
                             ? possibleRings
                             : std::min<qint64>(std::max(param.m_nEdgeCnt, 0), possibleRings);
    if (rings > kMaxLines) {
        warnTooManyLines(param);
        return {};
    }

    QVector<QVector<QPointF>> lines;
    const std::optional<FillRegion> inside = appendRings(region, distance, rings, kMaxLines, lines);
    if (!inside) {
        warnTooManyLines(param);
        return {};
    }
    if (param.m_nFillType != kConcentric) {
        const HatchBuilder hatch(inside->Contours(), distance);
        const auto pattern = static_cast<HatchBuilder::Pattern>(param.m_nFillType);
        if (!hatch.Build(pattern, kMaxLines - lines.size(), lines)) {
            warnTooManyLines(param);
            return {};
        }
    }
    frame.ToDocument(lines);
    return lines;
}

} // namespace FillMarkTool
