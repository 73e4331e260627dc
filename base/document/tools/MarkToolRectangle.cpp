/*
 * Keeps a rectangle as x, y, width and height, with a rounding flag and radius. ResetEdges builds
 * the closed outline into m_vEdges: five corners, or four quarter arcs of m_nCornerSegments points
 * each. The outline is turned by m_dbAngle about the rectangle's centre. BoundRectSub reads that
 * outline and builds it first when the list is empty. TransformSub maps two opposite corners and
 * normalises the width and height.
 */
#include "MarkToolRectangle.h"

#include "ModalSeam.h"
#include "RectangleSet.h"

#include <QTextStream>
#include <cmath>

namespace {
// A quarter turn with the eight-digit value of pi the corners were always built with.
const double kQuarter = 1.5707963;

void SetIdentity(IMarkToolBase& tool)
{
    tool.SetMarkToolName(QString::fromUtf8("矩形"));
    tool.SetMarkToolImg(QImage(QStringLiteral(":/Image/Velmora/Res/Lefttool/30RectROI.bmp")));
}
}

MarkToolRectangle::MarkToolRectangle()
{
    SetIdentity(*this);
    ResetEdges();
}

MarkToolRectangle::MarkToolRectangle(double x, double y, double width, double height)
    : m_dbX(x),
      m_dbY(y),
      m_dbWidth(width),
      m_dbHeight(height)
{
    SetIdentity(*this);
    ResetEdges();
}

MarkToolRectangle::MarkToolRectangle(const MarkToolRectangle& other)
    : IMarkToolBase(other),
      m_dbX(other.m_dbX),
      m_dbY(other.m_dbY),
      m_dbWidth(other.m_dbWidth),
      m_dbHeight(other.m_dbHeight),
      m_bRound(other.m_bRound),
      m_dbRadius(other.m_dbRadius)
{
    // m_nCornerSegments is not in the list, so the copy starts with the default 72 segments.
    ResetEdges();
}

void MarkToolRectangle::SetRound(bool round, double radius)
{
    // Only stores the values; the outline changes at the next ResetEdges.
    m_bRound = round;
    m_dbRadius = radius;
}

IMarkToolBase* MarkToolRectangle::CloneSub()
{
    return new MarkToolRectangle(*this);
}

bool MarkToolRectangle::SetSub(const IMarkToolBase* source, MarkShapeContainer*, bool apply)
{
    const auto* other = dynamic_cast<const MarkToolRectangle*>(source);
    if (!apply || !other)
        return false;
    // Only the rounding and corner segments are taken, not the other tool's position or size.
    m_dbRadius = other->m_dbRadius;
    m_bRound = other->m_bRound;
    m_nCornerSegments = other->m_nCornerSegments;
    ResetEdges();
    return true;
}

bool MarkToolRectangle::SetSub(const QPointF&, bool, int, MarkShapeContainer*)
{
    RectangleSet dialog(this, nullptr);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return false;
    // The radius is clamped after the dialog: a 10 by 4 rectangle with radius 5 keeps 2.
    m_dbRadius = DrawnRadius();
    ResetEdges();
    return true;
}

void MarkToolRectangle::SaveSub(QTextStream& stream)
{
    // Six lines, with the round flag written as 1 or 0; ReadSub takes them in this order.
    stream << m_dbX << '\n'
           << m_dbY << '\n'
           << m_dbWidth << '\n'
           << m_dbHeight << '\n'
           << (m_bRound ? 1 : 0) << '\n'
           << m_dbRadius << '\n';
}

void MarkToolRectangle::ReadSub(QTextStream& stream)
{
    m_dbX = ReadDouble(stream);
    m_dbY = ReadDouble(stream);
    m_dbWidth = ReadDouble(stream);
    m_dbHeight = ReadDouble(stream);
    // Any non-zero number reads as rounded.
    m_bRound = ReadInt(stream) != 0;
    m_dbRadius = ReadDouble(stream);
}

QRectF MarkToolRectangle::BoundRectSub()
{
    if (m_vEdges.isEmpty())
        ResetEdges();
    // The first polyline is the only one ResetEdges builds.
    return GetBoundRect(qAsConst(m_vEdges).first());
}

