// The canvas's keyboard, the nudging of objects by arrow keys and the undo
// history of the document.
#include "QRulerView.h"

#include "AuthorityManager.h"
#include "MarkLog.h"
#include "SystemParam.h"
#include "TQListViewEx.h"

#include <QCursor>
#include <QDateTime>
#include <QKeyEvent>
#include <QMetaObject>

namespace {
// Millimetres of one nudge, for every canvas.
double g_dbKeyMoveDist = 0.01;
// The last auto-repeated key that was taken.
QDateTime timerecord = QDateTime::currentDateTime();
// Auto-repeats closer than this are dropped.
const qint64 kRepeatMs = 31;
// The current copy and 15 steps back.
const int kMaxUndoCopies = 16;

bool IsArrow(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

void Note(NoteType type, const char* text)
{
    MarkLog::Instance()->ShowNode(type, QString::fromUtf8(text));
}
}

void QRulerView::SetKeyMoveDist(double distance)
{
    g_dbKeyMoveDist = distance;
}

double QRulerView::GetKeyMoveDist()
{
    return g_dbKeyMoveDist;
}

void QRulerView::keyReleaseEvent(QKeyEvent*)
{
}

void QRulerView::keyPressEvent(QKeyEvent* event)
{
    if (!AuthorityManager::CanEditMarkTool())
        return;
    const int key = event->key();
    if (m_nOperatorOnView == OperatorTeach) {
        // The pointer steps one screen pixel, to aim at a feature of the part.
        const QPoint steps[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        const int keys[4] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};
        for (int i = 0; i < 4; ++i) {
            const bool vertical = i < 2;
            if (key == keys[i] && (!vertical || m_bActive))
                QCursor::setPos(QCursor::pos() + steps[i]);
        }
        if (key == Qt::Key_F6)
            F6Pressed();
        return;
    }
    if (event->isAutoRepeat()) {
        const QDateTime now = QDateTime::currentDateTime();
        if (timerecord.msecsTo(now) < kRepeatMs)
            return;
        timerecord = now;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !m_bActive) {
        emit KeyUpDownEvent(key == Qt::Key_Up);
        return;
    }
    if (IsArrow(key)) {
        QueueKey(key);
        return;
    }
    if (key == Qt::Key_Delete) {
        Note(NoteType::ChangeParam, "键盘删除键");
        DeletSelectObj();
        return;
    }
    if (!(event->modifiers() & Qt::ControlModifier))
        return;
    bool redo = false;
    bool undo = false;
    RedoUndoStatus(redo, undo);
    switch (key) {
    case Qt::Key_C:
        Note(NoteType::ChangeParam, "键盘复制键");
        CopySelectObj();
        break;
    case Qt::Key_V:
        Note(NoteType::ChangeParam, "键盘粘贴键");
        Paste();
        break;
    case Qt::Key_A:
        SelectAllObj();
        break;
    case Qt::Key_Z:
        if (undo)
            Undo();
        break;
    case Qt::Key_Y:
        if (redo)
            Redo();
        break;
    default:
        break;
    }
}

bool QRulerView::QueueKey(int key)
{
    std::lock_guard<std::mutex> lock(m_mutexKey);
    if (!m_listKeys.isEmpty())
        return false;
    m_listKeys.append(key);
    return true;
}

void QRulerView::OnKeyUpDonwEvent(int redView, bool onlySelected)
{
    // Only the GUI thread changes a document or touches a widget: a call
    // from another thread leaves the move for a queued call, which finds it
    // under the key-queue lock.
    const bool gui = IsGuiThread();
    int key = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutexKey);
        if (m_listKeys.isEmpty())
            return;
        key = m_listKeys.last();
        m_listKeys.clear();
        if (!gui)
            m_listKeyMoves.append({key, redView, onlySelected});
    }
    if (gui)
        ApplyKeyMove(key, redView, onlySelected);
    else
        QMetaObject::invokeMethod(this, "ApplyQueuedKeyMove", Qt::QueuedConnection);
}

void QRulerView::ApplyQueuedKeyMove()
{
    KeyMove move;
    {
        std::lock_guard<std::mutex> lock(m_mutexKey);
        if (m_listKeyMoves.isEmpty())
            return;
        move = m_listKeyMoves.takeFirst();
    }
    ApplyKeyMove(move.key, move.redView, move.onlySelected);
}

