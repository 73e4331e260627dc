#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QVector>
#include <QWidget>

class MarkShapeContainer;
class MarkTool;
class QAction;
class QMenu;
class QRulerView;
class Ui_TQListViewEx;

// One row of the object list.
struct TQListViewItem
{
    QImage m_img;
    QString m_strName;
    bool m_bSelected = false;
};

// The objects of a canvas's document as a list beside it, one row per object
// in marking order: icon, name and index. The canvas owns it, rebuilds its
// rows after every change and pushes its selection into it; the list selects
// by clicks, reorders by dragging one row, by its menu and by the Up and Down
// keys, and reaches delete, rename, edit, copy and paste through the canvas.
// GUI thread only.
class TQListViewEx : public QWidget
{
    Q_OBJECT
public:
    static const int RowHeight = 26;
    static const int TopMargin = 3;

    explicit TQListViewEx(QWidget* parent = nullptr);
    ~TQListViewEx() override;

    void SetOwerView(QRulerView* view);
    // A row for a record added at the end, not selected.
    void AddItem(MarkTool* record);
    void UpdateListView(MarkShapeContainer* document);
    // Selects exactly the rows of the indexes; indexes out of range are ignored.
    void SetSelect(QVector<int> indexes);
    QVector<int> SelectedItemsIndex() const;
    // False while the canvas rebuilds the rows or pushes its selection.
    bool IsSelectChange() const { return m_bOperatorSelect; }
    // The row that was the only selected one before a Ctrl-click added another.
    int GetFirstSelectIndex() const { return m_nFirstSelect; }
    void RepaintClient();
    void SetSelected(int index);
    void AddSelected(int index);
    const QVector<TQListViewItem>& GetItems() const { return m_vItems; }
    // Moves row from to to (appended when to is past the end) and the
    // document's object with it.
    void MoveItem2(int from, int to);

signals:
    void itemSelectionChanged();
    void itemDoubleClicked(int index);
    void reapintEvent();

public slots:
    void ScrollValueChanged(int value);
    void DeletSelectObj();
    void RenameSelectObj();
    void EditSelectObj();
    void CopySelectObj();
    void PasteSelectObj();
    void OnRepaint();
    void MoveObjUp();
    void MoveObj2First();
    void MoveObjDown();
    void MoveObj2Last();
    void OnKeyUpDownEvent(bool Up);

protected:
    // The owner's document is held while the list handles an event: its
    // menu and its double-click open dialogs on it.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void leftMousePressEvent(QMouseEvent* event);
    void rightMousePressEvent(QMouseEvent* event);
    void EndDrag();
    void ChangeScrollBarStatus();
    bool ScrollBarShown() const;
    // Whole rows scrolled, in pixels.
    int ScrolledPixels() const;
    // The row boundary nearest to a y position, counting the dragged row.
    int BoundaryAt(int y) const;
    int SelectedCount() const;
    void MoveSelectedObjStep(int how, bool up);

    Ui_TQListViewEx* ui;
    QRulerView* m_pOwerView = nullptr;
    QVector<TQListViewItem> m_vItems;
    bool m_bScrollToEnd = false;
    bool m_bOperatorSelect = true;
    int m_nFirstSelect = 0;
    bool m_bDrag = false;
    QPoint m_ptMouse;
    QPoint m_ptPress;
    bool m_bPainting = false;
    QMenu* m_pMenu = nullptr;
    QAction* m_pActionUp = nullptr;
    QAction* m_pActionFirst = nullptr;
    QAction* m_pActionDown = nullptr;
    QAction* m_pActionLast = nullptr;
    QAction* m_pActionDelete = nullptr;
    QAction* m_pActionRename = nullptr;
    QAction* m_pActionEdit = nullptr;
    QAction* m_pActionCopy = nullptr;
    QAction* m_pActionPaste = nullptr;
};
