/*
 * Lays single dots along a set of source contours with DissimilationGen::GenPointArrayHelical and
 * keeps two copies of the data. One copy holds the unturned contours and dots; the other,
 * m_RotEdges and m_RotPoints, is rebuilt by ResetEdges from the tool angle. Drawing, marking,
 * splitting, the first point and the bound read the turned copy under m_mutex. A parameter change
 * from another tool or from the dialog runs Generate, which refills m_Points and then calls
 * ResetEdges. Records hold the contours and parameters; ReadSub weighs the dot count with
 * MostDotsOn before it regenerates.
 */
#include "MarkToolPointArraySpiral.h"

#include "BoxSpliceParam.h"
#include "DimitionSet.h"
#include "DissimilationGen.h"
#include "IMarkCardBase.h"
#include "LayerParamEx.h"
#include "MarkTool.h"
#include "MarkToolPoint.h"
#include "ModalSeam.h"
#include "PathPatternRecord.h"
#include "QRulerView.h"
#include "ToolRecordReader.h"

#include <QTextStream>
#include <cmath>

namespace {
// Sets the display name and icon; both constructors call it, and CloneSub gets it through the
// default constructor.
void SetIdentity(IMarkToolBase& tool)
{
    tool.SetMarkToolName(QString::fromUtf8("异化点列"));
    tool.SetMarkToolImg(QImage(QStringLiteral(":/Image/res/26PList2.bmp")));
}

// At most how many dots the generator lays on a contour: what it answers
// without generating them, so a record asking for too many is refused first.
qint64 MostDotsOn(const PointSprialArrayParam& param, const Polyline& contour)
{
    // An empty contour gets no dots, while a zero-length contour with points counts as one dot
    // below.
    if (contour.isEmpty())
        return 0;
    const double length = PathLength(contour);
    // A point that is infinity or no number makes the length non-finite, and such a contour counts
    // as 0.
    if (!std::isfinite(length))
        return 0;
    double dots = 0;
    // By spacing: length 10 with distance 2.5 gives floor(4 + 1e-9) + 1 = 5 dots. The 1e-9 keeps a
    // quotient that lands just under a whole number from losing a dot.
    if (param.m_nGenType == 0 && param.m_dbDistance > 0 && std::isfinite(param.m_dbDistance))
        dots = length > 0 ? std::floor(length / param.m_dbDistance + 1e-9) + 1 : 1;
    else if (param.m_nGenType == 1 && param.m_nPointNum > 0)
        dots = length > 0 ? param.m_nPointNum : 1;
    // A count above the generator's limit becomes 0 here, so that contour adds nothing to the sum
    // in ReadSub.
    return PatternPathPoints(dots);
}
}

bool GenPointRows(const QVector<QVector<QPointF>>& paths, const PointSprialArrayParam& param,
                  QVector<QPointF>& dots)
{
    // The list is cleared first. When a path is refused, it keeps the rows of the paths before
    // that one.
    dots.clear();
    for (const QVector<QPointF>& path : paths) {
        QVector<QPointF> row;
        if (!DissimilationGen::GenPointArrayHelical(param, row, path))
            return false;
        dots += row;
    }
    return true;
}

MarkToolPointArraySpiral::MarkToolPointArraySpiral()
{
    SetIdentity(*this);
}

MarkToolPointArraySpiral::MarkToolPointArraySpiral(const QVector<QVector<QPointF>>& contours,
                                                   const PointSprialArrayParam& param,
                                                   const QVector<QPointF>& points)
    : m_Param(param),
      m_SrcEdges(contours),
      m_Points(points)
{
    SetIdentity(*this);
    // The given points are taken as they are, without generating; ResetEdges only builds their
    // turned copies.
    ResetEdges();
}

QVector<QPointF> MarkToolPointArraySpiral::GetRotPoints() const
{
    // ResetEdges rewrites m_RotPoints under the same mutex, so the copy is taken while the lock is
    // held.
    ToolLock lock(m_mutex);
    return m_RotPoints;
}

