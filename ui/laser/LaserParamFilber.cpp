/*
 * Shows the fibre laser's alarm capture, D-frequency switch time and start enable as the settings
 * in use hold them, and on Apply copies into a given settings copy only the fields the operator
 * touched. The widgets are filled before the OperatorEdits watcher is created, so the values
 * loaded here come before any watching starts.
 */
#include "LaserParamFilber.h"
#include "ui_LaserParamFilber.h"

#include "LanguageManager.h"
#include "OperatorEdits.h"

LaserParamFilber::LaserParamFilber(QWidget* parent) : QWidget(parent), ui(new Ui::LaserParamFilber)
{
    ui->setupUi(this);
    SetUIText();
    const RunLaserStart* laser = RunLaserStart::Instance();
    // Only a stored 1 ticks the alarm box; any other value shows unticked.
    ui->checkBoxEnFilberAlarm->setChecked(laser->m_FiberAlarm == 1);
    ui->spinBox->setValue(laser->m_PrrBeforeMoPaUS);
    // Unlike the alarm box, any non-zero value ticks this one.
    ui->checkBoxBootEnable->setChecked(laser->m_FiberSoftEnable != 0);
    m_pEdits = new OperatorEdits(this);
    m_pEdits->Watch({ui->checkBoxEnFilberAlarm, ui->spinBox, ui->checkBoxBootEnable});
}

LaserParamFilber::~LaserParamFilber()
{
    delete ui;
}

void LaserParamFilber::SetUIText()
{
    ui->label->setText(LanguageManager::GetLanText("D频率切换时长"));
    ui->checkBoxEnFilberAlarm->setText(LanguageManager::GetLanText("启用激光器报警捕获"));
    ui->checkBoxBootEnable->setText(LanguageManager::GetLanText("开软件使能"));
}

void LaserParamFilber::Apply(RunLaserStart& laser, RunLaserStart::Fields& edited) const
{
    const OperatorEdits& edits = *m_pEdits;
    // A field reaches laser only when its widget was edited, so a stored value the widget could
    // not show survives; check boxes are written as 1 or 0.
    if (edits.IsEdited(ui->checkBoxEnFilberAlarm))
        laser.Take(edited, &RunLaserStart::m_FiberAlarm, ui->checkBoxEnFilberAlarm->isChecked() ? 1 : 0);
    if (edits.IsEdited(ui->spinBox))
        laser.Take(edited, &RunLaserStart::m_PrrBeforeMoPaUS, ui->spinBox->value());
    if (edits.IsEdited(ui->checkBoxBootEnable))
        laser.Take(edited, &RunLaserStart::m_FiberSoftEnable, ui->checkBoxBootEnable->isChecked() ? 1 : 0);
}
