/*
 * Lets the operator name, pick or manage the stored files of one kind, documents or multi-document
 * jobs, under the program directory. The constructor lists the folder's files through
 * MarkFileNames and shows only the controls the mode needs. In manage mode, delete removes one
 * file. Backup compresses the whole document folder onto the USB drive. Import extracts a chosen
 * backup into a temporary folder, merges it into the document folder with CopyMarkFile and then
 * resets the main window's files. MergePass holds the conflict handling that CopyMarkFile runs
 * first for documents and then for jobs.
 */
#include "FileManager.h"
#include "ui_FileManager.h"

#include "BackUpName.h"
#include "FileCopyBehavior.h"
#include "FileHelpers.h"
#include "IMarkCardBase.h"
#include "LanguageManager.h"
#include "MainWindow.h"
#include "MarkCardInstance.h"
#include "MarkFileArchive.h"
#include "ModalSeam.h"
#include "ProgramDir.h"
#include "QRulerView.h"
#include "SystemActions.h"
#include "SystemParam.h"
#include "UserMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
const char* const kDocumentFolder = "/MarkFile";
const char* const kJobFolder = "/MarkFile/MultiDocMarkFile";
// Has the same last part as kJobFolder, so a merge into the document folder puts jobs where
// Folder() looks for them.
const char* const kJobSubFolder = "MultiDocMarkFile";
const char* const kBackupFolder = "/TQBackup";
// Backups are stored on the drive under this extension; the import copies one to a ".zip" name
// before extracting it.
const char* const kBackupExtension = ".BakMarkFile";

QString Translated(const char* key)
{
    return LanguageManager::GetLanText(key);
}

// One pass of the merge. The remembered choice (-1 none) is shared by the
// passes. Whether a name is taken is asked of the folder at each file, not
// once per pass: a document renamed in this pass may take the name of a
// later one, and a name chosen may be taken before the copy.
void MergePass(const QString& from, const QString& to, const QString& extension, const char* conflictKey,
               int& remembered)
{
    const QVector<QString> sources = MarkFileNames(from, extension);
    // The target folder is made only when there is something to copy, so a backup without jobs
    // leaves no empty job folder.
    if (!sources.isEmpty())
        QDir().mkpath(to);
    const auto target = [&](const QString& name) { return to + QLatin1Char('/') + name + extension; };
    QVector<QString> restored;
    for (const QString& name : sources) {
        QString targetName = name;
        bool copy = true;
        // The loop runs again after a rename to test the new name; every other path leaves with
        // copy decided.
        while (QFileInfo::exists(target(targetName))) {
            // A choice for all was made about the files that were there, not
            // about one this merge has just put there.
            int choice = restored.contains(targetName) ? -1 : remembered;
            if (choice < 0) {
                FileCopyBehavior dialog(targetName, Translated(conflictKey) + targetName,
                                        MarkFileNames(to, extension), nullptr);
                // A cancelled dialog skips only this file; the remembered choice stays as it was
                // and the next name is handled.
                if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted) {
                    copy = false;
                    break;
                }
                choice = dialog.Operator();
                // A rename is never remembered, since each renamed file needs a name of its own.
                if (dialog.ApplyAll() && choice != FileCopyBehavior::Rename)
                    remembered = choice;
                if (choice == FileCopyBehavior::Rename) {
                    targetName = dialog.FileName();
                    continue;
                }
            }
            // Any choice other than Skip, whether made now or remembered, copies over the file
            // that is there.
            copy = choice != FileCopyBehavior::Skip;
            break;
        }
        if (!copy)
            continue;
        CopyFile(from + QLatin1Char('/') + name + extension, target(targetName));
        // The name is recorded after the copy, so a later source that lands on it asks again
        // instead of using the remembered choice.
        restored.append(targetName);
    }
}

// False for a symbolic link even when it points at a file, so a link in a backup is not copied.
bool IsRegularFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}
}

// Example with ".mkf": "Plan.mkf" gives "Plan"; a bare ".mkf" is too short and "Plan.MKF" does not
// end in the extension, so neither is listed.
QVector<QString> MarkFileNames(const QString& folder, const QString& extension)
{
    QVector<QString> names;
    const QDir dir(folder);
    for (const QString& file : ListFiles(dir, true)) {
        const QFileInfo info(dir.filePath(file));
        if (file.endsWith(extension) && file.size() > extension.size() && info.isFile() && !info.isSymLink())
            names.append(file.left(file.size() - extension.size()));
    }
    return names;
}

void CopyMarkFile(QString const& from, QString const& to)
{
    // -1 means no choice for all yet; the same variable goes through both passes, so a choice made
    // for documents also applies to jobs.
    int remembered = -1;
    MergePass(from, to, QStringLiteral(".mkf"), "打标文件已存在: ", remembered);
    MergePass(from + QLatin1Char('/') + kJobSubFolder, to + QLatin1Char('/') + kJobSubFolder,
              QStringLiteral(".mdf"), "多文档打标文件已存在: ", remembered);
}

