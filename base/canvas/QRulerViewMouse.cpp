// Editing the canvas with the mouse: the editing modes, the selection and
// its frame, the context menu and the exchange with the object list.
#include "QRulerView.h"

#include "AuthorityManager.h"
#include "CCDPosSet.h"
#include "GeometryHelpers.h"
#include "IMarkCardBase.h"
#include "LanguageManager.h"
#include "MarkCardInstance.h"
#include "MarkToolCircle.h"
#include "MarkToolLine.h"
#include "MarkToolLineSpiral.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"
#include "ModalSeam.h"
#include "TQListViewEx.h"
#include "ToolFactory.h"

#include <QAction>
#include <QFocusEvent>
#include <QMenu>
#include <QMouseEvent>
#include <cmath>

namespace {
// Edges included, also for a rectangle of zero width or height.
bool HoldsPoint(const QRectF& r, const QPointF& p)
{
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

bool IsHandleMode(OperatorOnView mode)
{
    // The nine values starting at OperatorMoveSelection are the handles of the selection frame.
    // SetSelectRectStatus stores a CursorOnSelectRect value as the mode, so this range must match
    // those values.
    return mode >= OperatorMoveSelection && mode <= OperatorMoveSelection + 8;
}
}

QPoint QRulerView::RoundedPos(const QMouseEvent* event)
{
    // Rounds to the nearest pixel rather than truncating: 10.6 becomes 11, where a plain cast
    // would give 10.
    return QPoint(static_cast<int>(std::lround(event->localPos().x())),
                  static_cast<int>(std::lround(event->localPos().y())));
}

void QRulerView::BuildContextMenu()
{
    m_pContextMenu = new QMenu(this);
    // Each entry gets translated text and a connected slot. The action is returned so
    // ShowContextMenu can enable or disable it.
    const auto add = [this](const char* key, void (QRulerView::*slot)()) {
        QAction* action = m_pContextMenu->addAction(LanguageManager::GetLanText(key));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_pActionCopy = add("复制", &QRulerView::OnCopy);
    m_pActionPaste = add("粘贴", &QRulerView::OnPaste);
    m_pActionDelete = add("删除", &QRulerView::OnDelete);
    m_pActionEdit = add("编辑", &QRulerView::OnEdit);
    m_pContextMenu->addSeparator();
    m_pActionUndo = add("撤销", &QRulerView::OnUndo);
    m_pActionRedo = add("重做", &QRulerView::OnRedo);
    m_pContextMenu->addSeparator();
    m_pActionLineInvert = add("线条倒置", &QRulerView::OnLineInvert);
}

void QRulerView::SetOperatorOnView(OperatorOnView mode)
{
    m_nOperatorOnView = mode;
    // A change of mode drops any unfinished polyline. Teach points are cleared only on entering a
    // teach mode, so each taught circle starts from no points.
    m_vLinePoints.clear();
    SetCurentCursor();
    if (mode == OperatorTeachCircle || mode == OperatorTeachArc)
        m_vTeachPoints.clear();
}

void QRulerView::SetCurentCursor()
{
    // Falls back to the default cursor when the mode has no cursor of its own.
    setCursor(g_Cursors.value(m_nOperatorOnView, g_CursorDefault));
}

void QRulerView::SetSelectRectStatus(const MarkShapeContainer::CursorOnSelectRect& handle)
{
    SetOperatorOnView(static_cast<OperatorOnView>(handle));
    // The frame starts at the selection's bounds in window pixels. Its start is kept so
    // HandleRelease can measure the scale and shift against it.
    m_rectMove = MirrorRect2WindRect(m_pMarkTools->GetSelectToolBoundRect());
    m_rectMoveStart = m_rectMove;
}

void QRulerView::Sort()
{
    // Entering sort mode again does nothing, so a sort in progress is not reset.
    if (m_nOperatorOnView == OperatorSort)
        return;
    m_pMarkTools->ResetSortList();
    SetOperatorOnView(OperatorSort);
    UpdateRect();
}

// The photo-position dialog, while it shows, takes the point in place of a
// new point object.
void QRulerView::F6Pressed()
{
    if (CCDPosSet::IsVisible())
        CCDPosSet::SetCurrentPos(m_ptMouseMirror);
    else
        AddMarkPoint(m_ptMouseMirror);
}

QRect QRulerView::SelectionFrame() const
{
    // normalized, so that a frame with negative width or height still gives a usable repaint
    // region.
    return m_pMarkTools->GetSelectToolDrawRect(const_cast<QRulerView*>(this)).normalized();
}

void QRulerView::mousePressEvent(QMouseEvent* event)
{
    SetActiveVariable(true);
    if (m_bReadOnly)
        return;
    // Another button pressed while the left one drags is no gesture of its
    // own, and leaves the drag as it is.
    if (event->button() != Qt::LeftButton && (event->buttons() & Qt::LeftButton))
        return;
    if (event->button() == Qt::LeftButton) {
        // The left button cannot be pressed while it is held: the release of
        // the last left press went elsewhere.
        EndLostGesture();
        // Marks a left gesture as open. The release handler and EndLostGesture use this flag to
        // decide whether anything is left to end.
        m_bLeftGesture = true;
        leftMousePressEvent(event);
    } else if (event->button() == Qt::RightButton) {
        rightMousePressEvent(event);
    }
}

// What the left button began ends without effect: the operator saw a box
// or another window take the mouse, not the selection land anywhere, and a
// stale drag must not move it at the next click.
void QRulerView::EndLostGesture()
{
    if (!m_bLeftGesture)
        return;
    m_bLeftGesture = false;
    m_rectMove = QRectF();
    m_rectRubber = QRectF();
    m_bRubberSelecting = false;
    // A frame drag that never got its release goes back to plain selection and leaves the objects
    // where they were.
    if (IsHandleMode(m_nOperatorOnView))
        SetOperatorOnView(OperatorSelect);
    UpdateRect();
}

bool QRulerView::LosesMouse(const QEvent* event)
{
    // Reports the events after which the left release may never arrive: the window is blocked by a
    // modal, deactivated or hidden, or focus moves to another window or a popup.
    switch (event->type()) {
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        return true;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
        return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    }
    default:
        return false;
    }
}

void QRulerView::leftMousePressEvent(QMouseEvent* event)
{
    const QPoint p = RoundedPos(event);
    m_ptPress = p;
    // A drag measures its steps from the last mouse point; a press on a touch
    // screen comes without a move to it first.
    m_ptMouse = p;
    const QPointF m = WindPos2MirrorPos(m_ptPress);
    switch (m_nOperatorOnView) {
    case OperatorSelect:
        SelectPress(p, m, event->modifiers() & Qt::ControlModifier);
        break;
    case OperatorPlaceTool:
        PlaceTool(m);
        break;
    case OperatorPoint:
        AddMarkTool(new MarkTool(new MarkToolPoint(m.x(), m.y())));
        break;
    case OperatorRectangle:
    case OperatorCircle:
    case OperatorZoomRegion:
        // A zero-size band anchored at the press; mouse moves stretch it.
        m_rectRubber = QRectF(m_ptPress, QSizeF(0, 0));
        break;
    case OperatorTeach:
        if (m_pCallBackMirrorPt)
            m_pCallBackMirrorPt(m);
        break;
    case OperatorSort:
        // Each click in sort mode takes the next object, in window coordinates.
        m_pMarkTools->ChangeSequence(p, this);
        UpdateRect();
        break;
    case OperatorLine:
        // Polyline points are collected in window pixels and converted to document coordinates on
        // the right click that ends the line.
        m_vLinePoints.append(m_ptPress);
        UpdateRect();
        break;
    case OperatorTeachCircle:
    case OperatorTeachArc:
        TeachPoint(m);
        break;
    case OperatorText:
        AddTextTool(m);
        break;
    default:
        break;
    }
}

void QRulerView::SelectPress(const QPoint& p, const QPointF& m, bool ctrl)
{
    MarkShapeContainer* doc = m_pMarkTools;
    const int handle = doc->CursorStatus(p, this);
    // A press on a frame handle starts a move or resize and leaves the selection as it is.
    if (handle != MarkShapeContainer::CursorNone) {
        SetSelectRectStatus(static_cast<MarkShapeContainer::CursorOnSelectRect>(handle));
        return;
    }
    const int before = doc->GetSelectedToolCnt();
    const QRect r0 = SelectionFrame();
    const int only = before == 1 ? doc->GetFirstSelectedIndex() : -1;
    const bool hit = ctrl ? doc->selectMarkToolNearPoint(m, this, 0) : doc->selectMarkToolNearPoint(m, this);
    const int after = doc->GetSelectedToolCnt();
    // Decides whether an undo copy is needed. Example: with only index 3 selected, a click that
    // keeps only 3 selected is no change, while a click that adds or swaps an object is. Any press
    // that starts from two or more selected counts as a change. Going from one selected to none
    // records nothing.
    const bool changed = before >= 2
        || (before == 1 && after >= 1 && (after != 1 || doc->GetFirstSelectedIndex() != only))
        || (before == 0 && after >= 1);
    // When nothing is selected after the press, a rubber-band selection begins from the press
    // point.
    if (after == 0) {
        m_rectRubber = QRectF(m_ptPress, QSizeF(0, 0));
        m_bRubberSelecting = true;
    }
    if (changed)
        AddContainer();
    // Repaints only the old and new frame, not the whole view.
    if ((hit && changed) || (before == 1 && after == 0))
        UpdateRect(QRegion(r0).united(SelectionFrame()));
}

void QRulerView::PlaceTool(const QPointF& m)
{
    if (!m_pAddMarkTool)
        return;
    if (!m_pAddMarkTool->Set(m, true, m_pMarkTools->Size(), m_pMarkTools))
        return;
    MarkTool* placed = m_pAddMarkTool;
    m_pAddMarkTool = nullptr;
    AddMarkTool(placed);
    // Once the placed tool is added, an exact clone becomes the template, so the next click places
    // another one just like it.
    m_pAddMarkTool = placed->CloneExact();
}

void QRulerView::TeachPoint(const QPointF& m)
{
    m_vTeachPoints.append(m);
    // Three clicks define a circle. After the third, the points are cleared whether or not a
    // circle results, so the next click starts a new set.
    if (m_vTeachPoints.size() < 3)
        return;
    const QVector<QPointF> points = m_vTeachPoints;
    m_vTeachPoints.clear();
    double cx = 0;
    double cy = 0;
    double r = 0;
    // Points on one line, or two in one place, have no circle.
    if (!CalcCircle(points, cx, cy, r))
        return;
    double start = 0.0;
    double end = 360.0;
    // In arc mode the start and end angles come from the taught points; a full circle uses 0 to
    // 360.
    if (m_nOperatorOnView == OperatorTeachArc && !CalcStartEndAngle(points, cx, cy, r, start, end))
        return;
    AddMarkTool(new MarkTool(new MarkToolCircle(QPointF(cx, cy), r, r, start, end)));
}

void QRulerView::AddTextTool(const QPointF& m)
{
    // The text tool is built by class name through the factory. If no tool is returned, the click
    // does nothing.
    IMarkToolBase* tool = CreateToolInstanceClass(QStringLiteral("Letterine"), QStringLiteral("Letterine"));
    if (!tool)
        return;
    auto* record = new MarkTool(tool);
    tool->setMarkShapeContainer(m_pMarkTools);
    // When Set declines, the record is deleted and the document is left unchanged.
    if (record->Set(m, true, m_pMarkTools->Size(), m_pMarkTools))
        AddMarkTool(record);
    else
        delete record;
}

void QRulerView::mouseMoveEvent(QMouseEvent* event)
{
    // Takes focus on every move, so the arrow and edit keys reach the canvas.
    setFocus();
    const QPoint p = RoundedPos(event);
    m_ptMouseMirror = WindPos2MirrorPos(p);
    emit MouseMoveEvent(m_ptMouseMirror, p);
    const Qt::MouseButtons buttons = event->buttons();
    // If the left button is up, a gesture whose release was lost ends here.
    if (!(buttons & Qt::LeftButton)) {
        EndLostGesture();
        m_bRubberSelecting = false;
    }
    // The middle button pans, but not under a left drag, whose frame and
    // band are measured in window pixels.
    if ((buttons & Qt::MiddleButton) && !(buttons & Qt::LeftButton)) {
        // Pans by the pixel difference from the last point. That point is updated before
        // returning, so the next step is measured from here.
        m_dbPanX += p.x() - m_ptMouse.x();
        m_dbPanY += p.y() - m_ptMouse.y();
        UpdateRect();
        m_ptMouse = p;
        return;
    }
    if (buttons == Qt::NoButton) {
        if (m_nOperatorOnView == OperatorSelect)
            setCursor(m_pMarkTools->OperatorCursor(p, this));
    } else if (buttons & Qt::LeftButton) {
        mouseMoveEnventWithLeftMouse(event);
    }
    // Updated after the drag step, because the drag measures dx and dy from the previous point.
    m_ptMouse = p;
    // The scanner follows the mouse while a circle is taught on the part.
    if (m_nOperatorOnView == OperatorTeachCircle || m_nOperatorOnView == OperatorTeachArc) {
        if (IMarkCardBase* card = MarkCardInstance::Instance())
            card->MoveMirrorPos(m_ptMouseMirror.x(), m_ptMouseMirror.y(), 1000.0, 0);
    }
    UpdateRect();
}

void QRulerView::mouseMoveEnventWithLeftMouse(QMouseEvent* event)
{
    const QPoint p = RoundedPos(event);
    const double dx = p.x() - m_ptMouse.x();
    const double dy = p.y() - m_ptMouse.y();
    QRectF& f = m_rectMove;
    const auto moveLeft = [&] {
        // The left edge moves by dx and the width shrinks by dx, so the right edge stays put. For
        // example, x = 100, w = 50 and dx = 5 give x = 105, w = 45, and the right edge stays at
        // 150.
        f.setRect(f.x() + dx, f.y(), f.width() - dx, f.height());
    };
    const auto moveTop = [&] {
        f.setRect(f.x(), f.y() + dy, f.width(), f.height() - dy);
    };
    const auto growWidth = [&] { f.setWidth(f.width() + dx); };
    const auto growHeight = [&] { f.setHeight(f.height() + dy); };
    switch (static_cast<int>(m_nOperatorOnView)) {
    case MarkShapeContainer::CursorCenter:
        // A move drag puts the frame's centre on the pointer instead of adding the step.
        f.moveCenter(p);
        break;
    case MarkShapeContainer::CursorLeft:
        moveLeft();
        break;
    case MarkShapeContainer::CursorTopLeft:
        moveLeft();
        moveTop();
        break;
    case MarkShapeContainer::CursorTop:
        moveTop();
        break;
    case MarkShapeContainer::CursorTopRight:
        growWidth();
        moveTop();
        break;
    case MarkShapeContainer::CursorRight:
        growWidth();
        break;
    case MarkShapeContainer::CursorBottomRight:
        growWidth();
        growHeight();
        break;
    case MarkShapeContainer::CursorBottom:
        growHeight();
        break;
    case MarkShapeContainer::CursorBottomLeft:
        moveLeft();
        growHeight();
        break;
    case OperatorLine:
        m_vLinePoints.append(p);
        break;
    case OperatorSelect:
    case OperatorRectangle:
    case OperatorCircle:
    case OperatorZoomRegion:
        // The band runs from the press to the pointer and may have a negative width or height; the
        // release normalizes it.
        m_rectRubber = QRectF(m_ptPress.x(), m_ptPress.y(), p.x() - m_ptPress.x(), p.y() - m_ptPress.y());
        break;
    default:
        break;
    }
}

// Only the release of the button that began a gesture ends it; a gesture
// already ended (its release was lost) takes no late one.
void QRulerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_bLeftGesture)
        return;
    m_bLeftGesture = false;
    leftMouseReleaseEvent(event);
    // The frame is cleared only after the release has used it.
    m_rectMove = QRectF();
}

