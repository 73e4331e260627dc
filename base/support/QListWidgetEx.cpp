/*
 * Shows a document's objects as rows and lets the operator reorder them by dragging within the
 * same list. A press records the row, and a move past the drag distance starts a drag carrying
 * this list's address and that row. The drag handlers accept only such data and draw a line where
 * the row would land. A drop moves the item, passes the same move to the canvas, reselects from
 * the document and renumbers.
 */
#include "QListWidgetEx.h"

#include "LanguageManager.h"
#include "MarkShapeContainer.h"
#include "MarkTool.h"
#include "QRulerView.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace {
const int kNameWidth = 18;
// Carries "<list address> <row>" as ASCII digits; DraggedRow parses it back.
const QString kRowMimeType = QStringLiteral("application/x-orbisk-object-row");

// Clears the flag for the lifetime of a change the list makes itself.
class ListChange
{
public:
    // The flag goes back to true on every way out of the scope, the early return for a null
    // document included.
    explicit ListChange(bool& flag) : m_flag(flag) { m_flag = false; }
    ~ListChange() { m_flag = true; }

private:
    bool& m_flag;
};
}

QListWidgetEx::QListWidgetEx(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    connect(this, &QListWidget::itemSelectionChanged, this, &QListWidgetEx::SelectObjChange);
}

// At least one blank always parts the name from the number, so that
// UpdateIndex finds the number also after a name of 18 characters or more.
QString QListWidgetEx::ItemText(const QString& name, int row)
{
    // For "Circle" in row 4 this gives the name padded to 17 characters, a blank and "4".
    return name.leftJustified(kNameWidth - 1, QLatin1Char(' ')) + QLatin1Char(' ') + QString::number(row);
}

void QListWidgetEx::AddItem(MarkTool* record)
{
    // A missing record or tool still gets a row, with no icon, so rows stay aligned with the
    // document's indexes.
    const IMarkToolBase* tool = record ? record->GetTool() : nullptr;
    const QString name = LanguageManager::GetLanText(tool ? tool->GetMarkToolName() : QString());
    auto* item = new QListWidgetItem(ItemText(name, count()));
    if (tool)
        item->setIcon(QIcon(QPixmap::fromImage(tool->GetMarkToolImg())));
    addItem(item);
}

void QListWidgetEx::UpdateListView(MarkShapeContainer* document)
{
    ListChange change(m_bSelectChange);
    clear();
    if (!document)
        return;
    for (int i = 0; i < document->Size(); ++i) {
        MarkTool* record = (*document)[i];
        AddItem(record);
        if (record && record->GetTool() && record->GetTool()->IsSelected())
            item(i)->setSelected(true);
    }
}

void QListWidgetEx::UpdateIndex()
{
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* entry = item(row);
        const QString text = entry->text();
        const int lastBlank = text.lastIndexOf(QLatin1Char(' '));
        // Everything up to the last blank is kept and the number after it replaced; a text without
        // a blank becomes the bare number.
        entry->setText((lastBlank < 0 ? QString() : text.left(lastBlank + 1)) + QString::number(row));
    }
}

