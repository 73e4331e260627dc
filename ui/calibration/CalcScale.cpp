/*
 * Rescales a galvo scale by the nominal length over the measured length of the test square.
 */
#include "CalcScale.h"
#include "ui_CalcScale.h"

#include "LanguageManager.h"

CalcScale::CalcScale(double nominal, double currentScale, QWidget* parent)
    : QDialog(parent), ui(new Ui::CalcScale), m_Nominal(nominal), m_Current(currentScale), m_Result(currentScale)
{
    ui->setupUi(this);
    SetUIText();
}

CalcScale::~CalcScale()
{
    delete ui;
}

void CalcScale::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("比例计算"));
    ui->label->setText(LanguageManager::GetLanText("当前长度"));
    ui->pushButton->setText(LanguageManager::GetLanText("计算"));
}

void CalcScale::on_pushButton_clicked()
{
    const double measured = ui->doubleSpinBoxCurValue->value();
    // A length of zero or less keeps the current scale; for example, scale 1.0, nominal 50 and
    // measured 49 give about 1.0204.
    if (measured > 0)
        m_Result = m_Current * m_Nominal / measured;
    accept();
}