void QRulerView::leftMouseReleaseEvent(QMouseEvent*)
{
    if (IsHandleMode(m_nOperatorOnView)) {
        HandleRelease();
        return;
    }
    const QRectF band = m_rectRubber.normalized();
    // Taken before normalizing: a band with zero width or height, such as a plain click, makes no
    // shape and no zoom.
    const bool hasBand = m_rectRubber.width() != 0 && m_rectRubber.height() != 0;
    // On an inverted axis the band's document rectangle runs backwards.
    const QRectF r = WindRect2MirrorRect(band).normalized();
    switch (m_nOperatorOnView) {
    case OperatorSelect: {
        // Only a band that began on empty space selects.
        if (!m_bRubberSelecting)
            return;
        m_pMarkTools->selectMarkToolInRect(r);
        AddContainer();
        // The band's region grows by one pixel on each side so its outline is fully erased.
        UpdateRect(QRegion(band.adjusted(-1, -1, 1, 1).toAlignedRect()).united(SelectionFrame()));
        m_rectRubber = QRectF();
        m_bRubberSelecting = false;
        break;
    }
    case OperatorRectangle:
    case OperatorCircle:
        if (hasBand) {
            IMarkToolBase* tool = m_nOperatorOnView == OperatorRectangle
                ? static_cast<IMarkToolBase*>(new MarkToolRectangle(r.x(), r.y(), r.width(), r.height()))
                : new MarkToolCircle(r.center(), r.width() / 2, r.height() / 2, 0.0, 360.0);
            AddMarkTool(new MarkTool(tool));
        }
        UpdateRect(QRegion(band.adjusted(-1, -1, 1, 1).toAlignedRect()));
        m_rectRubber = QRectF();
        break;
    case OperatorZoomRegion:
        if (hasBand)
            EnlargeRectangle(r);
        m_rectRubber = QRectF();
        UpdateRect();
        break;
    default:
        break;
    }
}