// The objects move on the screen in the direction of the key, whichever way
// the axes run.
void QRulerView::ApplyKeyMove(int key, int redView, bool onlySelected)
{
    const SystemParam* settings = SystemParam::Instance();
    const bool invertX = settings && settings->InvertX();
    const bool invertY = settings && settings->InvertY();
    const double d = g_dbKeyMoveDist;
    double dx = 0;
    double dy = 0;
    const char* text = nullptr;
    switch (key) {
    case Qt::Key_Up:
        dy = invertY ? d : -d;
        text = "键盘上键调整坐标:";
        break;
    case Qt::Key_Down:
        dy = invertY ? -d : d;
        text = "键盘下键调整坐标:";
        break;
    case Qt::Key_Left:
        dx = invertX ? d : -d;
        text = "键盘左键调整坐标:";
        break;
    case Qt::Key_Right:
        dx = invertX ? -d : d;
        text = "键盘右键调整坐标:";
        break;
    default:
        return;
    }
    const double logged = dx != 0 ? dx : dy;
    MarkLog::Instance()->ShowNode(NoteType::ChangeParam,
                                  QString::fromUtf8(text) + QString::number(logged, 'g', 6));
    const bool all = redView != 0 && !onlySelected;
    const bool refresh = redView != 0;
    if (!all && m_pMarkTools->GetSelectedToolCnt() == 0) {
        if (refresh)
            m_pMarkTools->UpdateRedViewTools();
        return;
    }
    NudgeObjects({dx, dy, all, refresh});
}

void QRulerView::MoveSelectObjRelative(double dx, double dy)
{
    NudgeSelectObj(dx, dy, false);
}

void QRulerView::NudgeSelectObj(double dx, double dy, bool refreshPreview)
{
    if (!m_pMarkTools || m_pMarkTools->GetSelectedToolCnt() == 0)
        return;
    NudgeObjects({dx, dy, false, refreshPreview});
}

void QRulerView::MoveAllObjRelative(double dx, double dy)
{
    if (!m_pMarkTools)
        return;
    NudgeObjects({dx, dy, true, false});
}

void QRulerView::NudgeObjects(const Nudge& nudge)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexPass);
        if (m_nMarkPasses > 0) {
            m_vecHeldNudges.append(nudge);
            return;
        }
        MoveObjects({nudge});
    }
    AddContainer();
    UpdateRect();
}

void QRulerView::MoveObjects(const QVector<Nudge>& nudges)
{
    bool refresh = false;
    {
        PaintLocker lock(&m_mutexPaint);
        for (const Nudge& nudge : nudges) {
            if (nudge.all)
                m_pMarkTools->MoveAllObjectRelative(nudge.dx, nudge.dy);
            else
                m_pMarkTools->MoveSelectedObjectRelative(nudge.dx, nudge.dy);
            refresh = refresh || nudge.refreshPreview;
        }
    }
    // Still between passes: the next pass begins the new card list with its
    // first object, so no pass is cut in two.
    if (refresh)
        m_pMarkTools->UpdateRedViewTools();
}

void QRulerView::ApplyHeldNudges()
{
    QVector<Nudge> held;
    {
        std::lock_guard<std::mutex> lock(m_mutexPass);
        // A pass that began meanwhile hands them on again when it ends.
        if (m_nMarkPasses > 0)
            return;
        held.swap(m_vecHeldNudges);
        if (!held.isEmpty())
            MoveObjects(held);
    }
    m_passChanged.notify_all();
    if (held.isEmpty())
        return;
    // The held nudges make one undo step.
    AddContainer();
    UpdateRect();
}

void QRulerView::BeginMarkPass(int waitMs)
{
    std::unique_lock<std::mutex> lock(m_mutexPass);
    m_passChanged.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return m_vecHeldNudges.isEmpty(); });
    ++m_nMarkPasses;
}

void QRulerView::EndMarkPass()
{
    bool held = false;
    {
        std::lock_guard<std::mutex> lock(m_mutexPass);
        --m_nMarkPasses;
        held = m_nMarkPasses == 0 && !m_vecHeldNudges.isEmpty();
    }
    // The call carries no data: the nudges wait under the pass lock.
    if (held)
        QMetaObject::invokeMethod(this, "ApplyHeldNudges", Qt::QueuedConnection);
}

