#pragma once

#include <QListWidget>
#include <QPoint>
#include <QVector>

class MarkShapeContainer;
class MarkTool;
class QMimeData;
class QRulerView;

// A plain list of a document's objects, one row per object in marking order:
// the tool's icon, its translated name and the row number. A row dragged
// onto another moves there, and the canvas moves the object with it.
class QListWidgetEx : public QListWidget
{
    Q_OBJECT
public:
    explicit QListWidgetEx(QWidget* parent = nullptr);

    // The canvas whose document the list shows.
    void SetOwerView(QRulerView* view) { m_pOwerView = view; }
    QRulerView* GetOwerView() const { return m_pOwerView; }

    // One row per object, selected as the object is.
    void UpdateListView(MarkShapeContainer* document);
    void AddItem(MarkTool* record);
    // Renumbers the rows after a move.
    void UpdateIndex();
    QVector<int> SelectedItemsIndex() const;
    // Selects exactly these rows; rows outside the list are skipped.
    void SetSelect(QVector<int> indexes);
    // False while the list itself changes the selection (refill, reselect),
    // so a listener can tell the operator's changes apart.
    bool IsSelectChange() const { return m_bSelectChange; }

    // What a drag of a row of this list carries.
    QMimeData* RowData(int row) const;
    // Takes the row out and puts it in at to, or last when to is not a row
    // of the rest; the canvas moves its object the same way.
    void MoveItem2(int from, int to);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void SelectObjChange();

private:
    static QString ItemText(const QString& name, int row);
    // The dragged row, -1 when the drop is none of this list's moves.
    int DraggedRow(const QDropEvent* event) const;
    // The row a drop at the point goes in at; the row count past the last.
    int RowAt(const QPoint& point) const;
    void StopDropLine();

    QRulerView* m_pOwerView = nullptr;
    bool m_bSelectChange = true;
    int m_nPressRow = -1;
    QPoint m_ptPress;
    int m_nDropRow = -1;
};
