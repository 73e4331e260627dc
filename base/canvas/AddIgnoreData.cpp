#include "AddIgnoreData.h"

#include "LanguageManager.h"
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
    m_strIgnore = ui->lineEdit->text().trimmed();
    accept();
}

void AddIgnoreData::on_pushButtonCancel_clicked()
{
    reject();
}
