#include "LaserParamYAG.h"
#include "ui_LaserParamYAG.h"

#include "LanguageManager.h"
#include "RunLaserStart.h"

LaserParamYAG::LaserParamYAG(QWidget* parent) : QWidget(parent), ui(new Ui::LaserParamYAG)
{
    ui->setupUi(this);
    SetUIText();
    ui->checkBoxLockWave->setChecked(RunLaserStart::Instance()->m_WaveNoLock == 1);
}

LaserParamYAG::~LaserParamYAG()
{
    delete ui;
}

void LaserParamYAG::SetUIText()
{
    ui->checkBoxLockWave->setText(LanguageManager::GetLanText("波形锁定"));
}

void LaserParamYAG::Apply()
{
    RunLaserStart::Instance()->m_WaveNoLock = ui->checkBoxLockWave->isChecked() ? 1 : 0;
}