MarkShapeContainer* QRulerView::Snapshot()
{
    auto* copy = new MarkShapeContainer(*m_pMarkTools);
    copy->SetOwerView(this);
    return copy;
}

void QRulerView::AddContainer()
{
    AddContainer(std::unique_ptr<MarkShapeContainer>(Snapshot()));
}

// The copy exists before the history is trimmed: a copy the memory cannot
// hold leaves the history as it was.
void QRulerView::AddContainer(std::unique_ptr<MarkShapeContainer> copy)
{
    if (m_nUndoIndex == -1) {
        m_nUndoIndex = 0;
        m_vUndoContainers.append(copy.release());
        return;
    }
    if (m_nUndoIndex >= kMaxUndoCopies - 1) {
        delete m_vUndoContainers.takeFirst();
    } else {
        while (m_vUndoContainers.size() > m_nUndoIndex + 1)
            delete m_vUndoContainers.takeLast();
        ++m_nUndoIndex;
    }
    m_vUndoContainers.append(copy.release());
    emit RedoUnDo(false, true);
    EmitSelectChanged();
}

void QRulerView::ClearMarkShape()
{
    while (!m_vUndoContainers.isEmpty())
        delete m_vUndoContainers.takeLast();
    m_nUndoIndex = -1;
}

void QRulerView::RedoUndoStatus(bool& redo, bool& undo) const
{
    redo = false;
    undo = false;
    if (m_vUndoContainers.size() < 2)
        return;
    undo = m_nUndoIndex >= 1;
    redo = m_nUndoIndex < m_vUndoContainers.size() - 1;
}

void QRulerView::Undo()
{
    if (m_vUndoContainers.isEmpty() || m_nUndoIndex <= 0)
        return;
    --m_nUndoIndex;
    ReplaceDocument(new MarkShapeContainer(*m_vUndoContainers[m_nUndoIndex]));
}

void QRulerView::Redo()
{
    if (m_nUndoIndex < 0 || m_nUndoIndex >= m_vUndoContainers.size() - 1)
        return;
    ++m_nUndoIndex;
    ReplaceDocument(new MarkShapeContainer(*m_vUndoContainers[m_nUndoIndex]));
}

// The history copies are never handed out: the document is always a fresh
// copy, so later edits leave the history as it was.
void QRulerView::ReplaceDocument(MarkShapeContainer* doc)
{
    doc->SetOwerView(this);
    MarkShapeContainer* old = nullptr;
    {
        PaintLocker lock(&m_mutexPaint);
        old = m_pMarkTools;
        m_pMarkTools = doc;
    }
    // Tools are never destroyed under the paint lock: a text tool's
    // destructor may wait for a step that itself waits for the lock.
    delete old;
    UpdateListView();
    EmitSelectChanged();
    EmitRedoUndoStatus();
    UpdateRect();
}

void QRulerView::EmitRedoUndoStatus()
{
    bool redo = false;
    bool undo = false;
    RedoUndoStatus(redo, undo);
    emit RedoUnDo(redo, undo);
}

void QRulerView::CopySelectObj()
{
    m_pMarkTools->CopySelectObj();
}

void QRulerView::Paste()
{
    if (!MarkShapeContainer::ClipboardHasData())
        return;
    {
        PaintLocker lock(&m_mutexPaint);
        m_pMarkTools->Paste();
    }
    AddContainer();
    UpdateRect();
    UpdateListView();
}

void QRulerView::DeletSelectObj()
{
    Note(NoteType::Operator, "删除选中工具");
    if (m_pMarkTools->GetSelectedToolCnt() == 0)
        return;
    QVector<MarkTool*> taken;
    {
        PaintLocker lock(&m_mutexPaint);
        taken = m_pMarkTools->TakeSelectTools();
    }
    qDeleteAll(taken);
    AddContainer();
    UpdateRect();
    UpdateListView();
}

void QRulerView::SelectAllObj()
{
    if (!AuthorityManager::CanEditMarkTool())
        return;
    m_pMarkTools->SelectAll();
    AddContainer();
    UpdateRect();
}

void QRulerView::OnCopy()
{
    CopySelectObj();
}

void QRulerView::OnPaste()
{
    Paste();
}

void QRulerView::OnDelete()
{
    DeletSelectObj();
}

void QRulerView::OnUndo()
{
    Undo();
}

void QRulerView::OnRedo()
{
    Redo();
}
