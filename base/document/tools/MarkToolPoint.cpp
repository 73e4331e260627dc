/*
 * Keeps a single point: its coordinates, a time value sent with it to the card, and one one-point
 * edge. Drawing shows a point mark at the position in window coordinates. Saving and reading use
 * three numbers, and moving maps the position. Marking sends the corrected position to the card
 * once for each work pass of the point's layer.
 */
#include "MarkToolPoint.h"

#include "IMarkCardBase.h"
#include "LayerParamEx.h"
#include "MarkPointSet.h"
#include "ModalSeam.h"
#include "QRulerView.h"

#include <QPainter>
#include <QTextStream>

namespace {
void SetIdentity(IMarkToolBase& tool)
{
    tool.SetMarkToolName(QString::fromUtf8("单点"));
    tool.SetMarkToolImg(QImage(QStringLiteral(":/Image/res/01point.bmp")));
}
}

MarkToolPoint::MarkToolPoint()
{
    SetIdentity(*this);
    ResetEdges();
}

MarkToolPoint::MarkToolPoint(double x, double y)
    : MarkToolPoint()
{
    // The delegated constructor has already built an edge at the default position, so the edge is
    // rebuilt for x and y.
    m_dbX = x;
    m_dbY = y;
    ResetEdges();
}

MarkToolPoint::MarkToolPoint(const MarkToolPoint& other)
    : IMarkToolBase(other),
      m_dbX(other.m_dbX),
      m_dbY(other.m_dbY),
      m_dbPointTime(other.m_dbPointTime)
{
    ResetEdges();
}

// The spiral and point-array tools that a point turns into arrive with the
// path-pattern tools; until then a point makes no pattern.
bool MarkToolPoint::Dissimilation(IMarkToolBase**, const DissimilationParam&)
{
    return false;
}

IMarkToolBase* MarkToolPoint::CloneSub()
{
    return new MarkToolPoint(*this);
}

bool MarkToolPoint::SetSub(const IMarkToolBase* source, MarkShapeContainer*, bool apply)
{
    const auto* other = dynamic_cast<const MarkToolPoint*>(source);
    if (!apply || !other)
        return false;
    // Only the point time is taken from the source. The position stays as it was.
    m_dbPointTime = other->m_dbPointTime;
    ResetEdges();
    return true;
}

bool MarkToolPoint::SetSub(const QPointF&, bool, int, MarkShapeContainer*)
{
    MarkPointSet dialog(this, nullptr);
    // The dialog is given this point, and the call returns true only when the dialog is accepted.
    return ModalSeam::ExecDialog(dialog) == QDialog::Accepted;
}

void MarkToolPoint::DrawSub(QPainter& painter, QRulerView* view)
{
    if (!m_bWork || !view)
        return;
    DrawPointMark(painter, view->MirrorPos2WindPos(GetPos()), GetEdgeColor(view));
}

void MarkToolPoint::SaveSub(QTextStream& stream)
{
    stream << m_dbX << '\n' << m_dbY << '\n' << m_dbPointTime << '\n';
}

void MarkToolPoint::ReadSub(QTextStream& stream)
{
    m_dbX = ReadDouble(stream);
    m_dbY = ReadDouble(stream);
    m_dbPointTime = ReadDouble(stream);
}

MarkToolResult MarkToolPoint::Mark(IMarkCardBase* card, LayerParamEx* layers,
                                   const QVector<MarkTool*>&, int)
{
    // A point that is not working, or that lacks a card or a layer table, adds nothing and gives
    // the default result.
    if (!m_bWork || !card || !layers)
        return MarkToolResult();
    QPointF at;
    {
        ToolLock lock(m_mutex);
        // The position is corrected under the tool lock, and the lock is released before the card
        // is called.
        at = CorrectedPoint(GetPos());
    }
    LayerData layer;
    layers->GetLayerData(m_nLayer, layer);
    // Each of the Workcount passes adds the same point. A layer with Workcount 3 marks it three
    // times, and a Workcount of 0 marks nothing.
    for (int pass = 0; pass < layer.Workcount; ++pass)
        card->AddMarkPoint(*layers, m_nLayer, DOT3{at.x(), at.y(), 0}, m_dbPointTime);
    return MarkToolResult();
}

QPointF MarkToolPoint::GetFirstPoint()
{
    ToolLock lock(m_mutex);
    return GetPos();
}

void MarkToolPoint::TransformSub(const QMatrix& matrix)
{
    // Only the position moves here; the edge is not rebuilt.
    const QPointF p = TransPoint(GetPos(), matrix);
    m_dbX = p.x();
    m_dbY = p.y();
}

void MarkToolPoint::ResetEdges()
{
    ToolLock lock(m_mutex);
    m_vEdges.clear();
    m_vEdges.append(Polyline{GetPos()});
}
