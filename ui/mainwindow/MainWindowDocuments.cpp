// The main window's open documents: one canvas view per document, the
// current one, the commands that create, open, save and close them, the
// open-document list "RecentFile.of", host-sent documents and the manual
// tab's switch "ShowDoc.ini".

#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AuthorityManager.h"
#include "FileHelpers.h"
#include "FileListView.h"
#include "FileManager.h"
#include "LanguageManager.h"
#include "LeftPanel.h"
#include "MachineBox.h"
#include "MarkToolProperty.h"
#include "MarkLayerParamForm.h"
#include "MarkLog.h"
#include "ModalSeam.h"
#include "ProgramDir.h"
#include "QRulerView.h"
#include "RunWindows.h"
#include "StatuseView.h"
#include "SystemActions.h"
#include "SystemParam.h"
#include "TQListViewEx.h"
#include "UserMessage.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {
// The list file's name is appended straight to the path FileManager::GetFilePath returns, so that
// path has to end in a separator for the file to land inside its folder.
QString RecentFilePath()
{
    return FileManager::GetFilePath() + QStringLiteral("RecentFile.of");
}

// The manual-tab switch is kept under the program directory's ini folder, apart from the document
// folder RecentFile.of uses.
QString ShowDocPath()
{
    return ProgramDir::filePath(QStringLiteral("/ini/ShowDoc.ini"));
}

}

// Must run before any document is created or opened, since AttachView, SetCurDoc and OpenFile all
// use m_pFileListView; the three connections carry the list's activation, close and reorder
// requests back into this window.
void MainWindow::BuildFileList()
{
    m_pFileListView = new FileListView(m_pLeftPanel->FileList());
    m_pLeftPanel->AddFileWidged(m_pFileListView);
    connect(m_pFileListView, &FileListView::ActivDocChanged, this, &MainWindow::on_ActivDocChanged);
    connect(m_pFileListView, &FileListView::ClosedFile, this, &MainWindow::on_CloseFile);
    connect(m_pFileListView, &FileListView::ChangeFileIndex, this, &MainWindow::OnChangeFileIndex);
}

// If no document is current yet, SetUIChangeDoc returns at once, so the first call leaves the
// forms and actions as they were built.
void MainWindow::InitDocuments()
{
    SetUIChangeDoc(nullptr);
    // The manual tab, with its viewer, follows the switch.
    ui->tabWidgetMian->setTabVisible(ui->tabWidgetMian->count() - 1, IsShowDoc());
    // IsShowDoc on the line above has just read the file into m_bShowDoc, so the check mark and
    // the tab agree; swapping the two lines would check the action from the old value.
    ui->actionShowDoc->setChecked(m_bShowDoc);
}

// A view counts only while its name is also in m_vecOpenFiles, so a view whose name onSubWndClosed
// removed is not returned; with two views of one name the first in m_vecDocs wins.
QRulerView* MainWindow::GetDoc(const QString& name) const
{
    if (!m_vecOpenFiles.contains(name))
        return nullptr;
    for (QRulerView* view : m_vecDocs)
        if (view->GetFileName() == name)
            return view;
    return nullptr;
}

bool MainWindow::IsFileOpened(const QString& name) const
{
    return m_vecOpenFiles.contains(name);
}

// The index is a position in m_vecDocs, which OnChangeFileIndex keeps in step with the list's row
// order; out-of-range indexes return false and leave everything unchanged.
bool MainWindow::SetCurDoc(int index)
{
    if (index < 0 || index >= m_vecDocs.size())
        return false;
    m_pFileListView->SetActive(index);
    m_pLayerParamForm->ResetLayerData();
    return true;
}

// Returns true for any listed name, even when no view carries it, so true does not mean the
// document became current.
bool MainWindow::SetCurDoc(const QString& name)
{
    if (!m_vecOpenFiles.contains(name))
        return false;
    if (QRulerView* view = GetDoc(name)) {
        m_pFileListView->SetActive(m_vecDocs.indexOf(view));
        m_pLayerParamForm->ResetLayerData();
    }
    return true;
}