FileManager::FileManager(QWidget* parent, FileManagerType mode, MarkFileType kind)
    : QDialog(parent), ui(new Ui::FileManager), m_eMode(mode), m_eKind(kind)
{
    ui->setupUi(this);
    LoadFiles();
    // Only the new and save-as modes take a typed name; the manage buttons show only in manage
    // mode.
    const bool typed = mode == FileManagerNew || mode == FileManagerSaveAs;
    const bool manage = mode == FileManagerManage;
    ui->lineEditAddFileName->setVisible(typed);
    ui->pushButtonDeleteSelectFile->setVisible(manage);
    ui->pushButtonBackUpSelectFile->setVisible(manage);
    ui->pushButtonImportFile->setVisible(manage);
    // Indexed by the mode's enum value, so this order must stay New, Open, Manage, SaveAs (0 to
    // 3).
    const char* const titles[] = {"新建文档", "打开文档", "文档管理", "另存为"};
    setWindowTitle(Translated(titles[mode]));
    SetUIText();
}

FileManager::~FileManager()
{
    delete ui;
}

QString FileManager::GetFilePath()
{
    return ProgramDir::filePath(QStringLiteral("/MarkFile/"));
}

QString FileManager::Folder() const
{
    return ProgramDir::filePath(QLatin1String(m_eKind == MarkFileMultiDoc ? kJobFolder : kDocumentFolder));
}

QString FileManager::Extension() const
{
    return m_eKind == MarkFileMultiDoc ? QStringLiteral(".mdf") : QStringLiteral(".mkf");
}

void FileManager::LoadFiles()
{
    const QString folder = Folder();
    // mkdir makes only the last folder level; for jobs the "MarkFile" folder above it must already
    // exist.
    QDir().mkdir(folder);
    // Names as stored: on a case-sensitive disk "Plan.MKF" is no document
    // and "Plan" is opened as "Plan.mkf".
    for (const QString& name : MarkFileNames(folder, Extension())) {
        // m_vecFileNames mirrors the list rows; AcceptTypedName checks it for the overwrite
        // question and the delete keeps it in step.
        m_vecFileNames.append(name);
        ui->listWidget->addItem(name);
    }
}

void FileManager::SetUIText()
{
    ui->pushButtonDeleteSelectFile->setText(Translated("删除选中文档"));
    ui->pushButtonBackUpSelectFile->setText(Translated("备份文档"));
    ui->pushButtonImportFile->setText(Translated("导入备份文档"));
    ui->pushButtonOK->setText(Translated("确认"));
    ui->pushButtonCancel->setText(Translated("取消"));
}

void FileManager::Warn(const char* title, const QString& text)
{
    ShowUserMessage(this, QMessageBox::Warning, title, text);
}

