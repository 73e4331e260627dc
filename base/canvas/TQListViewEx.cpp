/*
 * Shows one row per record of the canvas document: its icon, its name run through LanguageManager,
 * and its index right-aligned. Rows live in m_vItems and are either rebuilt from the document by
 * UpdateListView or appended by AddItem. A drag or a menu move first changes the rows here, or
 * asks the owner view, and then the owner view moves the records in the same way through MoveIndex
 * or MoveSelectedObjStep. Every repaint goes through the reapintEvent signal to OnRepaint. The
 * scroll bar is set up inside paintEvent, and editing actions need
 * AuthorityManager::CanEditMarkTool.
 */
#include "TQListViewEx.h"

#include "AuthorityManager.h"
#include "IMarkCardBase.h"
#include "LanguageManager.h"
#include "MarkCardInstance.h"
#include "MarkShapeContainer.h"
#include "ModalSeam.h"
#include "QRulerView.h"
#include "ui_TQListViewEx.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <cstdlib>

namespace {
const QColor kSelectedRow(49, 142, 198);
const int kIconSize = 24;
const int kNameX = 31;
const int kIndexGap = 10;
const int kFontPoints = 11;
// Vertical movement from the press that starts dragging a row.
const int kDragStart = 2;

// A null record or tool gives an empty image and an empty name. The row starts unselected; callers
// set selection themselves.
TQListViewItem RowOf(const MarkTool* record)
{
    TQListViewItem item;
    const IMarkToolBase* tool = record ? record->GetTool() : nullptr;
    item.m_img = tool ? tool->GetMarkToolImg() : QImage();
    item.m_strName = LanguageManager::GetLanText(tool ? tool->GetMarkToolName() : QString());
    item.m_bSelected = false;
    return item;
}
}

