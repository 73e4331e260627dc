// How a tool shows itself on its canvas: edges in their layer colours, the
// fill as lines or as a solid region, single points as marks.
#include "IMarkToolBase.h"

#include "QRulerView.h"

#include <QMap>
#include <QPainter>
#include <QPainterPath>

namespace {
QPen ToolPen(const QColor& colour, qreal width)
{
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Opaque, unsmoothed strokes cover the same pixels whether the polylines
// are gathered into one path or drawn one by one; one by one is much cheaper.
void DrawPolylines(QPainter& painter, const PolylineSet& lines)
{
    for (const Polyline& line : lines) {
        if (line.size() >= 2)
            painter.drawPolyline(line.constData(), line.size());
    }
}
}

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
    const qreal width = painter.pen().widthF();
    const QColor edgeColour = GetEdgeColor(view);
    painter.setPen(ToolPen(edgeColour, width));

    if (m_bMarkEdge && !m_vEdges.isEmpty()) {
        if (m_vEdgeLayers.size() == m_vEdges.size()) {
            QMap<int, PolylineSet> byLayer;
            for (int i = 0; i < m_vEdges.size(); ++i)
                byLayer[m_vEdgeLayers[i]].append(m_vEdges[i]);
            for (auto it = byLayer.cbegin(); it != byLayer.cend(); ++it) {
                painter.setPen(ToolPen(GetLayerColor(view, it.key()), width));
                DrawPolylines(painter, it.value());
            }
        } else {
            for (const Polyline& line : m_vEdges) {
                if (line.size() == 1 && view)
                    DrawPointMark(painter, view->MirrorPos2WindPos(line.first()), edgeColour);
            }
            DrawPolylines(painter, m_vEdges);
        }
    }

    const int kShownRecords = 3;
    bool anyShownEnabled = false;
    for (int i = 0; i < m_vFillParam.size() && i < kShownRecords; ++i)
        anyShownEnabled = anyShownEnabled || m_vFillParam[i].m_bEnable;
    if (m_bShowSimple && anyShownEnabled) {
        int layer = 0;
        for (int i = m_vFillParam.size() - 1; i >= 0; --i) {
            if (m_vFillParam[i].m_bEnable) {
                layer = m_vFillParam[i].m_nLayer;
                break;
            }
        }
        QPainterPath region;
        region.setFillRule(Qt::OddEvenFill);
        for (const Polyline& line : m_vEdges) {
            if (line.isEmpty())
                continue;
            region.moveTo(line.first());
            for (int i = 1; i < line.size(); ++i)
                region.lineTo(line[i]);
        }
        painter.fillPath(region, QBrush(GetLayerColor(view, layer)));
        return;
    }
    for (int i = 0; i < m_vFills.size(); ++i) {
        if (m_vFills[i].isEmpty())
            continue;
        const int layer = i < m_vFillParam.size() ? m_vFillParam[i].m_nLayer : 0;
        painter.setPen(ToolPen(GetLayerColor(view, layer), width));
        DrawPolylines(painter, m_vFills[i]);
    }
}