void FileManager::AcceptTypedName()
{
    // Example: "  Plan " becomes "plan". m_strFileName gets this text even when a check below
    // rejects it.
    const QString name = ui->lineEditAddFileName->text().trimmed().toLower();
    m_strFileName = name;
    if (name.isEmpty()) {
        Warn("错误", Translated("请输入文档名字"));
        return;
    }
    if (!QRulerView::IsPlainFileName(name)) {
        Warn("错误", Translated("文档名字无效"));
        return;
    }
    // A "No" keeps the dialog open so another name can be typed.
    if (m_vecFileNames.contains(name)) {
        const QString text = Translated("打标文件") + QStringLiteral(" \"") + name + QStringLiteral("\" ")
                             + Translated("已存在");
        if (ShowUserMessage(this, QMessageBox::Question, "是否覆盖", text, QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
            return;
    }
    accept();
}

void FileManager::on_pushButtonOK_clicked()
{
    switch (m_eMode) {
    case FileManagerNew:
    case FileManagerSaveAs:
        AcceptTypedName();
        break;
    case FileManagerOpen: {
        QListWidgetItem* item = ui->listWidget->currentItem();
        // A current item can exist without being selected; both are required before a name is
        // returned.
        if (!item || !item->isSelected()) {
            ShowUserMessage(this, QMessageBox::Information, "错误", Translated("请选择要打开的文件"));
            return;
        }
        m_strFileName = item->text();
        accept();
        break;
    }
    case FileManagerManage:
        // Manage mode returns no name; its work is done by the other buttons.
        accept();
        break;
    }
}

void FileManager::on_pushButtonCancel_clicked()
{
    reject();
}

void FileManager::on_listWidget_itemDoubleClicked(QListWidgetItem* item)
{
    if (item)
        ui->lineEditAddFileName->setText(item->text());
}

void FileManager::on_listWidget_currentRowChanged(int row)
{
    Q_UNUSED(row);
}

void FileManager::on_pushButtonDeleteSelectFile_clicked()
{
    const int row = ui->listWidget->currentRow();
    if (row < 0)
        return;
    const QString name = ui->listWidget->item(row)->text();
    const QMessageBox::StandardButtons yesNo = QMessageBox::Yes | QMessageBox::No;
    QString path;
    if (m_eKind == MarkFileMultiDoc) {
        if (ShowUserMessage(this, QMessageBox::Question, "是否删除",
                            Translated("是否删除多文档文件") + QLatin1Char(':') + name, yesNo)
            != QMessageBox::Yes)
            return;
        path = Folder() + QLatin1Char('/') + name + Extension();
    } else {
        MainWindow* window = MainWindow::Instance();
        // Only plain documents are checked for being open. An open one is closed after the
        // operator confirms and before its file is removed.
        const bool open = window && window->IsFileOpened(name);
        const QString text =
            open ? Translated("文件已打开,是否关闭文件并删除") : Translated("是否删除文件") + QLatin1Char(':') + name;
        if (ShowUserMessage(this, QMessageBox::Question, "是否删除", text, yesNo) != QMessageBox::Yes)
            return;
        if (open)
            window->CloseFile(name);
        // GetFilePath ends in a slash, so the name is appended directly; the result is the same
        // file as Folder() plus '/' plus the name.
        path = GetFilePath() + name + Extension();
    }
    QFile::remove(path);
    // Success is judged by whether the file is gone, so a file that was already missing still
    // leaves the list.
    if (QFileInfo::exists(path)) {
        Warn("错误", Translated("删除失败:") + name);
        return;
    }
    // takeItem hands the row's item to the caller; deleting it frees it.
    delete ui->listWidget->takeItem(row);
    m_vecFileNames.removeAll(name);
}

bool FileManager::BackupFolder(QString& folder)
{
    // A host may start a run while the dialog is open; the folder is not
    // packed or replaced under it.
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (card && !card->IsMarkStop()) {
        Warn("错误", Translated("文档正在运行中"));
        return false;
    }
    QString drive;
    if (!SystemParam::Instance()->GetUsbPath(drive)) {
        ShowUserMessage(this, QMessageBox::Information, "错误", Translated("请先插入U盘,再备份"));
        return false;
    }
    folder = drive + QLatin1String(kBackupFolder);
    QDir().mkpath(folder);
    return true;
}

void FileManager::on_pushButtonBackUpSelectFile_clicked()
{
    QString folder;
    if (!BackupFolder(folder))
        return;
    QString name;
    // False when the operator cancels; nothing is written then.
    if (!BackUpName::AskNewName(folder, QLatin1String(kBackupExtension), this, name))
        return;
    // The whole document folder is packed, whatever m_eKind is.
    if (!MarkFileArchive::CompressTo(ProgramDir::filePath(QLatin1String(kDocumentFolder)),
                                     folder + QLatin1Char('/') + name + QLatin1String(kBackupExtension)))
        Warn("错误", Translated("备份失败:") + name);
}

void FileManager::on_pushButtonImportFile_clicked()
{
    QString folder;
    if (!BackupFolder(folder))
        return;
    QSet<QString> names;
    GetFileExtInPath(folder, QLatin1String(kBackupExtension), names);
    BackUpName dialog(names, this, true);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.FileName();
    const QString source = folder + QLatin1Char('/') + name + QLatin1String(kBackupExtension);
    // The chosen name is checked on the drive before any open document is closed.
    if (!QFileInfo::exists(source)) {
        ShowUserMessage(this, QMessageBox::Information, "错误", Translated("选中的备份文件不存在:") + name);
        return;
    }
    // Documents keep no modified state: whatever is open may hold edits.
    MainWindow* window = MainWindow::Instance();
    if (window && !window->GetDocs().isEmpty()
        && ShowUserMessage(this, QMessageBox::Question, "导入备份文档",
                           Translated("打开的文档将不保存直接关闭,是否继续"), QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return;
    const QString documents = ProgramDir::filePath(QLatin1String(kDocumentFolder));
    // The temporary folder and everything extracted into it are removed when work goes out of
    // scope, after the merge and the config copies.
    QTemporaryDir work;
    const QString archive = work.path() + QLatin1Char('/') + name + QStringLiteral(".zip");
    const QString extracted = work.path() + QLatin1Char('/') + name;
    // isValid is tested first, so nothing is copied into a temporary folder that was not created.
    if (!work.isValid() || !CopyFile(source, archive) || !MarkFileArchive::Extract(archive, extracted, documents)) {
        Warn("错误", Translated("导入备份失败:") + name);
        return;
    }
    CopyMarkFile(extracted, documents);
    // The config files are copied only when the operator asked for them, without a conflict
    // question, and only when the backup holds them as regular files.
    if (dialog.ImportConfigFile()) {
        const QString recent = QStringLiteral("/RecentFile.of");
        const QString jobPointer = QStringLiteral("/MultiDocMarkFile/recent");
        for (const QString& file : {recent, jobPointer}) {
            if (!IsRegularFile(extracted + file))
                continue;
            // The parent folder is created first, because the job folder may not exist in the
            // document folder yet.
            QDir().mkpath(QFileInfo(documents + file).absolutePath());
            CopyFile(extracted + file, documents + file);
        }
    }
    // Runs after every file has been written; the main window is reset last so it reads the merged
    // folder.
    SystemActions::Instance().Sync();
    if (window)
        window->ResetFiles();
}