// The selection takes the frame's move, stretch or mirror.
void QRulerView::HandleRelease()
{
    const QRectF s = m_rectMoveStart;
    const QRectF f = m_rectMove;
    // A start frame with zero width or height keeps a scale of 1 to avoid dividing by zero; the
    // selection then only moves.
    const bool flat = s.width() == 0 || s.height() == 0;
    const double sx = flat ? 1 : f.width() / s.width();
    const double sy = flat ? 1 : f.height() / s.height();
    const QPointF a = WindPos2MirrorPos(s.center());
    const QPointF b = WindPos2MirrorPos(f.center());
    const QRect r0 = SelectionFrame();
    {
        PaintLocker lock(&m_mutexPaint);
        // The matrix scales by sx and sy and maps the start centre a onto the final centre b: sx·a
        // + (b - sx·a) = b. A frame dragged from 100 to 150 pixels wide gives sx = 1.5; dragging
        // an edge past the opposite one makes the scale negative, which mirrors.
        m_pMarkTools->TranslateSelectObj(QMatrix(sx, 0, 0, sy, b.x() - sx * a.x(), b.y() - sy * a.y()));
    }
    SetOperatorOnView(OperatorSelect);
    m_rectMove.setSize(QSizeF(0, 0));
    UpdateRect(QRegion(r0).united(SelectionFrame()));
    // The undo copy is taken after the transform, so it holds the moved objects.
    AddContainer();
}

