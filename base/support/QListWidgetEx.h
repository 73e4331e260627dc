#pragma once

#include <QListWidget>
#include <QVector>

class MarkShapeContainer;
class MarkTool;
class QRulerView;

// A plain list of a document's objects, one row per object in marking order:
// the tool's icon, its translated name and the row number.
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

private slots:
    void SelectObjChange();

private:
    static QString ItemText(const QString& name, int row);

    QRulerView* m_pOwerView = nullptr;
    bool m_bSelectChange = true;
};