// The new view sits in the file tab's layout but is not in m_vecDocs, m_vecOpenFiles or the list;
// every caller ends with AttachView or DiscardView on it.
QRulerView* MainWindow::NewView(const QString& name)
{
    auto* view = new QRulerView(ui->tabFile);
    ui->verticalLayout_2->addWidget(view);
    view->SetFileName(name);
    return view;
}

void MainWindow::DiscardView(QRulerView* view)
{
    // A view that never joined the window leaves no name and no list row.
    disconnect(view, nullptr, this, nullptr);
    ui->verticalLayout_2->removeWidget(view);
    delete view;
}

// Each view brings its own object list; it is moved into the left panel hidden, and only
// SetUIChangeDoc shows the current document's one.
void MainWindow::AttachView(QRulerView* view)
{
    TQListViewEx* objects = view->GetShowObjList();
    objects->setParent(m_pLeftPanel->ObjList());
    objects->hide();
    m_pLeftPanel->AddListWidget(objects);
    // The view joins m_vecDocs before its name reaches the list view, so a list reacting to the
    // new row already finds the view.
    m_vecDocs.append(view);
    connect(view, &QRulerView::RedoUnDo, this, &MainWindow::enableRedoUndo);
    connect(view, &QRulerView::SubWndClosed, this, &MainWindow::onSubWndClosed);
    AppendOpendFile(view->GetFileName());
    view->show();
}

// Adds the name to both lists and rewrites RecentFile.of, which ResetRecentFile skips while
// m_bWriteRecent is false.
void MainWindow::AppendOpendFile(QString name)
{
    m_vecOpenFiles.append(name);
    m_pFileListView->AddFile(name);
    ResetRecentFile();
}

// An empty list means success; otherwise the failed names are joined with commas, e.g. {"a","b"}
// ends the warning with ":a,b".
void MainWindow::ShowSaveResult(const QStringList& failed)
{
    if (failed.isEmpty()) {
        ShowUserMessage(this, QMessageBox::Information, "保存", LanguageManager::GetLanText("保存成功"));
        return;
    }
    ShowUserMessage(this, QMessageBox::Warning, "保存",
                    LanguageManager::GetLanText("保存失败") + QLatin1Char(':') + failed.join(QLatin1Char(',')));
}

// Always returns true after the warning, so callers can use it directly as a refusal result.
bool MainWindow::RefuseOpenName(const QString& name)
{
    ShowUserMessage(this, QMessageBox::Warning, "错误", LanguageManager::GetLanText("文档已打开:") + name);
    return true;
}

// Reports through the status line and the log only, with no message box, so batch paths such as
// ReadRecentFile and SyncFileData are not held up by dialogs.
void MainWindow::ReportUnreadable(const QString& name)
{
    const QString text = LanguageManager::GetLanText("文档无法读取:") + name;
    m_pStatusView->ShowText(text, DebugInfoStatus);
    MarkLog::Instance()->ShowNote_Error(text);
}

// The new document is written once before it joins the window, so every listed name has a file
// behind it; if that first save fails the view is dropped and nothing is listed.
void MainWindow::on_actDoc_New_triggered()
{
    if (!AuthorityManager::CanNewFile())
        return;
    FileManager dialog(this, FileManagerNew, MarkFileDocument);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.GetFileName();
    if (IsFileOpened(name)) {
        RefuseOpenName(name);
        return;
    }
    QRulerView* view = NewView(name);
    if (!view->SaveDoc()) {
        DiscardView(view);
        ShowSaveResult({name});
        return;
    }
    AttachView(view);
}

void MainWindow::on_actionNew_triggered()
{
    on_actDoc_New_triggered();
}

// Opening is gated by the open right before any dialog is shown; a cancelled dialog opens nothing.
void MainWindow::onOpenFile()
{
    if (!AuthorityManager::CanOpenFile())
        return;
    FileManager dialog(this, FileManagerOpen, MarkFileDocument);
    if (ModalSeam::ExecDialog(dialog) == QDialog::Accepted)
        OpenFile(dialog.GetFileName());
}

void MainWindow::on_actionOpen_triggered()
{
    onOpenFile();
}