void QRulerView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_bReadOnly || !(event->buttons() & Qt::LeftButton))
        return;
    if (m_nOperatorOnView == OperatorSort) {
        SortDoubleClick(RoundedPos(event));
        return;
    }
    if (m_nOperatorOnView != OperatorSelect || !AuthorityManager::CanEditMarkTool())
        return;
    MarkShapeContainer* doc = m_pMarkTools;
    if (doc->GetSelectedToolCnt() == 0)
        return;
    const QPointF m = WindPos2MirrorPos(RoundedPos(event));
    // A quick rejection when the point lies outside the bounds of all objects.
    if (!HoldsPoint(doc->GetAllToolBoundRect(), m))
        return;
    // The first selected object under the point opens its editor.
    for (int index : doc->GetSelectedIndex()) {
        if (doc->IsPtInMarkShape(m, (*doc)[index], this)) {
            ObjDoubleClicked(index);
            return;
        }
    }
}

void QRulerView::SortDoubleClick(const QPoint& p)
{
    const int result = m_pMarkTools->SortObj(p, this);
    // A nonzero result ends sort mode. Only a result of 1 records an undo copy and rebuilds the
    // list.
    if (result == 1) {
        AddContainer();
        UpdateListView();
    }
    if (result != 0) {
        SetOperatorOnView(OperatorSelect);
        emit ChangeOperatorOnView();
    }
    UpdateRect();
}