QVector<int> QListWidgetEx::SelectedItemsIndex() const
{
    QVector<int> rows;
    for (const QListWidgetItem* entry : selectedItems())
        rows.append(row(entry));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void QListWidgetEx::SetSelect(QVector<int> indexes)
{
    ListChange change(m_bSelectChange);
    clearSelection();
    for (int index : indexes) {
        if (index >= 0 && index < count())
            item(index)->setSelected(true);
    }
}

void QListWidgetEx::SelectObjChange()
{
}

// The list's own address tells its drags from another list's.
QMimeData* QListWidgetEx::RowData(int row) const
{
    auto* data = new QMimeData;
    data->setData(kRowMimeType, QByteArray::number(reinterpret_cast<quintptr>(this)) + ' '
                                    + QByteArray::number(row));
    return data;
}

int QListWidgetEx::DraggedRow(const QDropEvent* event) const
{
    // Only moves count; a copy or link drag is refused.
    if (event->proposedAction() != Qt::MoveAction || !event->mimeData())
        return -1;
    const QList<QByteArray> parts = event->mimeData()->data(kRowMimeType).split(' ');
    // Data from another list, or from outside the program, carries another address or none.
    if (parts.size() != 2 || parts[0] != QByteArray::number(reinterpret_cast<quintptr>(this)))
        return -1;
    bool ok = false;
    const int row = parts[1].toInt(&ok);
    return ok && row >= 0 && row < count() ? row : -1;
}

int QListWidgetEx::RowAt(const QPoint& point) const
{
    const QListWidgetItem* under = itemAt(point);
    // A point below the last row gives count(), which MoveItem2 reads as last.
    return under ? row(under) : count();
}

void QListWidgetEx::mousePressEvent(QMouseEvent* event)
{
    const QListWidgetItem* pressed = itemAt(event->pos());
    m_nPressRow = pressed ? row(pressed) : -1;
    m_ptPress = event->pos();
    QListWidget::mousePressEvent(event);
}

void QListWidgetEx::mouseMoveEvent(QMouseEvent* event)
{
    // Without the left button, a pressed row and the drag distance, the base class handles the
    // move, for example to extend a selection.
    const bool far = (event->pos() - m_ptPress).manhattanLength() > QApplication::startDragDistance();
    if (!(event->buttons() & Qt::LeftButton) || m_nPressRow < 0 || !far) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(RowData(m_nPressRow));
    // Cleared so one press starts at most one drag.
    m_nPressRow = -1;
    drag->exec(Qt::MoveAction);
    StopDropLine();
}

void QListWidgetEx::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering runs the same test, so foreign data is refused from the start.
    dragMoveEvent(event);
}

void QListWidgetEx::dragMoveEvent(QDragMoveEvent* event)
{
    if (DraggedRow(event) < 0) {
        event->ignore();
        StopDropLine();
        return;
    }
    event->acceptProposedAction();
    m_nDropRow = RowAt(event->pos());
    viewport()->update();
}

void QListWidgetEx::dragLeaveEvent(QDragLeaveEvent* event)
{
    StopDropLine();
    event->accept();
}

void QListWidgetEx::dropEvent(QDropEvent* event)
{
    StopDropLine();
    const int from = DraggedRow(event);
    if (from < 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // In rows A B C D E, dragging B onto D gives from 1 and to 3: taking B leaves A C D E, and
    // inserting at 3 gives A C D B E.
    MoveItem2(from, RowAt(event->pos()));
}

void QListWidgetEx::MoveItem2(int from, int to)
{
    if (from < 0 || from >= count())
        return;
    QListWidgetItem* moved = takeItem(from);
    if (to >= 0 && to < count())
        insertItem(to, moved);
    else
        addItem(moved);
    // Without a canvas only the list changes; with one, the list selection is taken again from the
    // document's selected indexes, under SetSelect's guard.
    if (m_pOwerView) {
        m_pOwerView->MoveIndex(from, to);
        SetSelect(m_pOwerView->GetMarkTools()->GetSelectedIndex());
    }
    UpdateIndex();
}

void QListWidgetEx::StopDropLine()
{
    if (m_nDropRow < 0)
        return;
    m_nDropRow = -1;
    viewport()->update();
}

// The line where a dragged row would go in.
void QListWidgetEx::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    if (m_nDropRow < 0)
        return;
    int y = 0;
    // The line sits on the target row's top edge, below the last row past the end, or at the top
    // of an empty list.
    if (m_nDropRow < count())
        y = visualItemRect(item(m_nDropRow)).top();
    else if (count() > 0)
        y = visualItemRect(item(count() - 1)).bottom() + 1;
    QPainter painter(viewport());
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(0, y, viewport()->width(), y);
}