// An already-open name only activates its row; a name listed in m_vecOpenFiles without a view
// matches no row and returns with nothing done.
void MainWindow::OpenFile(QString name)
{
    if (IsFileOpened(name)) {
        for (int i = 0; i < m_vecDocs.size(); ++i) {
            if (m_vecDocs[i]->GetFileName() == name) {
                m_pFileListView->SetActive(i);
                return;
            }
        }
        return;
    }
    QRulerView* view = NewView(name);
    switch (view->ReadDocChecked()) {
    case QRulerView::DocLoaded:
        AttachView(view);
        return;
    // A missing file is dropped without a message.
    case QRulerView::DocMissing:
        DiscardView(view);
        return;
    case QRulerView::DocUnreadable:
        // No view, so no later save writes an empty document over the file.
        DiscardView(view);
        ShowUserMessage(this, QMessageBox::Warning, "错误", LanguageManager::GetLanText("文档无法读取:") + name);
        return;
    }
}

void MainWindow::onSaveFile()
{
    // Needs both the save right and a current document; the result box names the file if SaveDoc
    // fails.
    if (!AuthorityManager::CanSaveFile() || !m_pCurDoc)
        return;
    ShowSaveResult(m_pCurDoc->SaveDoc() ? QStringList() : QStringList{m_pCurDoc->GetFileName()});
}

void MainWindow::on_actionSave_triggered()
{
    onSaveFile();
}

// Every document is tried even after one fails, and a single box reports all failed names
// together.
void MainWindow::onSaveAllFile()
{
    if (!AuthorityManager::CanSaveFile())
        return;
    QStringList failed;
    for (QRulerView* view : m_vecDocs)
        if (!view->SaveDoc())
            failed << view->GetFileName();
    ShowSaveResult(failed);
}

void MainWindow::SaveAs()
{
    if (!AuthorityManager::CanSaveFile() || !m_pCurDoc)
        return;
    FileManager dialog(this, FileManagerSaveAs, MarkFileDocument);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return;
    QRulerView* view = m_pCurDoc;
    const QString oldName = view->GetFileName();
    const QString newName = dialog.GetFileName();
    // Saving under the document's own name is allowed and just overwrites its file; only a name
    // held by another open document is refused.
    if (newName != oldName && IsFileOpened(newName)) {
        RefuseOpenName(newName);
        return;
    }
    // Only a written file renames the document.
    view->SetFileName(newName);
    // On failure the old name is restored, so the view, the lists and RecentFile.of still point to
    // the old file.
    if (!view->SaveDoc()) {
        view->SetFileName(oldName);
        ShowSaveResult({newName});
        return;
    }
    // The old name may already be gone from m_vecOpenFiles, giving -1, in which case only the list
    // row is renamed.
    const int entry = m_vecOpenFiles.indexOf(oldName);
    if (entry >= 0)
        m_vecOpenFiles[entry] = newName;
    m_pFileListView->ChangeFileName(oldName, newName);
    ResetRecentFile();
    ShowSaveResult({});
}

void MainWindow::on_actionSaveAs_triggered()
{
    SaveAs();
}

void MainWindow::on_actionFileManager_triggered()
{
    if (!AuthorityManager::CanDeleteFile())
        return;
    FileManager dialog(this, FileManagerManage, MarkFileDocument);
    ModalSeam::ExecDialog(dialog);
}

// Names not in m_vecOpenFiles are ignored; the views themselves are deleted in on_CloseFile, not
// here.
void MainWindow::CloseFile(QString name)
{
    if (IsFileOpened(name))
        m_pFileListView->RemoveItem(name, false);
}

void MainWindow::CloseAllFile()
{
    // The list is copied because closing can change m_vecOpenFiles while the loop runs.
    const QVector<QString> names = m_vecOpenFiles;
    for (int i = names.size() - 1; i >= 0; --i)
        CloseFile(names[i]);
}

