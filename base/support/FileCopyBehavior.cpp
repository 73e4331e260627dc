/*
 * A dialog for a file in conflict at the copy target. Each button records its choice, the trimmed
 * name and the apply-to-all box, then accepts; the caller reads these results afterwards.
 */
#include "FileCopyBehavior.h"
#include "ui_FileCopyBehavior.h"

#include "LanguageManager.h"
#include "QRulerView.h"

FileCopyBehavior::FileCopyBehavior(QString name, QString message, QVector<QString> existingNames,
                                   QWidget* parent)
    : QDialog(parent), ui(new Ui::FileCopyBehavior), m_vecExistNames(std::move(existingNames))
{
    ui->setupUi(this);
    SetUIText();
    ui->label->setText(message);
    ui->lineEditFileName->setText(name);
    // Sets the rename button for the name just filled in, also when that name is empty.
    ChangeUIStatus();
}

FileCopyBehavior::~FileCopyBehavior()
{
    delete ui;
}

void FileCopyBehavior::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("确认文件替换"));
    ui->pushButtonIgnore->setText(LanguageManager::GetLanText("跳过"));
    ui->pushButtonCover->setText(LanguageManager::GetLanText("覆盖"));
    ui->pushButtonRename->setText(LanguageManager::GetLanText("重命名"));
    ui->labelFileName->setText(LanguageManager::GetLanText("文件名"));
    ui->checkBox->setText(LanguageManager::GetLanText("应用所有文件"));
}

QString FileCopyBehavior::TypedName() const
{
    return ui->lineEditFileName->text().trimmed();
}

void FileCopyBehavior::ChangeUIStatus()
{
    const QString name = TypedName();
    // The comparison is exact and case-sensitive: with the existing name "a", typing " a " trims
    // to "a" and disables rename.
    ui->pushButtonRename->setEnabled(!name.isEmpty() && !m_vecExistNames.contains(name)
                                     && QRulerView::IsPlainFileName(name));
}

void FileCopyBehavior::on_pushButtonIgnore_clicked()
{
    m_nOperator = Skip;
    // Skip records no name, so FileName keeps its earlier value.
    m_bApplyAll = ui->checkBox->isChecked();
    accept();
}

void FileCopyBehavior::on_pushButtonRename_clicked()
{
    // A new name is chosen for this one file only.
    m_nOperator = Rename;
    m_strFileName = TypedName();
    m_bApplyAll = false;
    accept();
}

void FileCopyBehavior::on_pushButtonCover_clicked()
{
    m_nOperator = Overwrite;
    m_strFileName = TypedName();
    m_bApplyAll = ui->checkBox->isChecked();
    accept();
}

void FileCopyBehavior::on_lineEditFileName_textChanged(QString)
{
    ChangeUIStatus();
}

// Activating a link in the message does nothing.
void FileCopyBehavior::on_label_linkActivated(QString)
{
}
