/*
 * Keeps an open polyline as its points and derives one edge polyline from them. The edge is the
 * points turned by the object's angle about the origin, then shifted back so the bounds centre
 * does not move. Saving writes the point count and coordinates, reading appends them, and moving
 * maps the points. The bounds rebuild the edge when it no longer matches the points.
 */
#include "MarkToolLine.h"

#include <QTextStream>

namespace {
void SetIdentity(IMarkToolBase& tool)
{
    tool.SetMarkToolName(QString::fromUtf8("曲线"));
    tool.SetMarkToolImg(QImage(QStringLiteral(":/Image/res/02line.bmp")));
}
}

MarkToolLine::MarkToolLine()
{
    SetIdentity(*this);
    ResetEdges();
}

MarkToolLine::MarkToolLine(const QVector<QPointF>& points)
    : m_vPoints(points)
{
    SetIdentity(*this);
    ResetEdges();
}

MarkToolLine::MarkToolLine(const MarkToolLine& other)
    : IMarkToolBase(other),
      m_vPoints(other.m_vPoints)
{
    ResetEdges();
}

void MarkToolLine::SetParam(const QVector<QPointF>& points)
{
    m_vPoints = points;
    ResetEdges();
}

IMarkToolBase* MarkToolLine::CloneSub()
{
    return new MarkToolLine(*this);
}

void MarkToolLine::SaveSub(QTextStream& stream)
{
    stream << m_vPoints.size() << '\n';
    for (const QPointF& p : qAsConst(m_vPoints))
        stream << p.x() << '\n' << p.y() << '\n';
}

void MarkToolLine::ReadSub(QTextStream& stream)
{
    const int count = ReadInt(stream);
    // A count from a damaged record is bounded by the text that is left.
    for (int i = 0; i < count && !stream.atEnd(); ++i) {
        const double x = ReadDouble(stream);
        const double y = ReadDouble(stream);
        m_vPoints.append(QPointF(x, y));
    }
}

QRectF MarkToolLine::BoundRectSub()
{
    // Read through a const view: the edges may be shared with history copies.
    const PolylineSet& edges = m_vEdges;
    // An edge set that is not one polyline with the same point count is stale, for instance after
    // reading, and is rebuilt first.
    if (edges.size() != 1 || edges.first().size() != m_vPoints.size())
        ResetEdges();
    return GetBoundRect(qAsConst(m_vEdges).first());
}

void MarkToolLine::TransformSub(const QMatrix& matrix)
{
    for (QPointF& p : m_vPoints)
        p = TransPoint(p, matrix);
}

void MarkToolLine::ResetEdges()
{
    ToolLock lock(m_mutex);
    m_vEdges.clear();
    const QRectF before = GetBoundRect(m_vPoints);
    const QMatrix rotation = RotationMatrix(m_dbAngle, 0, 0);
    Polyline turned;
    turned.reserve(m_vPoints.size());
    for (const QPointF& p : qAsConst(m_vPoints))
        turned.append(TransPoint(p, rotation));
    const QRectF after = GetBoundRect(turned);
    // The turn keeps the centre of the bounds where it was.
    const QPointF shift = before.center() - after.center();
    // For example, bounds centred at (1, 0) before the turn and at (0, 1) after give a shift of
    // (1, -1).
    for (QPointF& p : turned)
        p += shift;
    m_vEdges.append(turned);
}
