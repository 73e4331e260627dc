/*
 * Dialog that shows a delay step's length and buffered flag, and writes both back when OK is
 * pressed.
 */
#include "MarkDelaySet.h"

#include "LanguageManager.h"
#include "MarkToolDelay.h"
#include "ui_MarkDelaySet.h"

MarkDelaySet::MarkDelaySet(MarkToolDelay* step, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_MarkDelaySet),
      m_pStep(step)
{
    // The step must not be null, because the constructor and OK both use it unchecked.
    ui->setupUi(this);
    setWindowTitle(LanguageManager::GetLanText("延时设置"));
    ui->labeDelayTime->setText(LanguageManager::GetLanText("延时时间"));
    ui->checkBoxBufDelay->setText(LanguageManager::GetLanText("缓冲区延时"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确定"));
    m_Delay.ShowInRange(ui->spinBoxDelayTime, step->m_DelayMs);
    ui->checkBoxBufDelay->setChecked(step->m_BufDelay);
}

MarkDelaySet::~MarkDelaySet() = default;

void MarkDelaySet::on_pushButtonOK_clicked()
{
    // The length comes from m_Delay, not straight from the box.
    m_pStep->m_DelayMs = m_Delay.Value();
    m_pStep->m_BufDelay = ui->checkBoxBufDelay->isChecked();
    accept();
}
