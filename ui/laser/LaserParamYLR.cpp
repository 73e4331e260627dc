/*
 * Shows the YLR-family settings (sub-type, CW or QCW, shutter mode, delay before emission and
 * remote start) from the settings in use, and on Apply copies only the edited ones into a given
 * copy. Each radio pair maps to a single field, and the delay box follows the shutter choice
 * through UpdateDelayEnabled, both at opening and on each shutter click.
 */
#include "LaserParamYLR.h"
#include "ui_LaserParamYLR.h"

#include "LanguageManager.h"
#include "OperatorEdits.h"

LaserParamYLR::LaserParamYLR(QWidget* parent) : QWidget(parent), ui(new Ui::LaserParamYLR)
{
    ui->setupUi(this);
    SetUIText();
    ui->comboBox->addItems({QStringLiteral("YLR/YLM"), QStringLiteral("YLS"), LanguageManager::GetLanText("恩耐"),
                            LanguageManager::GetLanText("通快"), LanguageManager::GetLanText("波形模式")});
    const RunLaserStart* laser = RunLaserStart::Instance();
    (laser->m_YlrQcw ? ui->radioButtonQCW : ui->radioButtonCW)->setChecked(true);
    // A sub-type outside the five entries leaves the first entry showing and stays stored unless
    // the combo is edited.
    if (laser->m_YlrSubType >= 0 && laser->m_YlrSubType < ui->comboBox->count())
        ui->comboBox->setCurrentIndex(laser->m_YlrSubType);
    ui->spinBoxOutDelay->setValue(laser->m_YlrReadyAfterEnableMS);
    (laser->m_YlrSoftEnable == 1 ? ui->radioButtonStartOpen : ui->radioButtonLaserOpen)->setChecked(true);
    // Runs after the shutter radio is set so the delay box matches it from opening.
    UpdateDelayEnabled();
    ui->checkBoxAutoStart->setChecked(laser->m_YlrAutoStart == 1);
    m_pEdits = new OperatorEdits(this);
    m_pEdits->Watch({ui->comboBox, ui->radioButtonStartOpen, ui->radioButtonLaserOpen, ui->spinBoxOutDelay,
                     ui->checkBoxAutoStart, ui->radioButtonCW, ui->radioButtonQCW});
}

LaserParamYLR::~LaserParamYLR()
{
    delete ui;
}

void LaserParamYLR::SetUIText()
{
    ui->labelMode->setText(LanguageManager::GetLanText("模式"));
    ui->checkBoxAutoStart->setText(LanguageManager::GetLanText("开软件远程启动(输出:26)"));
    ui->radioButtonStartOpen->setText(LanguageManager::GetLanText("开软件使能光闸(输出:23)"));
    ui->radioButtonLaserOpen->setText(LanguageManager::GetLanText("出激光使能光闸(输出:23)"));
    ui->label->setText(LanguageManager::GetLanText("出光前延时"));
}

void LaserParamYLR::UpdateDelayEnabled()
{
    const bool atEmission = ui->radioButtonLaserOpen->isChecked();
    ui->spinBoxOutDelay->setEnabled(atEmission);
    ui->label->setEnabled(atEmission);
}

void LaserParamYLR::on_radioButtonLaserOpen_clicked()
{
    UpdateDelayEnabled();
}

void LaserParamYLR::on_radioButtonStartOpen_clicked()
{
    UpdateDelayEnabled();
}

void LaserParamYLR::Apply(RunLaserStart& laser, RunLaserStart::Fields& edited) const
{
    const OperatorEdits& edits = *m_pEdits;
    if (edits.IsEdited(ui->comboBox))
        laser.Take(edited, &RunLaserStart::m_YlrSubType, ui->comboBox->currentIndex());
    // The two radios of a pair share one field, so an edit to either writes it from the current
    // tick.
    if (edits.IsEdited(ui->radioButtonStartOpen) || edits.IsEdited(ui->radioButtonLaserOpen))
        laser.Take(edited, &RunLaserStart::m_YlrSoftEnable, ui->radioButtonStartOpen->isChecked() ? 1 : 0);
    if (edits.IsEdited(ui->spinBoxOutDelay))
        laser.Take(edited, &RunLaserStart::m_YlrReadyAfterEnableMS, ui->spinBoxOutDelay->value());
    if (edits.IsEdited(ui->checkBoxAutoStart))
        laser.Take(edited, &RunLaserStart::m_YlrAutoStart, ui->checkBoxAutoStart->isChecked() ? 1 : 0);
    // CW writes 0 and QCW writes 1; a stored 2, for example, shows QCW and becomes 1 only if this
    // pair is edited.
    if (edits.IsEdited(ui->radioButtonCW) || edits.IsEdited(ui->radioButtonQCW))
        laser.Take(edited, &RunLaserStart::m_YlrQcw, ui->radioButtonCW->isChecked() ? 0 : 1);
}