IMarkToolBase* MarkToolPointArraySpiral::CloneSub()
{
    // The turned copies go along too: the exact copy of the history, the
    // clipboard and ungrouping never rebuilds them, and a rebuild after the
    // angle is copied gives the same dots.
    auto* copy = new MarkToolPointArraySpiral;
    copy->m_SrcEdges = m_SrcEdges;
    copy->m_Param = m_Param;
    copy->m_Points = m_Points;
    copy->m_RotEdges = m_RotEdges;
    copy->m_RotPoints = m_RotPoints;
    return copy;
}

void MarkToolPointArraySpiral::Generate()
{
    // The dots are cleared before generating, so dots from earlier parameters never stay next to
    // the new ones.
    m_Points.clear();
    for (const Polyline& contour : qAsConst(m_SrcEdges)) {
        QVector<QPointF> dots;
        if (DissimilationGen::GenPointArrayHelical(m_Param, dots, contour))
            m_Points += dots;
    }
    ResetEdges();
}

QPointF MarkToolPointArraySpiral::GetFirstPoint()
{
    ToolLock lock(m_mutex);
    // Gives (0, 0) when there are no dots.
    return m_RotPoints.isEmpty() ? QPointF(0, 0) : m_RotPoints.first();
}

bool MarkToolPointArraySpiral::Split(QVector<MarkTool*>& parts)
{
    parts.clear();
    // Gives one MarkToolPoint per turned dot, each on this tool's layer and wrapped in a new
    // MarkTool for the caller. The dwell stays 0, so each takes the layer's dot time. With no dots
    // the list is left empty and the call still succeeds.
    for (const QPointF& dot : GetRotPoints()) {
        auto* point = new MarkToolPoint(dot.x(), dot.y());
        point->SetLayerNumber(m_nLayer);
        parts.append(new MarkTool(point));
    }
    return true;
}

bool MarkToolPointArraySpiral::SetSub(const IMarkToolBase* source, MarkShapeContainer*, bool apply)
{
    // Only another spiral array with apply set is taken. Its parameters are copied but its
    // contours are not, and this tool's own contours are regenerated.
    const auto* other = dynamic_cast<const MarkToolPointArraySpiral*>(source);
    if (!apply || !other)
        return false;
    m_Param = other->m_Param;
    Generate();
    return true;
}

bool MarkToolPointArraySpiral::SetSub(const QPointF&, bool, int, MarkShapeContainer*)
{
    DimitionSet dialog(false, nullptr, false);
    dialog.SetPointsArraySpiralPamra(m_Param, 0);
    // A cancelled dialog returns false and the parameters are not read back.
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return false;
    dialog.GetPointsArraySpiralPamra(m_Param);
    Generate();
    return true;
}

void MarkToolPointArraySpiral::DrawSub(QPainter& painter, QRulerView* view)
{
    // Nothing is drawn when the tool is switched off or there is no view.
    if (!m_bWork || !view)
        return;
    const QColor colour = GetEdgeColor(view);
    for (const QPointF& dot : GetRotPoints())
        DrawPointMark(painter, view->MirrorPos2WindPos(dot), colour);
}

void MarkToolPointArraySpiral::SaveSub(QTextStream& stream)
{
    // The contours come first, then five parameter lines; ReadSub reads them back in this same
    // order.
    WriteContours(stream, m_SrcEdges);
    stream << m_Param.m_nGenType << '\n'
           << m_Param.m_nSortType << '\n'
           << m_Param.m_dbDistance << '\n'
           << m_Param.m_nPointNum << '\n'
           << m_Param.m_nPointDistance << '\n';
}

