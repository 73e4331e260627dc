/*
 * A dialog that shows a rectangle tool's rounded-corner flag and radius, and writes both back
 * through SetRound only when OK is pressed. Cancel leaves the tool as it was.
 */
#include "RectangleSet.h"

#include "FieldEdits.h"
#include "LanguageManager.h"
#include "MarkToolRectangle.h"
#include "ui_RectangleSet.h"

RectangleSet::RectangleSet(MarkToolRectangle* tool, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_RectangleSet),
      m_pTool(tool)
{
    ui->setupUi(this);
    setWindowTitle(LanguageManager::GetLanText("圆角设置"));
    ui->checkBoxRound->setText(LanguageManager::GetLanText("圆角矩形"));
    ui->labelAnglr->setText(LanguageManager::GetLanText("半径"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确定"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
    // Enter confirms; Cancel, which stands first, would otherwise take it.
    ui->pushButtonOK->setDefault(true);
    ui->checkBoxRound->setChecked(m_pTool->IsRound());
    ui->doubleSpinBoxAngle->setValue(m_pTool->GetRoundRadius());
    // The radius field can be edited only while rounding is on; on_checkBoxRound_stateChanged
    // keeps this in step afterwards.
    ui->doubleSpinBoxAngle->setEnabled(m_pTool->IsRound());
    m_pEdits = new FieldEdits(this);
}

RectangleSet::~RectangleSet()
{
    delete ui;
}

void RectangleSet::on_pushButtonOK_clicked()
{
    // FieldEdits::Value receives the tool's current radius alongside the field, and its result is
    // the radius passed to SetRound.
    m_pTool->SetRound(ui->checkBoxRound->isChecked(),
                      m_pEdits->Value(ui->doubleSpinBoxAngle, m_pTool->GetRoundRadius()));
    accept();
}

void RectangleSet::on_pushButtonCancel_clicked()
{
    reject();
}

void RectangleSet::on_checkBoxRound_stateChanged(int state)
{
    // Only a fully checked state enables the radius field.
    ui->doubleSpinBoxAngle->setEnabled(state == Qt::Checked);
}