void MarkToolRectangle::TransformSub(const QMatrix& matrix)
{
    // The corners (x, y+h) and (x+w, y) are mapped, and the result is the axis-aligned box between
    // them. Mirroring x on x 0, width 10 gives width -10, so x becomes -10 and the width 10 again.
    const QPointF a = TransPoint(QPointF(m_dbX, m_dbY + m_dbHeight), matrix);
    const QPointF b = TransPoint(QPointF(m_dbX + m_dbWidth, m_dbY), matrix);
    m_dbX = a.x();
    m_dbY = b.y();
    m_dbWidth = b.x() - a.x();
    m_dbHeight = a.y() - b.y();
    if (m_dbWidth < 0) {
        m_dbX += m_dbWidth;
        m_dbWidth = -m_dbWidth;
    }
    if (m_dbHeight < 0) {
        m_dbY += m_dbHeight;
        m_dbHeight = -m_dbHeight;
    }
}

double MarkToolRectangle::DrawnRadius() const
{
    // Half the smaller side caps the radius: 8 by 6 with radius 5 gives 3.
    return std::min(m_dbRadius, std::min(m_dbWidth, m_dbHeight) / 2);
}

void MarkToolRectangle::GetArc(QVector<QPointF>& out, QPointF& centre, double radius,
                               int quadrant, int count, bool reverse)
{
    out.clear();
    // A count below 1 leaves the arc empty.
    if (count < 1)
        return;
    // Count 4 in quadrant 1 steps by a sixteenth turn from 0 up to, but not including, the quarter
    // angle, which belongs to the next arc.
    const double step = kQuarter / count;
    for (double a = (quadrant - 1) * kQuarter; a < quadrant * kQuarter; a += step)
        out.append(QPointF(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a)));
    if (reverse)
        std::reverse(out.begin(), out.end());
}

void MarkToolRectangle::ResetEdges()
{
    ToolLock lock(m_mutex);
    m_vEdges.clear();
    const QPointF c(m_dbX + m_dbWidth / 2, m_dbY + m_dbHeight / 2);
    // The turn about the origin moves the centre. The second matrix adds the offset that puts the
    // centre back, so the net effect is a turn about the centre.
    const QMatrix turn = RotationMatrix(m_dbAngle, 0, 0);
    const QPointF turned = TransPoint(c, turn);
    const QMatrix rotation = RotationMatrix(m_dbAngle, c.x() - turned.x(), c.y() - turned.y());

    Polyline outline;
    const double r = DrawnRadius();
    // A plain outline starts and ends at (x, y+h), so it is already closed.
    if (!m_bRound || m_dbRadius <= 0) {
        outline = {QPointF(m_dbX, m_dbY + m_dbHeight), QPointF(m_dbX + m_dbWidth, m_dbY + m_dbHeight),
                   QPointF(m_dbX + m_dbWidth, m_dbY), QPointF(m_dbX, m_dbY),
                   QPointF(m_dbX, m_dbY + m_dbHeight)};
    } else {
        // Corner centres are inset by r. Quadrants 1, 4, 3, 2 with reversed arcs chain the corners
        // max-x/max-y, max-x/min-y, min-x/min-y, min-x/max-y, which runs clockwise when y grows
        // upward.
        QPointF centres[4] = {QPointF(m_dbX + m_dbWidth - r, m_dbY + m_dbHeight - r),
                              QPointF(m_dbX + m_dbWidth - r, m_dbY + r),
                              QPointF(m_dbX + r, m_dbY + r),
                              QPointF(m_dbX + r, m_dbY + m_dbHeight - r)};
        const int quadrants[4] = {1, 4, 3, 2};
        for (int i = 0; i < 4; ++i) {
            QVector<QPointF> arc;
            GetArc(arc, centres[i], r, quadrants[i], m_nCornerSegments, true);
            outline += arc;
        }
    }
    for (QPointF& p : outline)
        p = TransPoint(p, rotation);
    // A rounded outline is closed by repeating its first point, after the turn.
    if (m_bRound && m_dbRadius > 0 && !outline.isEmpty())
        outline.append(outline.first());
    m_vEdges.append(outline);
}
