/*
 * Holds the YAG waveform-lock check box, filled from the settings in use, and on Apply writes it
 * into the given copy as 1 or 0 only when the operator edited it.
 */
#include "LaserParamYAG.h"
#include "ui_LaserParamYAG.h"

#include "LanguageManager.h"
#include "OperatorEdits.h"

LaserParamYAG::LaserParamYAG(QWidget* parent) : QWidget(parent), ui(new Ui::LaserParamYAG)
{
    ui->setupUi(this);
    SetUIText();
    // A stored value other than 1 shows unticked yet is kept unless the box is edited.
    ui->checkBoxLockWave->setChecked(RunLaserStart::Instance()->m_WaveNoLock == 1);
    m_pEdits = new OperatorEdits(this);
    m_pEdits->Watch({ui->checkBoxLockWave});
}

LaserParamYAG::~LaserParamYAG()
{
    delete ui;
}

void LaserParamYAG::SetUIText()
{
    ui->checkBoxLockWave->setText(LanguageManager::GetLanText("波形锁定"));
}

void LaserParamYAG::Apply(RunLaserStart& laser, RunLaserStart::Fields& edited) const
{
    if (m_pEdits->IsEdited(ui->checkBoxLockWave))
        laser.Take(edited, &RunLaserStart::m_WaveNoLock, ui->checkBoxLockWave->isChecked() ? 1 : 0);
}
