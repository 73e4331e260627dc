#include "QListWidgetEx.h"

#include "LanguageManager.h"
#include "MarkShapeContainer.h"
#include "MarkTool.h"

#include <QPixmap>
#include <algorithm>

namespace {
const int kNameWidth = 18;

// Clears the flag for the lifetime of a change the list makes itself.
class ListChange
{
public:
    explicit ListChange(bool& flag) : m_flag(flag) { m_flag = false; }
    ~ListChange() { m_flag = true; }

private:
    bool& m_flag;
};
}

QListWidgetEx::QListWidgetEx(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(this, &QListWidget::itemSelectionChanged, this, &QListWidgetEx::SelectObjChange);
}

// At least one blank always parts the name from the number, so that
// UpdateIndex finds the number also after a name of 18 characters or more.
QString QListWidgetEx::ItemText(const QString& name, int row)
{
    return name.leftJustified(kNameWidth - 1, QLatin1Char(' ')) + QLatin1Char(' ') + QString::number(row);
}

void QListWidgetEx::AddItem(MarkTool* record)
{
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
