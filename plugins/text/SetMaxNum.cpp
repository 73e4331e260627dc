/*
 * Dialog that edits a count in a spin box seeded with the given one. OK stores the spin box value
 * and accepts; Cancel rejects and leaves the given count for GetMaxNum. Its labels come from the
 * language manager.
 */
#include "SetMaxNum.h"

#include "LanguageManager.h"
#include "ui_SetMaxNum.h"

SetMaxNum::SetMaxNum(int count, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_SetMaxNum),
      m_nCount(count)
{
    ui->setupUi(this);
    setWindowTitle(LanguageManager::GetLanText("进制设置"));
    ui->labelMaxNum->setText(LanguageManager::GetLanText("最大进制"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
    ui->spinBox->setValue(count);
}

SetMaxNum::~SetMaxNum()
{
    delete ui;
}

void SetMaxNum::on_pushButtonOK_clicked()
{
    m_nCount = ui->spinBox->value();
    accept();
}

void SetMaxNum::on_pushButtonCancel_clicked()
{
    reject();
}