TQListViewEx::TQListViewEx(QWidget* parent)
    : QWidget(parent),
      ui(new Ui_TQListViewEx)
{
    ui->setupUi(this);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    m_pMenu = new QMenu(this);
    // Each menu entry is translated and then wired to its slot.
    const auto add = [this](const char* key, void (TQListViewEx::*slot)()) {
        QAction* action = m_pMenu->addAction(LanguageManager::GetLanText(key));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_pActionUp = add("向上移动一步", &TQListViewEx::MoveObjUp);
    m_pActionFirst = add("向上移至顶部", &TQListViewEx::MoveObj2First);
    m_pActionDown = add("向下移动一步", &TQListViewEx::MoveObjDown);
    m_pActionLast = add("向下移至底部", &TQListViewEx::MoveObj2Last);
    m_pMenu->addSeparator();
    m_pActionDelete = add("删除", &TQListViewEx::DeletSelectObj);
    m_pMenu->addSeparator();
    m_pActionRename = add("重命名", &TQListViewEx::RenameSelectObj);
    m_pActionEdit = add("编辑", &TQListViewEx::EditSelectObj);
    m_pMenu->addSeparator();
    m_pActionCopy = add("复制", &TQListViewEx::CopySelectObj);
    m_pActionPaste = add("粘贴", &TQListViewEx::PasteSelectObj);
    m_pMenu->addSeparator();
    connect(ui->verticalScrollBar, &QScrollBar::valueChanged, this, &TQListViewEx::ScrollValueChanged);
    // RepaintClient only emits this signal; OnRepaint decides between update and repaint.
    connect(this, &TQListViewEx::reapintEvent, this, &TQListViewEx::OnRepaint);
}

TQListViewEx::~TQListViewEx()
{
    delete ui;
}

// Each call adds another connection to KeyUpDownEvent.
void TQListViewEx::SetOwerView(QRulerView* view)
{
    m_pOwerView = view;
    connect(view, &QRulerView::KeyUpDownEvent, this, &TQListViewEx::OnKeyUpDownEvent);
}

void TQListViewEx::AddItem(MarkTool* record)
{
    m_vItems.append(RowOf(record));
    // Makes the next ChangeScrollBarStatus jump to the last row.
    m_bScrollToEnd = true;
    RepaintClient();
}

void TQListViewEx::UpdateListView(MarkShapeContainer* document)
{
    // m_bOperatorSelect stays false while the rows are rebuilt and is set again afterwards.
    m_bOperatorSelect = false;
    m_vItems.clear();
    m_vItems.reserve(document->Size());
    for (int i = 0; i < document->Size(); ++i) {
        const MarkTool* record = (*document)[i];
        TQListViewItem item = RowOf(record);
        item.m_bSelected = record->GetTool() && record->GetTool()->IsSelected();
        m_vItems.append(item);
    }
    m_bScrollToEnd = true;
    RepaintClient();
    m_bOperatorSelect = true;
}

// Indexes out of range are skipped. Unlike SetSelected and AddSelected, this emits no
// itemSelectionChanged.
void TQListViewEx::SetSelect(QVector<int> indexes)
{
    m_bOperatorSelect = false;
    for (TQListViewItem& item : m_vItems)
        item.m_bSelected = false;
    for (int index : indexes) {
        if (index >= 0 && index < m_vItems.size())
            m_vItems[index].m_bSelected = true;
    }
    RepaintClient();
    m_bOperatorSelect = true;
}

QVector<int> TQListViewEx::SelectedItemsIndex() const
{
    QVector<int> indexes;
    for (int i = 0; i < m_vItems.size(); ++i) {
        if (m_vItems[i].m_bSelected)
            indexes.append(i);
    }
    return indexes;
}

int TQListViewEx::SelectedCount() const
{
    return SelectedItemsIndex().size();
}

void TQListViewEx::RepaintClient()
{
    emit reapintEvent();
}

void TQListViewEx::OnRepaint()
{
    // A repaint asked while painting (the scroll bar moved) waits its turn.
    if (m_bPainting)
        update();
    else
        repaint();
}

// Leaves only the given row selected. The signal is emitted only if some row changed, so clicking
// the sole selected row again does nothing.
void TQListViewEx::SetSelected(int index)
{
    if (index < 0 || index >= m_vItems.size())
        return;
    bool changed = false;
    for (int i = 0; i < m_vItems.size(); ++i) {
        const bool selected = i == index;
        if (m_vItems[i].m_bSelected != selected) {
            m_vItems[i].m_bSelected = selected;
            changed = true;
        }
    }
    if (!changed)
        return;
    RepaintClient();
    emit itemSelectionChanged();
}

// m_nFirstSelect records the earlier row when exactly one was selected before this one is added. A
// row that is already selected stays selected.
void TQListViewEx::AddSelected(int index)
{
    if (index < 0 || index >= m_vItems.size())
        return;
    const QVector<int> selected = SelectedItemsIndex();
    if (selected.size() == 1)
        m_nFirstSelect = selected.first();
    if (m_vItems[index].m_bSelected)
        return;
    m_vItems[index].m_bSelected = true;
    RepaintClient();
    emit itemSelectionChanged();
}

bool TQListViewEx::ScrollBarShown() const
{
    return !ui->verticalScrollBar->isHidden();
}

// Rounds the scroll value down to whole steps. With a single step of 30, a value of 75 gives 60.
int TQListViewEx::ScrolledPixels() const
{
    const QScrollBar* bar = ui->verticalScrollBar;
    const int step = bar->singleStep();
    if (!ScrollBarShown() || step <= 0)
        return 0;
    return (bar->value() / step) * step;
}

// Returns the row boundary nearest to y. With a RowHeight of 30: y = 40 gives 1, and y = 50 gives
// 2.
int TQListViewEx::BoundaryAt(int y) const
{
    return y / RowHeight + (y % RowHeight > RowHeight / 2 ? 1 : 0);
}

// The bar shows once the rows plus 2 pixels no longer fit. The page is the whole rows that fit.
// With height 100, RowHeight 30 and 5 rows: page 90, maximum 60.
void TQListViewEx::ChangeScrollBarStatus()
{
    QScrollBar* bar = ui->verticalScrollBar;
    const int h = height() - 1;
    const int rows = m_vItems.size();
    if (h < rows * RowHeight + 2) {
        bar->show();
        const int page = ((h + 1) / RowHeight) * RowHeight;
        bar->setPageStep(page);
        bar->setSingleStep(RowHeight);
        bar->setMinimum(0);
        bar->setMaximum(rows * RowHeight - page);
        if (m_bScrollToEnd)
            bar->setValue(bar->maximum());
        return;
    }
    bar->hide();
    bar->setValue(0);
}

void TQListViewEx::ScrollValueChanged(int)
{
    // This is the change that a scroll-to-end request caused while painting; it only clears the
    // flag instead of asking for another repaint.
    if (m_bScrollToEnd) {
        m_bScrollToEnd = false;
        return;
    }
    if (ScrollBarShown())
        RepaintClient();
}

bool TQListViewEx::event(QEvent* event)
{
    // The owner view is held for as long as the event is handled.
    const QRulerView::Hold hold(m_pOwerView);
    if (QRulerView::LosesMouse(event))
        EndDrag();
    return QWidget::event(event);
}

// A drag whose release never came drops nothing: a stale drag would move
// the row at the next plain click.
void TQListViewEx::EndDrag()
{
    if (!m_bDrag)
        return;
    m_bDrag = false;
    RepaintClient();
}

void TQListViewEx::paintEvent(QPaintEvent*)
{
    // m_bPainting makes repaint requests raised during this paint (from the scroll bar changing)
    // go through update.
    m_bPainting = true;
    ChangeScrollBarStatus();
    const QScrollBar* bar = ui->verticalScrollBar;
    const bool barShown = ScrollBarShown();
    const int offset = barShown ? bar->value() : 0;
    QPainter painter(this);
    QFont font = painter.font();
    font.setPointSize(kFontPoints);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int textShift = (RowHeight - (metrics.ascent() + metrics.descent())) / 2;
    const int right = width() - 1 - kIndexGap - (barShown ? bar->width() : 0);
    int y = TopMargin;
    // The first drawn row is the one the scroll offset reaches. The loop stops at the last row or
    // at the widget's bottom.
    for (int i = offset / RowHeight; height() > TopMargin && i < m_vItems.size() && y <= height() - 1;
         ++i, y += RowHeight) {
        const TQListViewItem& item = m_vItems[i];
        if (item.m_bSelected)
            painter.fillRect(QRect(QPoint(0, y), QPoint(width() - 1, y + RowHeight - 1)), kSelectedRow);
        painter.drawImage(QRect(2, y + 1, kIconSize, kIconSize), item.m_img);
        const int baseline = y + 24 - textShift;
        painter.drawText(kNameX, baseline, item.m_strName);
        // The index shown is the 0-based row index, padded to four characters.
        const QString number = QString::asprintf("%4d", i);
        painter.drawText(right - metrics.horizontalAdvance(number), baseline, number);
    }
    // The drop line sits on the row boundary nearest the mouse, without the
    // scroll offset and the top margin.
    if (m_bDrag && AuthorityManager::CanEditMarkTool()) {
        const int boundary = std::min(BoundaryAt(m_ptMouse.y()), m_vItems.size());
        painter.drawLine(0, boundary * RowHeight, width() - 1, boundary * RowHeight);
    }
    m_bPainting = false;
}

void TQListViewEx::resizeEvent(QResizeEvent*)
{
    QScrollBar* bar = ui->verticalScrollBar;
    // Keeps the scroll bar on the right edge at full height.
    bar->setGeometry(width() - bar->width(), 0, bar->width(), height());
}

void TQListViewEx::mousePressEvent(QMouseEvent* event)
{
    // Another button pressed while the left one drags a row leaves the drag
    // as it is.
    if (event->button() != Qt::LeftButton && (event->buttons() & Qt::LeftButton))
        return;
    if (m_pOwerView)
        m_pOwerView->SetActiveVariable(false);
    // The press position is kept as the origin of the drag threshold.
    m_ptPress = QRulerView::RoundedPos(event);
    if (event->button() == Qt::LeftButton) {
        // The left button cannot be pressed while it is held: the release
        // of the last drag went elsewhere.
        EndDrag();
        leftMousePressEvent(event);
    } else if (event->button() == Qt::RightButton) {
        rightMousePressEvent(event);
    }
}

void TQListViewEx::leftMousePressEvent(QMouseEvent* event)
{
    // A press in the top margin is ignored.
    int y = m_ptPress.y() - TopMargin;
    if (y <= 0)
        return;
    y += ScrolledPixels();
    const int row = y / RowHeight;
    // A press below the last row leaves the selection as it is.
    if (row >= m_vItems.size())
        return;
    if (event->modifiers() & Qt::ControlModifier)
        AddSelected(row);
    else
        SetSelected(row);
}

// With edit rights, the menu enables rename and edit for exactly one selected row, copy and delete
// for one or more, and paste when the clipboard has data. The move entries are never disabled
// here. The menu opens only if something is selected or can be pasted.
void TQListViewEx::rightMousePressEvent(QMouseEvent*)
{
    if (!AuthorityManager::CanEditMarkTool())
        return;
    for (QAction* action : {m_pActionDelete, m_pActionRename, m_pActionEdit, m_pActionCopy,
                            m_pActionPaste})
        action->setEnabled(false);
    const int selected = SelectedCount();
    m_pActionRename->setEnabled(selected == 1);
    m_pActionEdit->setEnabled(selected == 1);
    m_pActionCopy->setEnabled(selected >= 1);
    m_pActionDelete->setEnabled(selected >= 1);
    const bool clipboard = MarkShapeContainer::ClipboardHasData();
    m_pActionPaste->setEnabled(clipboard);
    if (selected >= 1 || clipboard)
        ModalSeam::ExecMenu(*m_pMenu, QCursor::pos());
}

void TQListViewEx::mouseDoubleClickEvent(QMouseEvent*)
{
    const QVector<int> selected = SelectedItemsIndex();
    if (AuthorityManager::CanEditMarkTool() && selected.size() == 1)
        emit itemDoubleClicked(selected.first());
}

void TQListViewEx::mouseMoveEvent(QMouseEvent* event)
{
    m_ptMouse = QRulerView::RoundedPos(event);
    if (!(event->buttons() & Qt::LeftButton))
        EndDrag();
    // A drag starts only with the left button held, exactly one row selected, and more than 2
    // pixels of vertical movement: a press at y 100 and a move to 103 start it.
    if (AuthorityManager::CanEditMarkTool() && (event->buttons() & Qt::LeftButton)
        && SelectedCount() == 1 && std::abs(m_ptMouse.y() - m_ptPress.y()) > kDragStart)
        m_bDrag = true;
    if (m_bDrag)
        RepaintClient();
}

void TQListViewEx::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_bDrag || !AuthorityManager::CanEditMarkTool())
        return;
    m_bDrag = false;
    const QVector<int> selected = SelectedItemsIndex();
    if (selected.size() == 1) {
        // The drop boundary counts the scroll offset, so it indexes the full list.
        const int y = QRulerView::RoundedPos(event).y() + ScrolledPixels();
        MoveItem2(selected.first(), BoundaryAt(y));
    }
    RepaintClient();
}

