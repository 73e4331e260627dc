#pragma once

#include <QFrame>
#include <QListWidget>
#include <QString>

class QKeyEvent;

namespace Ui {
class FileListView;
class MFileButton;
}

// The list inside the open-file list: the Up and Down keys ask for the
// current row to move (for an operator who may edit objects) and do nothing
// else, so the keys never move the current row and there is no search by
// typing.
class FileListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit FileListWidget(QWidget* parent = nullptr);

    void ChangeIndex(int nIndex, int nIndex1);

signals:
    void ChangeFileIndex(int nIndex, int nIndex1);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The open-file list: one row per open document, in the order of the main
// window's views. It reports activation, close requests and moves by signal
// and changes nothing else; the main window keeps the documents. All signals
// are direct: the window has acted when the emitting call returns.
class FileListView : public QFrame
{
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);
    ~FileListView() override;

    // Appends a row and makes it the only selected and the current row.
    void AddFile(QString name);
    void AddItem(QString name);
    // Puts a row back at its place without making it current.
    void InsertFile(int row, QString name);
    // An index outside the rows deselects all and keeps the current row.
    void SetActive(int index);
    // Removes the first row showing the name and reports it with the flag.
    void RemoveItem(QString name, bool save);
    // While ClosedFile is reported: the removed row was the current one.
    bool RemovedRowWasCurrent() const { return m_bRemovedCurrent; }
    // A row's close button: with ask set the operator chooses to save, not
    // to save, or to keep the document open.
    void CloseFile(QString name, bool ask);
    void ChangeFileName(QString oldName, QString newName);

    FileListWidget* ListWidget() const { return m_pListWidget; }
    // The names of the rows, top to bottom.
    QStringList FileNames() const;

signals:
    void ActivDocChanged(int currentIndex);
    void ClosedFile(int nIndex, bool bSave);
    void ChangeFileIndex(int nIndex, int nIndex1);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void OnChangeFileIndex(int nIndex, int nIndex1);
    void on_listWidget_currentRowChanged(int currentRow);

private:
    QListWidgetItem* NewRow(const QString& name, int row);
    QString RowName(int row) const;
    int FindRow(const QString& name) const;

    FileListWidget* m_pListWidget = nullptr;
    Ui::FileListView* ui;
    bool m_bReport = true;
    bool m_bRemovedCurrent = false;
};

// A row of the open-file list: the document name and its close button.
class MFileButton : public QWidget
{
    Q_OBJECT
public:
    // The owner must be the open-file list the row belongs to.
    explicit MFileButton(QWidget* owner);
    ~MFileButton() override;

    void SetFileName(QString name);
    QString GetFileName() const { return m_strFileName; }

private slots:
    void on_pushButton_clicked();

private:
    Ui::MFileButton* ui;
    FileListView* m_pOwner;
    QString m_strFileName;
};
