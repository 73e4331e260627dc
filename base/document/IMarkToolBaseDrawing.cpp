// How a tool shows itself on its canvas: edges in their layer colours, the
// fill as lines or as a solid region, single points as marks.
#include "IMarkToolBase.h"

#include "QRulerView.h"

#include <QMap>
#include <QPainter>
#include <QPainterPath>

namespace {
// Square caps and bevel joins keep corners and line ends filled out to the stroke width.
QPen ToolPen(const QColor& colour, qreal width)
{
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Opaque, unsmoothed strokes cover the same pixels whether the polylines
// are gathered into one path or drawn one by one; one by one is much cheaper.
void DrawPolylines(QPainter& painter, const PolylineSet& lines)
{
    // Polylines with fewer than two points are skipped here. Single points are drawn separately as
    // marks by DrawSub's unlayered branch.
    for (const Polyline& line : lines) {
        if (line.size() >= 2)
            painter.drawPolyline(line.constData(), line.size());
    }
}
}

// Containers are compared by shared storage, not by contents. Two snapshots taken from an
// unchanged tool compare equal cheaply, while equal contents held in separate storage count as
// different.
bool IMarkToolBase::DrawingInputs::SameAs(const DrawingInputs& other) const
{
    return edges.isSharedWith(other.edges) && edgeLayers.isSharedWith(other.edgeLayers)
        && fills.isSharedWith(other.fills) && fillParams.isSharedWith(other.fillParams)
        && layer == other.layer && work == other.work && markEdge == other.markEdge
        && showSimple == other.showSimple;
}

// The snapshot is taken under the tool's lock. The Qt containers are implicitly shared, so these
// assignments copy no polyline data.
IMarkToolBase::DrawingInputs IMarkToolBase::TakeDrawingInputs() const
{
    ToolLock lock(m_mutex);
    DrawingInputs inputs;
    inputs.edges = m_vEdges;
    inputs.edgeLayers = m_vEdgeLayers;
    inputs.fills = m_vFills;
    inputs.fillParams = m_vFillParam;
    inputs.layer = m_nLayer;
    inputs.work = m_bWork;
    inputs.markEdge = m_bMarkEdge;
    inputs.showSimple = m_bShowSimple;
    return inputs;
}

bool IMarkToolBase::DrawsFromInputs() const
{
    static const QStringList shapes = {"MarkToolPoint", "MarkToolLine", "MarkToolCircle",
                                       "MarkToolRectangle"};
    // Only these four shape classes of that module return true; every other tool returns false.
    return GetToolModuleName() == QLatin1String("Cordane") && shapes.contains(GetToolClassName());
}

// Expects p already in window coordinates. The transform is reset so the cross spans 12 pixels and
// the square 4 pixels at any zoom. save/restore hands the caller back its pen, brush and
// transform.
void IMarkToolBase::DrawPointMark(QPainter& painter, const QPointF& p, const QColor& colour)
{
    painter.save();
    painter.resetTransform();
    painter.setPen(QPen(QColor(0, 0, 0)));
    painter.drawLine(QPointF(p.x() - 6, p.y()), QPointF(p.x() + 6, p.y()));
    painter.drawLine(QPointF(p.x(), p.y() - 6), QPointF(p.x(), p.y() + 6));
    const QRectF square(p.x() - 2, p.y() - 2, 4, 4);
    painter.fillRect(square, QBrush(colour));
    painter.setPen(QPen(colour));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(square);
    painter.restore();
}

void IMarkToolBase::DrawSub(QPainter& painter, QRulerView* view)
{
    if (!m_bWork)
        return;
    // A text tool rebuilds its outline in the marking thread while the
    // canvas paints it.
    ToolLock lock(m_mutex);
    // Read only: edges and fills may be shared with the history's copies.
    const PolylineSet& edges = m_vEdges;
    const QVector<int>& edgeLayers = m_vEdgeLayers;
    const QVector<FillParam>& records = m_vFillParam;
    const FillGroups& fills = m_vFills;
    // The caller's pen width is kept; only the colour changes per layer.
    const qreal width = painter.pen().widthF();
    const QColor edgeColour = GetEdgeColor(view);
    painter.setPen(ToolPen(edgeColour, width));

    if (m_bMarkEdge && !edges.isEmpty()) {
        // When every edge has its own layer, edges are grouped by layer so the pen is set once per
        // layer. QMap iterates in ascending layer number, so higher layers are drawn over lower
        // ones.
        if (edgeLayers.size() == edges.size()) {
            QMap<int, PolylineSet> byLayer;
            for (int i = 0; i < edges.size(); ++i)
                byLayer[edgeLayers[i]].append(edges[i]);
            for (auto it = byLayer.cbegin(); it != byLayer.cend(); ++it) {
                painter.setPen(ToolPen(GetLayerColor(view, it.key()), width));
                DrawPolylines(painter, it.value());
            }
        } else {
            for (const Polyline& line : edges) {
                // Without a view a single point cannot be placed, so it is not drawn at all;
                // DrawPolylines skips it as well.
                if (line.size() == 1 && view)
                    DrawPointMark(painter, view->MirrorPos2WindPos(line.first()), edgeColour);
            }
            DrawPolylines(painter, edges);
        }
    }

    // Only the first three fill records decide whether the simple solid display applies.
    const int kShownRecords = 3;
    bool anyShownEnabled = false;
    for (int i = 0; i < records.size() && i < kShownRecords; ++i)
        anyShownEnabled = anyShownEnabled || records[i].m_bEnable;
    if (m_bShowSimple && anyShownEnabled) {
        int layer = 0;
        // The colour comes from the last enabled record in the whole list, not just the first
        // three. Example: records 0 and 4 enabled with layers 2 and 7 give layer 7.
        for (int i = records.size() - 1; i >= 0; --i) {
            if (records[i].m_bEnable) {
                layer = records[i].m_nLayer;
                break;
            }
        }
        QPainterPath region;
        // With odd-even filling, an edge lying inside another edge leaves a hole.
        region.setFillRule(Qt::OddEvenFill);
        for (const Polyline& line : edges) {
            if (line.isEmpty())
                continue;
            region.moveTo(line.first());
            for (int i = 1; i < line.size(); ++i)
                region.lineTo(line[i]);
        }
        // fillPath fills each subpath as if it were closed, so open edges still bound the region.
        painter.fillPath(region, QBrush(GetLayerColor(view, layer)));
        // Returning here means fill lines are never drawn in simple mode.
        return;
    }
    for (int i = 0; i < fills.size(); ++i) {
        if (fills[i].isEmpty())
            continue;
        // A fill group without a matching record is drawn in layer 0's colour.
        const int layer = i < records.size() ? records[i].m_nLayer : 0;
        painter.setPen(ToolPen(GetLayerColor(view, layer), width));
        DrawPolylines(painter, fills[i]);
    }
}
