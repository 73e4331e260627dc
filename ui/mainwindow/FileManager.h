#pragma once

#include <QDialog>
#include <QString>
#include <QVector>

class QListWidgetItem;

namespace Ui {
class FileManager;
}

enum FileManagerType { FileManagerNew = 0, FileManagerOpen = 1, FileManagerManage = 2, FileManagerSaveAs = 3 };
enum MarkFileType { MarkFileDocument = 0, MarkFileMultiDoc = 1 };

// The system's own file dialog for documents (".mkf" in "MarkFile") and
// multi-document jobs (".mdf" in "MarkFile/MultiDocMarkFile"): it names a new
// file, picks one to open, names the target of a save-as, or manages the
// stored files (delete one, back the document folder up to a USB drive,
// restore such a backup). It returns a name; the caller creates, loads or
// saves the file. Run modally, once.
class FileManager : public QDialog
{
    Q_OBJECT
public:
    FileManager(QWidget* parent, FileManagerType mode, MarkFileType kind);
    ~FileManager() override;

    // The chosen name; read after exec() returned Accepted.
    QString GetFileName() const { return m_strFileName; }
    // The program directory followed by "/MarkFile/".
    static QString GetFilePath();

    void LoadFiles();
    void SetUIText();

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();
    void on_listWidget_itemDoubleClicked(QListWidgetItem* item);
    void on_pushButtonDeleteSelectFile_clicked();
    void on_pushButtonBackUpSelectFile_clicked();
    void on_pushButtonImportFile_clicked();
    void on_listWidget_currentRowChanged(int row);

private:
    QString Folder() const;
    QString Extension() const;
    void AcceptTypedName();
    // The drive's backup folder; false (after telling the operator) when no
    // drive is mounted or a run is on.
    bool BackupFolder(QString& folder);
    void Warn(const char* title, const QString& text);

    Ui::FileManager* ui;
    FileManagerType m_eMode;
    MarkFileType m_eKind;
    QString m_strFileName;
    QVector<QString> m_vecFileNames;
};

// The base names (case kept) of the regular files of a folder whose names end
// exactly in the extension, sorted by name, case-sensitively.
QVector<QString> MarkFileNames(const QString& folder, const QString& extension);

// Merges the documents (".mkf") of the folder from, then the jobs (".mdf") of
// its "MultiDocMarkFile", into the folder to, asking the operator what to do
// with each name that exists there already; a skip or overwrite chosen for
// all carries over from the documents to the jobs. Regular files only.
void CopyMarkFile(QString const& from, QString const& to);