// Keys do nothing here; Up and Down arrive through the owner view's KeyUpDownEvent.
void TQListViewEx::keyPressEvent(QKeyEvent*)
{
}

// After removing the row, a target outside 0..size-1 appends it. QRulerView::MoveIndex uses the
// same rule, so rows and records end up in the same order.
void TQListViewEx::MoveItem2(int from, int to)
{
    if (from < 0 || from >= m_vItems.size())
        return;
    const TQListViewItem item = m_vItems.takeAt(from);
    if (to >= 0 && to < m_vItems.size())
        m_vItems.insert(to, item);
    else
        m_vItems.append(item);
    if (m_pOwerView)
        m_pOwerView->MoveIndex(from, to);
}

// how is 1 for one step (up chooses the direction), -1 for to the top and -2 for to the bottom.
// The view reports old and new indexes, and empty ones mean it moved nothing. Rows are taken from
// the highest old index down so the lower indexes stay valid, then inserted in order at the
// clamped new indexes. Selecting {2, 3} and moving to the top gives {0, 1}.
void TQListViewEx::MoveSelectedObjStep(int how, bool up)
{
    if (!m_pOwerView)
        return;
    QVector<int> oldIndexes;
    QVector<int> newIndexes;
    m_pOwerView->MoveSelectedObjStep(how, up, oldIndexes, newIndexes);
    if (newIndexes.isEmpty() || oldIndexes.size() != newIndexes.size())
        return;
    QVector<TQListViewItem> moved;
    for (int index : oldIndexes)
        moved.append(m_vItems.value(index));
    for (int i = oldIndexes.size() - 1; i >= 0; --i) {
        if (oldIndexes[i] >= 0 && oldIndexes[i] < m_vItems.size())
            m_vItems.removeAt(oldIndexes[i]);
    }
    for (int i = 0; i < moved.size(); ++i)
        m_vItems.insert(std::min(std::max(newIndexes[i], 0), m_vItems.size()), moved[i]);
    for (TQListViewItem& item : m_vItems)
        item.m_bSelected = false;
    for (int index : newIndexes) {
        if (index >= 0 && index < m_vItems.size())
            m_vItems[index].m_bSelected = true;
    }
    RepaintClient();
}

