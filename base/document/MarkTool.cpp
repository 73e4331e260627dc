/*
 * Keeps one tool pointer per document record and forwards every call to it, with neutral results
 * such as false, zero bounds or three empty fills when the record holds no tool. Wrapping a tool
 * selects it; the copy constructor clones the tool and rebuilds its edges and fills, CloneExact
 * keeps the tool's own selection flag, and assignment clones without rebuilding. The destructor
 * deletes the held tool.
 */
#include "MarkTool.h"

#include "MarkToolPoint.h"
#include "ModalSeam.h"
#include "RenameMarkTool.h"

#include <QDialog>

MarkTool::MarkTool(IMarkToolBase* tool)
    : m_pMarkTool(tool)
{
    if (m_pMarkTool)
        m_pMarkTool->SetSelected(true);
}

MarkTool::MarkTool(const MarkTool& other)
    : m_pMarkTool(other.m_pMarkTool ? other.m_pMarkTool->Clone() : nullptr)
{
    if (!m_pMarkTool)
        return;
    // The clone's edges and fills are rebuilt before the copy is used.
    m_pMarkTool->ResetEdges();
    m_pMarkTool->FillMarkTool();
}

MarkTool* MarkTool::CloneExact() const
{
    // Wrapping would select the copy; it keeps the original's flag instead.
    auto* copy = new MarkTool(nullptr);
    copy->m_pMarkTool = m_pMarkTool ? m_pMarkTool->CloneExact() : nullptr;
    return copy;
}

MarkTool& MarkTool::operator=(const MarkTool& other)
{
    if (this == &other)
        return *this;
    // The old tool is deleted before the copy; unlike the copy constructor, no edges or fills are
    // rebuilt.
    delete m_pMarkTool;
    m_pMarkTool = other.m_pMarkTool ? other.m_pMarkTool->Clone() : nullptr;
    return *this;
}

MarkTool::~MarkTool()
{
    delete m_pMarkTool;
}

MarkToolResult MarkTool::Mark(IMarkCardBase* card, LayerParamEx* layers,
                              const QVector<MarkTool*>& tools, int index)
{
    if (!m_pMarkTool)
        return MarkToolResult();
    MarkToolResult result = m_pMarkTool->Mark(card, layers, tools, index);
    // A status of 0 is replaced by a default result.
    if (result.m_nStatus == 0)
        return MarkToolResult();
    return result;
}

bool MarkTool::Set(const QPointF& point, bool place, int index, MarkShapeContainer* doc)
{
    if (!m_pMarkTool)
        return false;
    return m_pMarkTool->Set(point, place, index, doc);
}

bool MarkTool::Set(const IMarkToolBase* source, MarkShapeContainer* doc, bool apply)
{
    if (!m_pMarkTool)
        return false;
    return m_pMarkTool->Set(source, doc, apply);
}

void MarkTool::Draw(QPainter& painter, QRulerView* view)
{
    if (m_pMarkTool)
        m_pMarkTool->Draw(painter, view);
}

void MarkTool::Move(double x, double y, bool toCentre)
{
    if (!m_pMarkTool)
        return;
    if (!toCentre) {
        m_pMarkTool->Transform(QMatrix(1, 0, 0, 1, x, y));
        return;
    }
    // With bounds centred on (5, 5), Move(10, 10, true) translates the tool by (5, 5).
    const QPointF centre = m_pMarkTool->BoundRect().center();
    m_pMarkTool->Transform(QMatrix(1, 0, 0, 1, x - centre.x(), y - centre.y()));
}

QRectF MarkTool::BoundRect() const
{
    return m_pMarkTool ? m_pMarkTool->BoundRect() : QRectF(0, 0, 0, 0);
}

QPointF MarkTool::GetCenter() const
{
    if (!m_pMarkTool || !m_pMarkTool->IsPoint())
        return QPointF(0, 0);
    // Only the point tool answers IsPoint.
    auto* point = dynamic_cast<MarkToolPoint*>(m_pMarkTool);
    return point ? point->GetPos() : QPointF(0, 0);
}

QVector<FillParam> MarkTool::GetFillParam(bool& markEdge, bool& fillFirst, bool& showSimple) const
{
    if (!m_pMarkTool) {
        markEdge = fillFirst = showSimple = false;
        return QVector<FillParam>(3);
    }
    return m_pMarkTool->GetFillParam(markEdge, fillFirst, showSimple);
}

void MarkTool::SetFillParam(const QVector<FillParam>& fills, bool markEdge, bool fillFirst,
                            bool showSimple)
{
    if (m_pMarkTool)
        m_pMarkTool->SetFillParam(fills, markEdge, fillFirst, showSimple);
}

int MarkTool::SetMarkToolName()
{
    if (!m_pMarkTool)
        return 0;
    RenameMarkTool dialog(this, nullptr);
    return ModalSeam::ExecDialog(dialog) == QDialog::Accepted ? 1 : 0;
}

void MarkTool::leftMousePressEvent(QMouseEvent*, const QPointF&, QRulerView*)
{
}
