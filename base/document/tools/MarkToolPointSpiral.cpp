/*
 * Builds a spiral of points around m_Center with DissimilationGen::GenPointHelical, driven by
 * m_Param. The path is kept in m_Points, and ResetEdges copies it as the one polyline in m_vEdges.
 * A parameter change runs Generate and then ResetEdges, because Generate never touches m_vEdges. A
 * transform only shifts the centre and path, and a record holds only the centre and the
 * parameters.
 */
#include "MarkToolPointSpiral.h"

#include "DimitionSet.h"
#include "DissimilationGen.h"
#include "ModalSeam.h"
#include "PathPatternRecord.h"
#include "ToolRecordReader.h"

#include <QPainter>
#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace {
void SetIdentity(IMarkToolBase& tool)
{
    tool.SetMarkToolName(QString::fromUtf8("螺旋点"));
    tool.SetMarkToolImg(QImage(QStringLiteral(":/Image/res/PointSpiral.png")));
}

// At most how many points the generator lays on the spiral: what it answers
// without generating them, so a record asking for too many is refused first.
qint64 MostPathPoints(const PointSpiralParam& p)
{
    // Turns are the larger radius minus the minimum, divided by the spacing. RX 10, RY 6, MinR 2,
    // spacing 1 and resolution 36 give 8 turns, so 288 + 1 points. One inner and one outer ring
    // add 72 more, for 361. The sum is worked out in doubles.
    const double turns = (std::max(p.m_dbRX, p.m_dbRY) - p.m_dbMinR) / p.m_HelicalSpace;
    return PatternPathPoints(std::max(1.0, std::ceil(turns * p.m_dbResolv)) + 1
                             + (double(p.m_nInCircleNum) + p.m_nOutCircleNum) * p.m_dbResolv);
}
}

MarkToolPointSpiral::MarkToolPointSpiral()
{
    SetIdentity(*this);
}

MarkToolPointSpiral::MarkToolPointSpiral(double x, double y, const PointSpiralParam& param,
                                         const QVector<QPointF>& points)
    : m_Param(param),
      m_Center(x, y),
      m_Points(points)
{
    SetIdentity(*this);
    ResetEdges();
}

// The copied path is put back into m_vEdges by ResetEdges.
MarkToolPointSpiral::MarkToolPointSpiral(const MarkToolPointSpiral& other)
    : IMarkToolBase(other),
      m_Param(other.m_Param),
      m_Center(other.m_Center),
      m_Points(other.m_Points)
{
    ResetEdges();
}

IMarkToolBase* MarkToolPointSpiral::CloneSub()
{
    return new MarkToolPointSpiral(*this);
}

void MarkToolPointSpiral::Generate()
{
    // The generator leaves exactly the new path in the list, or nothing.
    DissimilationGen::GenPointHelical(m_Param, m_Points, m_Center);
}

bool MarkToolPointSpiral::SetSub(const IMarkToolBase* source, MarkShapeContainer*, bool apply)
{
    const auto* other = dynamic_cast<const MarkToolPointSpiral*>(source);
    if (!apply || !other)
        return false;
    // Only the shape members are taken, not the rest of the other tool's parameters or its centre.
    CopySpiralShape(other->m_Param, m_Param);
    Generate();
    ResetEdges();
    return true;
}

bool MarkToolPointSpiral::SetSub(const QPointF&, bool, int, MarkShapeContainer*)
{
    DimitionSet dialog(false, nullptr, false);
    dialog.SetPointSpiralPamra(m_Param, 0);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return false;
    dialog.GetPointSpiralParam(m_Param);
    Generate();
    ResetEdges();
    return true;
}

void MarkToolPointSpiral::DrawSub(QPainter& painter, QRulerView* view)
{
    // With m_bShowOrgImg set, the base drawing is used, and this happens even when the tool is
    // switched off.
    if (m_Param.m_bShowOrgImg) {
        IMarkToolBase::DrawSub(painter, view);
        return;
    }
    if (!m_bWork)
        return;
    const QColor colour = GetLayerColor(view, m_nLayer);
    // Saving and restoring the painter keeps the empty pen and solid brush from reaching later
    // drawing.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
    painter.drawEllipse(BoundRectSub());
    painter.restore();
}

void MarkToolPointSpiral::SaveSub(QTextStream& stream)
{
    // The record is the centre's x and y, then the ten spiral lines.
    stream << m_Center.x() << '\n' << m_Center.y() << '\n';
    WriteSpiralParam(stream, m_Param);
}

void MarkToolPointSpiral::ReadSub(QTextStream& stream)
{
    m_Center.setX(ReadDouble(stream));
    m_Center.setY(ReadDouble(stream));
    ReadSpiralParam(stream, m_Param);
    // The path is not stored: a few numbers can ask for millions of points.
    if (!ToolRecordReader::TakeRegenerated(MostPathPoints(m_Param)))
        return;
    Generate();
    ResetEdges();
}

QRectF MarkToolPointSpiral::BoundRectSub()
{
    // The bound is the spiral's outer ellipse, not the generated points: centre (5, 5) with RX 3
    // and RY 2 gives (2, 3, 6, 4).
    return QRectF(m_Center.x() - m_Param.m_dbRX, m_Center.y() - m_Param.m_dbRY,
                  2 * m_Param.m_dbRX, 2 * m_Param.m_dbRY);
}

void MarkToolPointSpiral::TransformSub(const QMatrix& matrix)
{
    // Only the move of the centre is kept. Scaling by 2 about the origin takes the centre (1, 1)
    // to (2, 2), so every point moves by (1, 1) and the radii stay as they are.
    const QPointF moved = TransPoint(m_Center, matrix);
    const QPointF shift = moved - m_Center;
    m_Center = moved;
    for (QPointF& p : m_Points)
        p += shift;
    ResetEdges();
}

void MarkToolPointSpiral::ResetEdges()
{
    ToolLock lock(m_mutex);
    m_vEdges.clear();
    // Always exactly one polyline, even when the path is empty.
    m_vEdges.append(m_Points);
}