void TQListViewEx::MoveObjUp()
{
    MoveSelectedObjStep(1, true);
}

void TQListViewEx::MoveObj2First()
{
    MoveSelectedObjStep(-1, true);
}

void TQListViewEx::MoveObjDown()
{
    MoveSelectedObjStep(1, false);
}

void TQListViewEx::MoveObj2Last()
{
    MoveSelectedObjStep(-2, true);
}

// Up and Down reorder only while no run marks or waits paused.
void TQListViewEx::OnKeyUpDownEvent(bool Up)
{
    const IMarkCardBase* card = MarkCardInstance::Instance();
    // A null card does not block the move.
    if (card && card->GetMarkStatus() != MarkStatus_Stop)
        return;
    if (Up)
        MoveObjUp();
    else
        MoveObjDown();
}

// The delete, copy and paste entries only forward to the owner view.
void TQListViewEx::DeletSelectObj()
{
    if (m_pOwerView)
        m_pOwerView->DeletSelectObj();
}

void TQListViewEx::CopySelectObj()
{
    if (m_pOwerView)
        m_pOwerView->CopySelectObj();
}

void TQListViewEx::PasteSelectObj()
{
    if (m_pOwerView)
        m_pOwerView->Paste();
}

void TQListViewEx::EditSelectObj()
{
    const QVector<int> selected = SelectedItemsIndex();
    if (selected.size() == 1)
        emit itemDoubleClicked(selected.first());
}

// The row takes the name RenameObj returns, only on success, and without passing it through
// LanguageManager.
void TQListViewEx::RenameSelectObj()
{
    const QVector<int> selected = SelectedItemsIndex();
    if (selected.size() != 1 || !m_pOwerView)
        return;
    QString name;
    if (!m_pOwerView->RenameObj(selected.first(), name))
        return;
    m_vItems[selected.first()].m_strName = name;
    RepaintClient();
}