// Out-of-range indexes are ignored. In this file only onSubWndClosed takes a name out of
// m_vecOpenFiles; this method removes just the view.
void MainWindow::on_CloseFile(int index, bool save)
{
    if (index < 0 || index >= m_vecDocs.size())
        return;
    QRulerView* view = m_vecDocs[index];
    if (save && !view->SaveDoc()) {
        // The document stays open as it was: its row back in place and,
        // when it was current, current again.
        const bool wasCurrent = m_pFileListView->RemovedRowWasCurrent();
        m_pFileListView->InsertFile(index, view->GetFileName());
        if (wasCurrent)
            m_pFileListView->SetActive(index);
        ShowSaveResult({view->GetFileName()});
        return;
    }
    // The current document is cleared first, so SetUIChangeDoc disconnects and hides through a
    // view that still exists.
    if (m_pCurDoc == view)
        SetUIChangeDoc(nullptr);
    delete view;
    m_vecDocs.removeAt(index);
    ResetRecentFile();
}

// Unknown names are ignored, so a repeated close signal does not rewrite the file again.
void MainWindow::onSubWndClosed(QString name)
{
    const int entry = m_vecOpenFiles.indexOf(name);
    if (entry < 0)
        return;
    m_vecOpenFiles.removeAt(entry);
    ResetRecentFile();
}

void MainWindow::ResetRecentFile()
{
    if (!m_bWriteRecent)
        return;
    // The file holds a count line and then one name per line, e.g. documents a and b give
    // "2\na\nb\n".
    QByteArray text = QByteArray::number(m_vecOpenFiles.size()) + '\n';
    for (const QString& name : m_vecOpenFiles)
        text += name.toUtf8() + '\n';
    if (!WholeFile::Write(RecentFilePath(), text))
        MarkLog::Instance()->ShowNote_Error(QStringLiteral("RecentFile.of: ") + LanguageManager::GetLanText("保存失败"));
    // The sync runs after every attempt, including a failed write.
    SystemActions::Instance().Sync();
}

