// Selection, hit-testing and the selection frame of the document.
#include "MarkShapeContainer.h"

#include "QRulerView.h"

#include <cmath>

namespace {
// Tolerance of a click on a point or a flat outline, in window pixels.
const double kHitPixels = 6;
// The side of each square handle box, in window pixels.
const int kHandleSize = 10;

// Edges included, also for rectangles of zero width or height.
bool Holds(const QRectF& r, const QPointF& p)
{
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

// Because both rectangles are axis-aligned, holding the two opposite corners means holding the
// whole rectangle.
bool HoldsWhole(const QRectF& band, const QRectF& r)
{
    return Holds(band, r.topLeft()) && Holds(band, r.bottomRight());
}

// The window-pixel top-left corner of one handle box and the cursor code reported when a click
// lands in it.
struct HandleBox {
    int left;
    int top;
    int code;
};

// The nine handle boxes in the order they are tried.
QVector<HandleBox> HandleBoxes(const QRectF& w)
{
    // Corner boxes start 16 pixels left of and above the selection, or 10 pixels past its right
    // and bottom; side boxes sit 19 pixels out, and middle boxes are shifted 5 pixels so that they
    // are centred. For w = (100, 50, 200, 80): l = 84, t = 34, r = 310, b = 140, cx = 195, cy =
    // 85.
    const int l = static_cast<int>(std::trunc(w.x() - 16));
    const int t = static_cast<int>(std::trunc(w.y() - 16));
    const int r = static_cast<int>(std::trunc(w.x() + w.width() + 10));
    const int b = static_cast<int>(std::trunc(w.y() + w.height() + 10));
    const int ml = static_cast<int>(std::trunc(w.x() - 19));
    const int mt = static_cast<int>(std::trunc(w.y() - 19));
    const int cx = static_cast<int>(std::trunc(w.x() + w.width() / 2 - 5));
    const int cy = static_cast<int>(std::trunc(w.y() + w.height() / 2 - 5));
    using C = MarkShapeContainer;
    // On a small selection the boxes overlap, and CursorStatus takes the first match: corners,
    // then sides, then the centre.
    return {{l, t, C::CursorTopLeft},    {r, b, C::CursorBottomRight}, {l, b, C::CursorBottomLeft},
            {r, t, C::CursorTopRight},   {ml, cy, C::CursorLeft},      {r, cy, C::CursorRight},
            {cx, mt, C::CursorTop},      {cx, b, C::CursorBottom},     {cx, cy, C::CursorCenter}};
}
}

void MarkShapeContainer::SelectAll()
{
    for (MarkTool* record : m_vMarkTools)
        record->GetTool()->SetSelected(true);
}

void MarkShapeContainer::UnselectAll()
{
    for (MarkTool* record : m_vMarkTools)
        record->GetTool()->SetSelected(false);
}

void MarkShapeContainer::SelectItem(int index)
{
    if (index >= 0 && index < Size())
        m_vMarkTools[index]->GetTool()->SetSelected(true);
}

void MarkShapeContainer::UnselectItem(int index)
{
    if (index >= 0 && index < Size())
        m_vMarkTools[index]->GetTool()->SetSelected(false);
}

// The first index given becomes the base index even when it is out of range; out-of-range indexes
// are skipped without affecting the others.
void MarkShapeContainer::SelectItems(QVector<int> indexes)
{
    UnselectAll();
    m_nBaseSelectedIndex = indexes.isEmpty() ? -1 : indexes.first();
    for (int index : indexes)
        SelectItem(index);
}

int MarkShapeContainer::GetSelectedToolCnt() const
{
    return GetSelectedIndex().size();
}

int MarkShapeContainer::GetFirstSelectedIndex() const
{
    const QVector<int> selected = GetSelectedIndex();
    return selected.isEmpty() ? -1 : selected.first();
}

// Ascending document indexes; a record with no tool is left out.
QVector<int> MarkShapeContainer::GetSelectedIndex() const
{
    QVector<int> selected;
    for (int i = 0; i < m_vMarkTools.size(); ++i) {
        const IMarkToolBase* tool = m_vMarkTools[i]->GetTool();
        if (tool && tool->IsSelected())
            selected.append(i);
    }
    return selected;
}

// Returns 1 when every selected tool works, 0 when none does, and -1 for a mix or an empty
// selection.
int MarkShapeContainer::GetSelectedToolWorkType() const
{
    int working = 0;
    int resting = 0;
    for (int index : GetSelectedIndex())
        (m_vMarkTools[index]->GetTool()->IsWork() ? working : resting)++;
    if (working > 0 && resting == 0)
        return 1;
    if (resting > 0 && working == 0)
        return 0;
    return -1;
}

// A rectangle with area is tested in document units with its edges included. A flat one, a point
// or a horizontal or vertical line, is measured in window pixels, so the tolerance stays the same
// at every zoom; min and max cover a mirrored view.
bool MarkShapeContainer::IsPtInMarkShape(const QPointF& point, MarkTool* record,
                                         QRulerView* view) const
{
    const QRectF r = record->BoundRect();
    const bool flatX = r.width() == 0;
    const bool flatY = r.height() == 0;
    if (!flatX && !flatY)
        return Holds(r, point);
    // The pixel tolerance needs a view to measure pixels in.
    if (!view)
        return false;
    const QPointF p = view->MirrorPos2WindPos(point);
    if (flatX && flatY) {
        const QPointF at = view->MirrorPos2WindPos(r.topLeft());
        return std::abs(p.x() - at.x()) <= kHitPixels && std::abs(p.y() - at.y()) <= kHitPixels;
    }
    const QPointF a = view->MirrorPos2WindPos(r.topLeft());
    // A vertical line catches clicks within 6 pixels of its x and along its span extended by 6
    // pixels at each end.
    if (flatX) {
        const QPointF b = view->MirrorPos2WindPos(QPointF(r.x(), r.y() + r.height()));
        const QPointF mid = view->MirrorPos2WindPos(QPointF(r.x(), r.y() + r.height() / 2));
        return std::abs(p.x() - mid.x()) <= kHitPixels
            && p.y() >= std::min(a.y(), b.y()) - kHitPixels
            && p.y() <= std::max(a.y(), b.y()) + kHitPixels;
    }
    const QPointF b = view->MirrorPos2WindPos(QPointF(r.x() + r.width(), r.y()));
    const QPointF mid = view->MirrorPos2WindPos(QPointF(r.x() + r.width() / 2, r.y()));
    return std::abs(p.y() - mid.y()) <= kHitPixels
        && p.x() >= std::min(a.x(), b.x()) - kHitPixels
        && p.x() <= std::max(a.x(), b.x()) + kHitPixels;
}

// Mode 1 clears the selection and selects the hit; any other mode toggles it. The hit is the
// lowest-index working tool under the point. Returns false when nothing is hit, or when the hit is
// the tool that was first selected before the click.
bool MarkShapeContainer::selectMarkToolNearPoint(const QPointF& point, QRulerView* view, int mode)
{
    int firstSelected = -1;
    for (int i = 0; i < Size(); ++i) {
        IMarkToolBase* tool = m_vMarkTools[i]->GetTool();
        // The first selected working tool is noted before mode 1 clears the flags.
        if (firstSelected < 0 && tool->IsSelected() && tool->IsWork())
            firstSelected = i;
        if (mode == 1)
            tool->SetSelected(false);
    }
    int hit = -1;
    for (int i = 0; i < Size() && hit < 0; ++i) {
        if (m_vMarkTools[i]->GetTool()->IsWork() && IsPtInMarkShape(point, m_vMarkTools[i], view))
            hit = i;
    }
    if (hit < 0)
        return false;
    IMarkToolBase* tool = m_vMarkTools[hit]->GetTool();
    bool select = !tool->IsSelected();
    // A Ctrl-click cannot clear the only selected tool.
    const int selectedCount = view ? view->GetSelectedToolCnt() : GetSelectedToolCnt();
    if (mode == 1 || (selectedCount == 1 && tool->IsSelected()))
        select = true;
    tool->SetSelected(select);
    if (hit == firstSelected)
        return false;
    if (mode == 0 && select)
        m_nBaseSelectedIndex = hit;
    return true;
}

// With two or more tools selected, a click inside one of them keeps the group and only moves the
// base index; any other click replaces the selection.
bool MarkShapeContainer::selectMarkToolNearPoint(const QPointF& point, QRulerView* view)
{
    if (GetSelectedToolCnt() < 2)
        return selectMarkToolNearPoint(point, view, 1);
    for (int i = 0; i < Size(); ++i) {
        IMarkToolBase* tool = m_vMarkTools[i]->GetTool();
        if (tool->IsSelected() && tool->IsWork() && IsPtInMarkShape(point, m_vMarkTools[i], view)) {
            m_nBaseSelectedIndex = i;
            return true;
        }
    }
    return selectMarkToolNearPoint(point, view, 1);
}

// Replaces the selection among working tools only; tools that do not work keep their flags. A flat
// tool is caught when its centre lies in the band, any other tool only when wholly inside. The
// lowest caught index becomes the base index.
void MarkShapeContainer::selectMarkToolInRect(const QRectF& band)
{
    m_nBaseSelectedIndex = -1;
    for (int i = 0; i < Size(); ++i) {
        IMarkToolBase* tool = m_vMarkTools[i]->GetTool();
        if (!tool->IsWork())
            continue;
        const QRectF r = m_vMarkTools[i]->BoundRect();
        const bool flat = r.width() == 0 || r.height() == 0;
        const bool caught = flat ? Holds(band, r.center()) : HoldsWhole(band, r);
        tool->SetSelected(caught);
        if (caught && m_nBaseSelectedIndex == -1)
            m_nBaseSelectedIndex = i;
    }
}

// Bounds (0, 0, 10, 5) and (20, -3, 4, 4) give left 0, top -3, right 24 and bottom 5, so the union
// is (0, -3, 24, 8).
QRectF MarkShapeContainer::UniteBounds(const QVector<MarkTool*>& records)
{
    if (records.isEmpty())
        return EmptyUnion();
    double left = 100000;
    double top = 100000;
    double right = -100000;
    double bottom = -100000;
    for (const MarkTool* record : records) {
        const QRectF r = record->BoundRect();
        left = std::min(left, r.x());
        right = std::max(right, r.x() + r.width());
        top = std::min(top, r.y());
        bottom = std::max(bottom, r.y() + r.height());
    }
    return QRectF(left, top, right - left, bottom - top);
}

QRectF MarkShapeContainer::GetAllToolBoundRect() const
{
    return UniteBounds(m_vMarkTools);
}

QRectF MarkShapeContainer::GetBoundRect(const QVector<MarkTool*>& records) const
{
    return UniteBounds(records);
}

QRectF MarkShapeContainer::GetSelectToolBoundRect() const
{
    QVector<MarkTool*> selected;
    for (int index : GetSelectedIndex())
        selected.append(m_vMarkTools[index]);
    return UniteBounds(selected);
}

bool MarkShapeContainer::HasSelectedWorking() const
{
    for (const MarkTool* record : m_vMarkTools) {
        if (record->GetTool()->IsSelected() && record->GetTool()->IsWork())
            return true;
    }
    return false;
}

QRect MarkShapeContainer::GetSelectToolDrawRect(QRulerView* view) const
{
    if (!HasSelectedWorking())
        return QRect();
    const QRectF w = view->MirrorRect2WindRect(GetSelectToolBoundRect());
    // The drawn frame extends 20 pixels beyond the selection on the left and top and 22 on the
    // right and bottom, so its width and height grow by 42.
    return QRect(static_cast<int>(std::trunc(w.x() - 20)), static_cast<int>(std::trunc(w.y() - 20)),
                 static_cast<int>(std::trunc(w.width() + 42)),
                 static_cast<int>(std::trunc(w.height() + 42)));
}

int MarkShapeContainer::CursorStatus(QPoint windowPoint, QRulerView* view) const
{
    // Without a selection the bounds are the empty union, whose centre box
    // would sit on the origin and take clicks meant for what lies there.
    if (GetSelectedToolCnt() == 0)
        return CursorNone;
    const QRectF w = view->MirrorRect2WindRect(GetSelectToolBoundRect());
    for (const HandleBox& box : HandleBoxes(w)) {
        // Both ends are included, so a box starting at x = 84 covers x from 84 to 93, ten pixels.
        if (windowPoint.x() >= box.left && windowPoint.x() <= box.left + kHandleSize - 1
            && windowPoint.y() >= box.top && windowPoint.y() <= box.top + kHandleSize - 1)
            return box.code;
    }
    return CursorNone;
}

QCursor MarkShapeContainer::OperatorCursor(QPoint windowPoint, QRulerView* view) const
{
    switch (CursorStatus(windowPoint, view)) {
    case CursorTopLeft:
    case CursorBottomRight:
        return QCursor(Qt::SizeFDiagCursor);
    case CursorBottomLeft:
    case CursorTopRight:
        return QCursor(Qt::SizeBDiagCursor);
    case CursorLeft:
    case CursorRight:
        return QCursor(Qt::SizeHorCursor);
    case CursorTop:
    case CursorBottom:
        return QCursor(Qt::SizeVerCursor);
    case CursorCenter:
        return QCursor(Qt::SizeAllCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

// The angle comes back as 360 when nothing is selected, as the shared angle when all selected
// tools agree, and as -360 when they differ; for 30 and 30 it is 30, for 30 and 45 it is -360. The
// rectangle is left untouched on an empty selection.
void MarkShapeContainer::GetSelectObjPos(QRectF& rect, double& angle) const
{
    angle = 360;
    const QVector<int> selected = GetSelectedIndex();
    for (int index : selected) {
        const double t = m_vMarkTools[index]->GetTool()->GetToolAngle();
        if (angle > 180)
            angle = t;
        else if (angle >= -180 && t != angle)
            angle = -360;
    }
    if (!selected.isEmpty())
        rect = GetSelectToolBoundRect();
}