void MarkToolPointArraySpiral::ReadSub(QTextStream& stream)
{
    m_SrcEdges.clear();
    m_Points.clear();
    m_SrcEdges = ReadContours(stream);
    m_Param.m_nGenType = ReadInt(stream);
    m_Param.m_nSortType = ReadInt(stream);
    m_Param.m_dbDistance = ReadDouble(stream);
    m_Param.m_nPointNum = ReadInt(stream);
    m_Param.m_nPointDistance = ReadInt(stream);
    // The dots are not stored: a few numbers can ask for millions of them.
    qint64 most = 0;
    // The sum over all contours is what the reader weighs against its limit.
    for (const Polyline& contour : qAsConst(m_SrcEdges))
        most += MostDotsOn(m_Param, contour);
    // When the reader refuses the count, no dots are generated and m_Points stays cleared.
    if (ToolRecordReader::TakeRegenerated(most))
        Generate();
}

MarkToolResult MarkToolPointArraySpiral::Mark(IMarkCardBase* card, LayerParamEx* layers,
                                              const QVector<MarkTool*>&, int)
{
    // With the tool switched off or no card or layers, nothing is sent and a default result is
    // returned.
    if (!m_bWork || !card || !layers)
        return MarkToolResult();
    QVector<QPointF> dots;
    {
        // A preview may move the array while it marks.
        ToolLock lock(m_mutex);
        // The corrected dots are copied while the lock is held. The card calls run after the lock
        // is released, so they never hold it.
        dots.reserve(m_RotPoints.size());
        for (const QPointF& dot : qAsConst(m_RotPoints))
            dots.append(CorrectedPoint(dot));
    }
    // The card places each dot and uses the layer's own dot time (dwell 0).
    for (const QPointF& dot : qAsConst(dots)) {
        // Each corrected dot passes through ChangeManualBox before the card gets it, with z set to
        // 0.
        const QPointF at = BoxSpliceParam::ChangeManualBox(dot);
        card->AddMarkPoint(*layers, m_nLayer, DOT3{at.x(), at.y(), 0}, 0.0);
    }
    return MarkToolResult();
}

QRectF MarkToolPointArraySpiral::BoundRectSub()
{
    ToolLock lock(m_mutex);
    // The bound comes from the turned contours, not from the dots.
    return GetBoundRect(m_RotEdges);
}

void MarkToolPointArraySpiral::TransformSub(const QMatrix& matrix)
{
    // The source contours and the unturned dots are moved in place and the turned copies are
    // rebuilt. No dots are regenerated.
    for (Polyline& contour : m_SrcEdges)
        for (QPointF& p : contour)
            p = TransPoint(p, matrix);
    for (QPointF& p : m_Points)
        p = TransPoint(p, matrix);
    ResetEdges();
}

void MarkToolPointArraySpiral::ResetEdges()
{
    ToolLock lock(m_mutex);
    ForgetBounds();
    // The common edge list is emptied and left empty.
    m_vEdges.clear();
    const double angle = GetToolAngle();
    // Angles under 0.001 degrees count as no turn, and the turned copies are plain copies.
    if (std::fabs(angle) < 0.001) {
        m_RotEdges = m_SrcEdges;
        m_RotPoints = m_Points;
        return;
    }
    // The turn is about the centre of the contours as they stand unturned,
    // so setting the same angle again moves nothing.
    const QPointF c = GetBoundRect(m_SrcEdges).center();
    // Degrees to radians: 90 gives 1.5707963.
    const double r = angle * 3.1415926 / 180;
    // Sine and cosine are worked out once and shared by every contour point and dot.
    const double sine = std::sin(r), cosine = std::cos(r);
    m_RotEdges.clear();
    m_RotEdges.reserve(m_SrcEdges.size());
    for (const Polyline& contour : qAsConst(m_SrcEdges)) {
        Polyline turned;
        turned.reserve(contour.size());
        for (const QPointF& p : contour)
            turned.append(RotatePoint(p, c, sine, cosine));
        m_RotEdges.append(turned);
    }
    m_RotPoints.clear();
    m_RotPoints.reserve(m_Points.size());
    for (const QPointF& p : qAsConst(m_Points))
        m_RotPoints.append(RotatePoint(p, c, sine, cosine));
}