void MainWindow::ReadRecentFile()
{
    QFile file(RecentFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The whole list first: every attach rewrites the file.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    // A missing, negative or non-numeric first line gives a count of 0, so nothing is opened.
    const int count = lines.isEmpty() ? 0 : qMax(0, lines.takeFirst().trimmed().toInt());
    // Only the lines present count, whatever the first line claims.
    const QStringList names = lines.mid(0, qMin(count, lines.size()));
    for (const QString& line : names) {
        const QString name = line.trimmed();
        // Names already open or rejected by IsPlainFileName are skipped.
        if (IsFileOpened(name) || !QRulerView::IsPlainFileName(name))
            continue;
        QRulerView* view = NewView(name);
        const QRulerView::DocReadResult result = view->ReadDocChecked();
        if (result == QRulerView::DocLoaded) {
            AttachView(view);
            continue;
        }
        DiscardView(view);
        if (result == QRulerView::DocUnreadable)
            ReportUnreadable(name);
    }
}

void MainWindow::ResetFiles()
{
    // Writing is off while every document closes and the list reopens them, so the partial states
    // in between never overwrite RecentFile.of.
    m_bWriteRecent = false;
    const QString current = m_pCurDoc ? m_pCurDoc->GetFileName() : QString();
    CloseAllFile();
    ReadRecentFile();
    RunWindows::ReadRecentJob();
    // The document that was current before is made current again by name, if it was reloaded.
    if (!current.isEmpty())
        if (QRulerView* view = GetDoc(current))
            m_pFileListView->SetActive(m_vecDocs.indexOf(view));
    m_bWriteRecent = true;
}

bool MainWindow::SyncFileData(QString content, QString name)
{
    // The view starts nameless; ReadDoc gets both the text and the name from the host.
    QRulerView* view = NewView(QString());
    if (!view->ReadDoc(content, name)) {
        DiscardView(view);
        // Text that is no document leaves a stored one of that name alone:
        // say which. A bad name is the host's fault and its reply says so.
        if (QRulerView::IsPlainFileName(name))
            ReportUnreadable(name);
        return false;
    }
    // The document is stored before it is attached, so a failed save leaves no listed document
    // without a file.
    if (!view->SaveDoc()) {
        // The host waits for the answer: no box, a status line and a note.
        const QString text = LanguageManager::GetLanText("保存失败") + QLatin1Char(':') + name;
        m_pStatusView->ShowText(text, DebugInfoStatus);
        MarkLog::Instance()->ShowNote_Error(text);
        DiscardView(view);
        return false;
    }
    AttachView(view);
    return true;
}

void MainWindow::on_ActivDocChanged(int index)
{
    // An index outside m_vecDocs, such as -1, clears the current document.
    if (index < 0 || index >= m_vecDocs.size()) {
        SetUIChangeDoc(nullptr);
        return;
    }
    QRulerView* view = m_vecDocs[index];
    // Every other view is hidden, so only the current one shows in the shared layout.
    for (QRulerView* other : m_vecDocs)
        if (other != view)
            other->hide();
    view->show();
    SetUIChangeDoc(view);
}

void MainWindow::OnChangeFileIndex(int from, int to)
{
    if (from < 0 || from >= m_vecDocs.size())
        return;
    QRulerView* view = m_vecDocs.takeAt(from);
    // The target is clamped against the shortened vector, e.g. three documents, moving 0 to 5:
    // after takeAt the size is 2, so the view goes to the end.
    m_vecDocs.insert(qBound(0, to, m_vecDocs.size()), view);
}

void MainWindow::SetUIChangeDoc(QRulerView* view)
{
    // Also at construction, without a document: the form's states stand
    // until the first document comes and goes.
    if (view == m_pCurDoc)
        return;
    // Only the three connections recorded for the old document are removed; those made in
    // AttachView stay for the view's lifetime.
    if (m_pCurDoc) {
        for (const QMetaObject::Connection& connection : m_vecCurDocConnections)
            disconnect(connection);
        m_pCurDoc->GetShowObjList()->hide();
    }
    m_vecCurDocConnections.clear();
    m_pCurDoc = view;
    if (view) {
        m_vecCurDocConnections << connect(view, &QRulerView::SelectChanged, this, &MainWindow::SelectObjChange)
                               << connect(view, &QRulerView::MouseMoveEvent, this, &MainWindow::onMouseMoveEvent)
                               << connect(view, &QRulerView::ChangeOperatorOnView, this,
                                          &MainWindow::OnChangeOperatorOnView);
    }
    m_pMarkToolProperty->SetRulerView(view);
    m_pMarkToolProperty->setEnabled(false);
    m_pLayerParamForm->setEnabled(false);
    ui->toolbar_AddMarkTool->setEnabled(false);
    // Every document action is disabled first; ApplyDocumentRights then re-enables only what the
    // user's rights and the view's state allow.
    const QList<QAction*> documentActions{
        ui->actionSaveAll,      ui->actionSaveFile,   ui->actionUnDo,         ui->actionReDo,
        ui->actionAlignLeft,    ui->actionAlignTop,   ui->actionAlignRight,   ui->actionAlignBottom,
        ui->actionAlignCenterH, ui->actionAlignCenterV, ui->actionsameWidth,  ui->actionsameSize,
        ui->actionsameHeight,   ui->actionmirrorTB,   ui->actionmirrorLR,     ui->actionarrayObj,
        ui->actionalienation,
    };
    for (QAction* action : documentActions)
        action->setEnabled(false);
    // Sort stays enabled and New and Open follow their rights, with or without a document.
    ui->actionSort->setEnabled(true);
    ui->action_NewFile->setEnabled(AuthorityManager::CanNewFile());
    ui->actionOpenFlie->setEnabled(AuthorityManager::CanOpenFile());
    if (view) {
        UnSelectAllTooll();
        view->GetShowObjList()->show();
        // The toolbar check follows the view's own operator, point adding or selection.
        if (view->GetOperatorOnView() == OperatorPoint)
            ui->actionAddPoint->setChecked(true);
        else
            ui->Select->setChecked(true);
        SetSelectObjCnt(view->GetSelectedToolCnt());
        ApplyDocumentRights();
        m_pLayerParamForm->SetLayerIndex(view->GetCurrentLayer());
    }
    // The layer form is told of the change even when no document is left, with a null view.
    m_pLayerParamForm->DocChange(m_pCurDoc);
    m_pLayerParamForm->ResetLayerData();
    UserChange();
}

// Needs a current document, since it dereferences m_pCurDoc; it only enables, relying on
// SetUIChangeDoc having disabled the same actions just before.
void MainWindow::ApplyDocumentRights()
{
    QRulerView* view = m_pCurDoc;
    if (AuthorityManager::CanSaveFile()) {
        ui->actionSaveAll->setEnabled(true);
        ui->actionSaveFile->setEnabled(true);
    }
    if (AuthorityManager::CanAddMarkShape()) {
        ui->toolbar_AddMarkTool->setEnabled(true);
    } else {
        // Without the right to add mark shapes the view is forced back to selection.
        view->SetOperatorOnView(OperatorSelect);
        ui->Select->setChecked(true);
    }
    // Without edit rights the property and layer forms, alignment and undo/redo stay disabled.
    if (!AuthorityManager::CanEditMarkTool())
        return;
    m_pMarkToolProperty->setEnabled(true);
    m_pLayerParamForm->setEnabled(true);
    // Alignment and sizing need at least one selected tool.
    const bool selected = view->GetSelectedToolCnt() > 0;
    for (QAction* action : {ui->actionAlignLeft, ui->actionAlignTop, ui->actionAlignRight, ui->actionAlignBottom,
                            ui->actionAlignCenterH, ui->actionAlignCenterV, ui->actionsameWidth,
                            ui->actionsameSize, ui->actionsameHeight})
        action->setEnabled(selected);
    bool redo = false;
    bool undo = false;
    view->RedoUndoStatus(redo, undo);
    ui->actionReDo->setEnabled(redo);
    ui->actionUnDo->setEnabled(undo);
    ui->actionUnCompositeLine->setEnabled(view->CanSplit());
    ui->actionCompositeLine->setEnabled(view->CanCombineCurve());
    ui->actionUnComposite->setEnabled(view->CanUnCombine());
    ui->actionComposite->setEnabled(true);
}

bool MainWindow::IsShowDoc()
{
    QFile file(ShowDocPath());
    // A missing or unreadable file, or a first line that is not a nonzero integer, gives false:
    // "1" shows the tab, "0" or "abc" hides it.
    m_bShowDoc = file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readLine()).trimmed().toInt() != 0;
    return m_bShowDoc;
}

