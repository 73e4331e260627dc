#include "ContourPathTool.h"

#include <QPainter>
#include <cmath>

ContourPathTool::ContourPathTool(const QVector<QVector<QPointF>>& contours,
                                 const PointSpiralParam& param,
                                 const QVector<QVector<QPointF>>& paths)
    : m_Param(param),
      m_Contours(contours),
      m_Paths(paths)
{
}

ContourPathTool::ContourPathTool(const ContourPathTool& other)
    : IMarkToolBase(other),
      m_Param(other.m_Param),
      m_Contours(other.m_Contours),
      m_Paths(other.m_Paths)
{
}

PolylineSet ContourPathTool::GetDisplayContours() const
{
    ToolLock lock(m_mutex);
    return m_DisplayContours;
}

void ContourPathTool::ResetEdges()
{
    ToolLock lock(m_mutex);
    ForgetBounds();
    const double angle = GetToolAngle();
    if (std::fabs(angle) < 0.001) {
        m_DisplayContours = m_Contours;
        m_vEdges = m_Paths;
        return;
    }
    const double a = angle * 3.1415926 / 180;
    const double sine = std::sin(a), cosine = std::cos(a);
    const QPointF c = GetBoundRect(m_Contours).center();
    const auto turn = [&](const PolylineSet& lines) {
        PolylineSet turned;
        turned.reserve(lines.size());
        for (const Polyline& line : lines) {
            Polyline out;
            out.reserve(line.size());
            for (const QPointF& p : line)
                out.append(RotatePoint(p, c, sine, cosine));
            turned.append(out);
        }
        return turned;
    };
    m_DisplayContours = turn(m_Contours);
    m_vEdges = turn(m_Paths);
}

void ContourPathTool::DrawSub(QPainter& painter, QRulerView* view)
{
    if (m_Param.m_bShowOrgImg) {
        IMarkToolBase::DrawSub(painter, view);
        return;
    }
    if (!m_bWork)
        return;
    const PolylineSet contours = GetDisplayContours();
    const QPen kept = painter.pen();
    painter.setPen(QPen(QBrush(GetLayerColor(view, m_nLayer), Qt::SolidPattern), m_Param.m_dbRX,
                        Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const Polyline& contour : contours)
        painter.drawPolyline(contour.constData(), contour.size());
    painter.setPen(kept);
}
