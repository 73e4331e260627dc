/*
 * Dialog for one point tool's dwell time: the field is filled from the tool, and OK passes
 * FieldEdits' value, which falls back to the tool's own time, back through SetPointTime.
 */
#include "MarkPointSet.h"

#include "FieldEdits.h"
#include "LanguageManager.h"
#include "MarkToolPoint.h"
#include "ui_MarkPointSet.h"

MarkPointSet::MarkPointSet(MarkToolPoint* tool, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_MarkPointSet),
      m_pTool(tool)
{
    ui->setupUi(this);
    SetUIText();
    ui->doubleSpinBoxPointTime->setValue(m_pTool->GetPointTime());
    // Made once the field holds the tool's time; OK asks it for the value to store.
    m_pEdits = new FieldEdits(this);
}

MarkPointSet::~MarkPointSet()
{
    delete ui;
}

void MarkPointSet::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("点焊设置"));
    ui->labelPointTime->setText(LanguageManager::GetLanText("点焊时间"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确定"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
}

void MarkPointSet::on_pushButtonOK_clicked()
{
    // A dwell time the field cannot show (below 0: the layer's own) is kept.
    m_pTool->SetPointTime(m_pEdits->Value(ui->doubleSpinBoxPointTime, m_pTool->GetPointTime()));
    accept();
}

void MarkPointSet::on_pushButtonCancel_clicked()
{
    reject();
}