void MainWindow::SetShowDoc(bool value)
{
    if (value == m_bShowDoc)
        return;
    // The flag changes even if the write fails, so the tab follows the choice for this session and
    // the failure is only logged.
    m_bShowDoc = value;
    if (!WholeFile::Write(ShowDocPath(), QByteArray::number(value ? 1 : 0) + '\n'))
        MarkLog::Instance()->ShowNote_Error(QStringLiteral("ShowDoc.ini: ") + LanguageManager::GetLanText("保存失败"));
}

void MainWindow::on_actionShowDoc_triggered(bool checked)
{
    SetShowDoc(checked);
    // The manual is the last tab of the main tab widget.
    ui->tabWidgetMian->setTabVisible(ui->tabWidgetMian->count() - 1, m_bShowDoc);
}

void MainWindow::on_actionOpenTerminal_triggered()
{
    // With user management on, a shell is the administrator's alone.
    if (SystemParam::Instance()->IsEnableUserManager() && !AuthorityManager::IsAdminLogin())
        return;
    SystemActions::Instance().StartTerminal();
}

void MainWindow::on_actionSetBackImage_triggered()
{
    const QString chosen = ModalSeam::GetOpenFileName(this, QStringLiteral("open a file."), QString(),
                                                      QStringLiteral("images(*.png *jpeg *bmp);;All files(*.*)"));
    // A cancelled dialog or a path that is not an existing file changes nothing.
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    // The old picture is replaced only by a whole copy of the new one.
    const QString target = ProgramDir::filePath(QStringLiteral("/Res/background.png"));
    // The Res folder is created first so the copy has somewhere to go; the picture always gets the
    // fixed name background.png, whatever its format.
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (CopyFile(chosen, target))
        return;
    MarkLog::Instance()->ShowError(QStringLiteral("%1 cannot be written from %2").arg(target, chosen));
    MachineBox::ShowSaveFailed({QStringLiteral("background.png")}, this);
}

void MainWindow::KeepOpenFilesListed()
{
    // Only the views' close notification is changed; m_vecDocs and m_vecOpenFiles stay as they
    // are.
    for (int i = m_vecDocs.size() - 1; i >= 0; --i)
        m_vecDocs[i]->SetCloseNotify(false);
}
