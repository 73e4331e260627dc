/*
 * A modal dialog for a backup name that lists the existing names it is given; a double click
 * copies one into the name field. AskNewName collects the names for a folder with GetFileExtInPath
 * and runs the dialog in save mode, while import mode shows the configuration checkbox. OK accepts
 * only after each check passes, in a fixed order.
 */
#include "BackUpName.h"
#include "ui_BackUpName.h"

#include "FileHelpers.h"
#include "LanguageManager.h"
#include "ModalSeam.h"
#include "QRulerView.h"
#include "UserMessage.h"

bool BackUpName::AskNewName(const QString& folder, const QString& extension, QWidget* parent, QString& name)
{
    QSet<QString> names;
    GetFileExtInPath(folder, extension, names);
    BackUpName dialog(names, parent, false);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return false;
    name = dialog.FileName();
    return true;
}

BackUpName::BackUpName(const QSet<QString>& names, QWidget* parent, bool import)
    : QDialog(parent), ui(new Ui::BackUpName), m_bImport(import), m_setNames(names)
{
    ui->setupUi(this);
    ui->checkBoxImportConfig->setVisible(import);
    setWindowTitle(LanguageManager::GetLanText(import ? "导入备份文件" : "备份文件"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
    // Names appear in the set's own iteration order, not sorted.
    for (const QString& name : m_setNames)
        ui->listWidget->addItem(name);
}

BackUpName::~BackUpName()
{
    delete ui;
}

void BackUpName::on_listWidget_itemDoubleClicked(QListWidgetItem* item)
{
    if (item)
        ui->lineEditName->setText(item->text());
}

void BackUpName::Refuse(const char* text)
{
    ShowUserMessage(this, QMessageBox::Information, "错误", LanguageManager::GetLanText(text));
}

void BackUpName::on_pushButtonOK_clicked()
{
    // The name is stored before the checks, so after a refused OK it still holds the refused name.
    // Trimming comes first, so "  night " is checked and matched as "night": save mode refuses it
    // when night exists, and import mode requires that it exist.
    m_strFileName = ui->lineEditName->text().trimmed();
    if (m_strFileName.isEmpty()) {
        Refuse("请输入备份文件名");
        return;
    }
    // The name becomes a file on the drive and a folder of its own while a
    // backup is read back: nothing that leads elsewhere.
    if (!QRulerView::IsPlainFileName(m_strFileName)) {
        Refuse("请输入正确的文件名");
        return;
    }
    const bool known = m_setNames.contains(m_strFileName);
    if (!m_bImport && known) {
        Refuse("文件名已存在,请重新输入");
        return;
    }
    if (m_bImport && !known) {
        Refuse("请输入正确的文件名");
        return;
    }
    m_bImportConfig = ui->checkBoxImportConfig->isChecked();
    accept();
}

void BackUpName::on_pushButtonCancel_clicked()
{
    reject();
}
