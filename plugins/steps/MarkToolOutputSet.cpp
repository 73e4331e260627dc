/*
 * Edits an output step's mask, value and buffered flag. The constructor loads the step's current
 * fields into two rows of bit boxes and the checkbox. Only the OK slot copies them back, so
 * closing the dialog any other way leaves the step unchanged.
 */
#include "MarkToolOutputSet.h"

#include "LanguageManager.h"
#include "MarkToolOutput.h"
#include "ui_MarkToolOutputSet.h"

MarkToolOutputSet::MarkToolOutputSet(MarkToolOutput* step, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_MarkToolOutputSet),
      m_pStep(step)
{
    ui->setupUi(this);
    m_mask = std::make_unique<BitBoxes>(this, QStringLiteral("checkBoxM"));
    m_value = std::make_unique<BitBoxes>(this, QStringLiteral("checkBoxV"));
    setWindowTitle(QStringLiteral("IO") + LanguageManager::GetLanText("输出设置"));
    ui->label_33->setText(LanguageManager::GetLanText("掩码"));
    ui->label_34->setText(LanguageManager::GetLanText("值"));
    ui->checkBoxBufOutput->setText(LanguageManager::GetLanText("缓冲区输出"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    m_mask->Show(step->m_OutputMask);
    m_value->Show(step->m_OutputValue);
    ui->checkBoxBufOutput->setChecked(step->m_BufOutput);
}

MarkToolOutputSet::~MarkToolOutputSet() = default;

void MarkToolOutputSet::on_pushButtonOK_clicked()
{
    // The step is written through the pointer taken at construction, so the step must outlive the
    // dialog.
    m_pStep->m_OutputMask = m_mask->Word();
    m_pStep->m_OutputValue = m_value->Word();
    m_pStep->m_BufOutput = ui->checkBoxBufOutput->isChecked();
    accept();
}
