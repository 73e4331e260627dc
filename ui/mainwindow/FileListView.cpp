/*
 * Builds the open-file list from a FileListWidget and one MFileButton per row set as the item's
 * widget. A row's name lives only in its button, so lookups read it back from there. A key move is
 * done here by taking the row out and re-creating it, then reported; a removal moves the current
 * row first, then reports ClosedFile. Each current-row change is reported as ActivDocChanged and
 * then may clear the active view's power-curve flags, depending on the machine settings.
 */
#include "FileListView.h"
#include "ui_FileListView.h"
#include "ui_MFileButton.h"

#include "AuthorityManager.h"
#include "LayerData.h"
#include "LayerParamEx.h"
#include "MainWindow.h"
#include "QRulerView.h"
#include "SystemParam.h"
#include "LanguageManager.h"
#include "UserMessage.h"

#include <QKeyEvent>

namespace {
const QSize kRowSizeHint(10, 24);
const char* const kListStyle =
    "QListWidget{border:1px solid gray; color:black; }"
    "QListWidget::item:selected{background:lightgreen; color:red; }"
    "QListWidget::item:selected:!active{border-width:0px; background:lightgreen; }";

// Custom and central-control machines without the waveform feature never
// mark with the layers' power curves, whatever a document brought along.
void SwitchOffPowerCurves()
{
    const SystemParam* settings = SystemParam::Instance();
    // Nothing changes without settings, in work modes 0 and 1, or with the waveform feature on;
    // without a window or an active view it stops as well.
    if (!settings || settings->GetWorkMode() <= 1 || settings->EnableWaveForm() != 0)
        return;
    MainWindow* window = MainWindow::Instance();
    QRulerView* view = window ? window->GetActiveView() : nullptr;
    if (!view)
        return;
    LayerData* layers = view->GetLayerParams()->GetLayerData();
    // Clears both flags on all LayerCount layers of the active view, not only the one being shown.
    for (int n = 0; n < LayerParamEx::LayerCount; ++n) {
        layers[n].IsEditPower_ListPoint = 0;
        layers[n].IsEditPower_ListLine = 0;
    }
}
}

FileListWidget::FileListWidget(QWidget* parent) : QListWidget(parent) {}

void FileListWidget::ChangeIndex(int nIndex, int nIndex1)
{
    emit ChangeFileIndex(nIndex, nIndex1);
}

void FileListWidget::keyPressEvent(QKeyEvent* event)
{
    // Without the right, every key is swallowed, navigation included. With it, only Up and Down
    // act, and only when a neighbouring row exists.
    if (!AuthorityManager::CanEditMarkTool())
        return;
    const int row = currentRow();
    // row > 0 rules out both the top row and the absence of a current row (−1).
    if (event->key() == Qt::Key_Up && row > 0 && row < count())
        ChangeIndex(row, row - 1);
    else if (event->key() == Qt::Key_Down && row >= 0 && row < count() - 1)
        ChangeIndex(row, row + 1);
}

FileListView::FileListView(QWidget* parent) : QFrame(parent), ui(new Ui::FileListView)
{
    // Made before the form so that the form's connection by name ties the
    // list's current-row report to its slot, once.
    m_pListWidget = new FileListWidget(this);
    m_pListWidget->setObjectName(QStringLiteral("listWidget"));
    ui->setupUi(this);
    ui->verticalLayout->addWidget(m_pListWidget);
    m_pListWidget->setStyleSheet(QString::fromLatin1(kListStyle));
    connect(m_pListWidget, &FileListWidget::ChangeFileIndex, this, &FileListView::OnChangeFileIndex);
}

FileListView::~FileListView()
{
    delete ui;
}

QListWidgetItem* FileListView::NewRow(const QString& name, int row)
{
    // The size hint fixes the row height at 24. The button keeps the list view as its owner from
    // its constructor, whatever parent the list gives it afterwards.
    auto* item = new QListWidgetItem();
    item->setSizeHint(kRowSizeHint);
    m_pListWidget->insertItem(row, item);
    auto* button = new MFileButton(this);
    button->SetFileName(name);
    m_pListWidget->setItemWidget(item, button);
    return item;
}

void FileListView::AddItem(QString name)
{
    NewRow(name, m_pListWidget->count());
}

void FileListView::InsertFile(int row, QString name)
{
    // Out-of-range rows are clamped: −5 inserts at the top, 99 at the end.
    NewRow(name, qBound(0, row, m_pListWidget->count()));
}

void FileListView::AddFile(QString name)
{
    AddItem(name);
    // Clearing first leaves the new row as the only selected one. Making it current reports
    // ActivDocChanged for it.
    m_pListWidget->clearSelection();
    m_pListWidget->setCurrentRow(m_pListWidget->count() - 1);
}