void QRulerView::rightMousePressEvent(QMouseEvent*)
{
    // Right-clicking a polyline with two or more points finishes it in document coordinates. With
    // fewer points, the code falls through to the mode switch below, which also clears the points.
    if (m_nOperatorOnView == OperatorLine && m_vLinePoints.size() >= 2) {
        QVector<QPointF> points;
        for (const QPointF& p : m_vLinePoints)
            points.append(WindPos2MirrorPos(p));
        m_vLinePoints.clear();
        AddMarkTool(new MarkTool(new MarkToolLine(points)));
        return;
    }
    if (m_nOperatorOnView == OperatorSelect) {
        ShowContextMenu();
        return;
    }
    // In any other mode, a right click returns to selection and tells listeners.
    SetOperatorOnView(OperatorSelect);
    emit ChangeOperatorOnView();
}

void QRulerView::ShowContextMenu()
{
    const int selected = GetSelectedToolCnt();
    // Everything is disabled first, so without the right to add shapes these entries stay off.
    for (QAction* action : {m_pActionCopy, m_pActionPaste, m_pActionDelete, m_pActionEdit,
                            m_pActionLineInvert})
        action->setEnabled(false);
    if (AuthorityManager::CanAddMarkShape()) {
        const bool any = selected > 0;
        m_pActionCopy->setEnabled(any);
        m_pActionDelete->setEnabled(any);
        m_pActionLineInvert->setEnabled(any);
        // Edit is enabled for one object, or for several of one edit kind.
        m_pActionEdit->setEnabled(any && (selected == 1 || SelectionOfOneClass()));
        m_pActionPaste->setEnabled(MarkShapeContainer::ClipboardHasData());
    }
    bool redo = false;
    bool undo = false;
    // Undo and redo stay disabled without the right to edit.
    if (AuthorityManager::CanEditMarkTool())
        RedoUndoStatus(redo, undo);
    m_pActionUndo->setEnabled(undo);
    m_pActionRedo->setEnabled(redo);
    ModalSeam::ExecMenu(*m_pContextMenu, QCursor::pos());
}

