/*
 * Asks for one line of ignore data. The labels are translated at construction. OK keeps the
 * trimmed text unless it holds a line break; in that case a warning shows and the dialog stays
 * open.
 */
#include "AddIgnoreData.h"

#include "LanguageManager.h"
#include "ModalSeam.h"
#include "ui_AddIgnoreData.h"

AddIgnoreData::AddIgnoreData(QWidget* parent)
    : QDialog(parent),
      ui(new Ui_AddIgnoreData)
{
    ui->setupUi(this);
    SetUIText();
}

AddIgnoreData::~AddIgnoreData()
{
    delete ui;
}

void AddIgnoreData::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("添加忽略数据"));
    ui->labelIgnore->setText(LanguageManager::GetLanText("忽略数据"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
}

void AddIgnoreData::on_pushButtonOK_clicked()
{
    // Trimming comes first, so a break at either end is removed rather than refused; only one
    // inside the text stops OK.
    const QString text = ui->lineEdit->text().trimmed();
    // The pattern is kept as one line of the text object's record: a pasted
    // line break would split the record.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        ModalSeam::Inform(LanguageManager::GetLanText("错误"), LanguageManager::GetLanText("忽略数据不能换行"),
                          this, QMessageBox::Warning);
        return;
    }
    m_strIgnore = text;
    accept();
}

void AddIgnoreData::on_pushButtonCancel_clicked()
{
    reject();
}