void FileListView::SetActive(int index)
{
    for (int row = 0; row < m_pListWidget->count(); ++row) {
        QListWidgetItem* item = m_pListWidget->item(row);
        if (row == index) {
            // Setting an already current item emits no row change, so reactivating the shown
            // document is not reported again.
            m_pListWidget->setCurrentItem(item);
            item->setSelected(true);
        } else {
            item->setSelected(false);
        }
    }
}

QString FileListView::RowName(int row) const
{
    auto* button = qobject_cast<MFileButton*>(m_pListWidget->itemWidget(m_pListWidget->item(row)));
    // A row whose widget is not an MFileButton yields an empty name.
    return button ? button->GetFileName() : QString();
}

int FileListView::FindRow(const QString& name) const
{
    // With duplicate names, the topmost row matches.
    for (int row = 0; row < m_pListWidget->count(); ++row)
        if (RowName(row) == name)
            return row;
    return -1;
}

QStringList FileListView::FileNames() const
{
    QStringList names;
    for (int row = 0; row < m_pListWidget->count(); ++row)
        names << RowName(row);
    return names;
}

void FileListView::RemoveItem(QString name, bool save)
{
    const int row = FindRow(name);
    if (row < 0)
        return;
    // The current row moves before the removal, to the row above, else the
    // one below, else none, and is reported numbered as before it: the
    // window still holds the closing document's view then. (The list
    // itself would prefer the row below.)
    m_bRemovedCurrent = row == m_pListWidget->currentRow();
    if (m_bRemovedCurrent) {
        // Removing current row 0 of three makes row 1 current; removing the only row leaves none
        // (−1).
        const int next = row > 0 ? row - 1 : (row + 1 < m_pListWidget->count() ? row + 1 : -1);
        m_pListWidget->setCurrentRow(next);
    }
    // The window reads RemovedRowWasCurrent during the emit, so the flag is reset only after it.
    delete m_pListWidget->takeItem(row);
    emit ClosedFile(row, save);
    m_bRemovedCurrent = false;
}

void FileListView::CloseFile(QString name, bool ask)
{
    if (!ask) {
        RemoveItem(name, true);
        return;
    }
    const int answer = ShowUserMessage(MainWindow::Instance(), QMessageBox::Question, "删除文档",
                                       LanguageManager::GetLanText("是否保存当前文档"),
                                       QMessageBox::No | QMessageBox::Yes | QMessageBox::Cancel);
    // Any other answer, Cancel included, leaves the row and the document in place and emits
    // nothing.
    if (answer == QMessageBox::Yes)
        RemoveItem(name, true);
    else if (answer == QMessageBox::No)
        RemoveItem(name, false);
}

void FileListView::ChangeFileName(QString oldName, QString newName)
{
    const int row = FindRow(oldName);
    if (row < 0)
        return;
    if (auto* button = qobject_cast<MFileButton*>(m_pListWidget->itemWidget(m_pListWidget->item(row))))
        button->SetFileName(newName);
}

void FileListView::keyPressEvent(QKeyEvent* event)
{
    // Keys that reach the frame itself are dropped.
    Q_UNUSED(event);
}

void FileListView::OnChangeFileIndex(int nIndex, int nIndex1)
{
    // Reporting is off while the row is re-created, so the removal and setCurrentItem do not
    // report passing rows as activations before the window has moved its views.
    m_bReport = false;
    const QString name = RowName(nIndex);
    delete m_pListWidget->takeItem(nIndex);
    // Down on row 1 takes it out and inserts it at row 2, after the former row 2, which slid up to
    // 1.
    QListWidgetItem* item = NewRow(name, nIndex1);
    m_pListWidget->setCurrentItem(item);
    emit ChangeFileIndex(nIndex, nIndex1);
    m_bReport = true;
}

void FileListView::on_listWidget_currentRowChanged(int currentRow)
{
    if (!m_bReport)
        return;
    // When the list becomes empty, −1 is passed on as it is.
    emit ActivDocChanged(currentRow);
    SwitchOffPowerCurves();
}

MFileButton::MFileButton(QWidget* owner)
    : QWidget(owner), ui(new Ui::MFileButton), m_pOwner(qobject_cast<FileListView*>(owner))
{
    ui->setupUi(this);
}

MFileButton::~MFileButton()
{
    delete ui;
}

void MFileButton::SetFileName(QString name)
{
    m_strFileName = name;
    // The leading space only pads the label; GetFileName returns the name without it.
    ui->label->setText(QLatin1Char(' ') + name);
}

void MFileButton::on_pushButton_clicked()
{
    // A button made with an owner that is not a FileListView keeps a null owner, so its close
    // button does nothing.
    if (m_pOwner)
        m_pOwner->CloseFile(m_strFileName, true);
}