// The edit entry gives every selected object the base object's parameters,
// which only objects of one class can take, and line spirals only of one type.
bool QRulerView::SelectionOfOneClass() const
{
    const IMarkToolBase* previous = nullptr;
    for (int index : m_pMarkTools->GetSelectedIndex()) {
        const IMarkToolBase* tool = (*m_pMarkTools)[index]->GetTool();
        // Each object is compared with the one before it; an empty or single selection passes.
        if (previous && !SameEditKind(*previous, *tool))
            return false;
        previous = tool;
    }
    return true;
}

bool QRulerView::SameEditKind(const IMarkToolBase& a, const IMarkToolBase& b)
{
    if (a.GetToolClassName() != b.GetToolClassName())
        return false;
    const auto* spiralA = dynamic_cast<const MarkToolLineSpiral*>(&a);
    const auto* spiralB = dynamic_cast<const MarkToolLineSpiral*>(&b);
    // The spiral type is compared only when both tools are line spirals.
    return !spiralA || !spiralB || spiralA->GetToolType() == spiralB->GetToolType();
}

void QRulerView::OnEdit()
{
    const Hold hold(this);
    setFocus();
    MarkShapeContainer* doc = m_pMarkTools;
    // The base object is edited first. If its Set accepts, every other selected object takes the
    // base's parameters, and each one that accepts records an undo copy of its own.
    const int base = doc->GetBaseSelectedIndex();
    if (base < 0 || base >= doc->Size())
        return;
    MarkTool* record = (*doc)[base];
    if (!record->Set(QPointF(0, 0), false, base, doc))
        return;
    AddContainer();
    const QVector<int> selected = doc->GetSelectedIndex();
    if (selected.size() >= 2) {
        for (int index : selected) {
            if (index != base && (*doc)[index]->Set(record->GetTool(), doc, true))
                AddContainer();
        }
    }
    UpdateRect();
}

void QRulerView::ObjDoubleClicked(QListWidgetItem*)
{
}

void QRulerView::ObjDoubleClicked(int nIndex)
{
    const Hold hold(this);
    setFocus();
    MarkShapeContainer* doc = m_pMarkTools;
    if (nIndex < 0 || nIndex >= doc->Size())
        return;
    // The edit-from-list flag is set only for this Set and cleared afterwards, whether or not the
    // edit was accepted.
    doc->SetEditFromList(true);
    if ((*doc)[nIndex]->Set(QPointF(0, 0), false, nIndex, doc)) {
        AddContainer();
        UpdateRect();
    }
    doc->SetEditFromList(false);
}

void QRulerView::ObjViewSelectedChange()
{
    setFocus();
    // Acts only when the list reports a selection change of its own.
    if (!m_pObjList->IsSelectChange())
        return;
    // Stops the AddContainer below from pushing the selection back to the list that just produced
    // it; EmitSelectChanged turns syncing on again.
    m_bListSync = false;
    const QRect r0 = SelectionFrame();
    const QVector<int> rows = m_pObjList->SelectedItemsIndex();
    // With exactly two rows selected, the list's first selected row becomes the base object.
    if (rows.size() == 2)
        m_pMarkTools->SetBaseSelectedIndex(m_pObjList->GetFirstSelectIndex());
    m_pMarkTools->SelectItems(rows);
    UpdateRect(QRegion(r0).united(SelectionFrame()));
    AddContainer();
}

void QRulerView::EmitSelectChanged()
{
    // Skipped once after a change that came from the list, then turned back on for later changes.
    if (m_bListSync)
        m_pObjList->SetSelect(m_pMarkTools->GetSelectedIndex());
    m_bListSync = true;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    double angle = 0;
    GetSelectObjPos(x, y, w, h, angle);
    emit SelectChanged(x, y, w, h, angle, m_pMarkTools->GetSelectedToolWorkType(),
                       m_pMarkTools->GetSelectedToolCnt());
}
