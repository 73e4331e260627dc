/*
 * A panel that edits RX, RY, resolution, helical spacing and the original-image flag of a spiral
 * record owned by the caller, writing each change straight into the record. SetParam loads the
 * fields with m_bUpdate cleared, so loading does not write back. SetSprialType relabels the fields
 * for type 1 and hides the spacing there.
 */
#include "SprialLineSet.h"

#include "FieldEdits.h"
#include "LanguageManager.h"
#include "ui_SprialLineSet.h"

SprialLineSet::SprialLineSet(PointSpiralParam* param, QWidget* parent)
    : QWidget(parent),
      ui(new Ui_SprialLineSet)
{
    ui->setupUi(this);
    SetUIText();
    // FieldEdits is parented to the panel and is deleted with it.
    SetParam(param);    new FieldEdits(this);
}

SprialLineSet::~SprialLineSet()
{
    delete ui;
}

bool SprialLineSet::SetParam(PointSpiralParam* param)
{
    // While this is false, the value slots ignore the signals that setValue raises, so a value
    // that a spin box clamps or rounds stays unchanged in the record.
    m_bUpdate = false;
    m_pParam = param;
    if (m_pParam) {
        ui->doubleSpinBoxRX->setValue(m_pParam->m_dbRX);
        ui->doubleSpinBoxRY->setValue(m_pParam->m_dbRY);
        // m_dbResolv is widened into a double field; the slot truncates it back with int().
        ui->doubleSpinBoxRev->setValue(m_pParam->m_dbResolv);
        ui->doubleSpinBoxDist->setValue(m_pParam->m_HelicalSpace);
        ui->checkBoxShowOrgImg->setChecked(m_pParam->m_bShowOrgImg);
    }
    m_bUpdate = true;
    return true;
}

// Any type other than 1 only records the type; labels already switched for type 1 are not switched
// back here.
void SprialLineSet::SetSprialType(int type)
{
    m_nType = type;
    if (type != 1)
        return;
    ui->labelRX->setText(LanguageManager::GetLanText("宽度"));
    ui->labelRY->setText(LanguageManager::GetLanText("高度"));
    ui->labelRev->setText(LanguageManager::GetLanText("分辨率"));
    ui->labelDist->hide();
    ui->doubleSpinBoxDist->hide();
    ui->checkBoxShowOrgImg->setText(LanguageManager::GetLanText("原图显示"));
}

void SprialLineSet::SetUIText()
{
    // The label is the translated word followed by a literal X or Y.
    ui->labelRX->setText(LanguageManager::GetLanText("半径") + QStringLiteral("X"));
    ui->labelRY->setText(LanguageManager::GetLanText("半径") + QStringLiteral("Y"));
    ui->labelRev->setText(LanguageManager::GetLanText("分辨率"));
    ui->labelDist->setText(LanguageManager::GetLanText("间距"));
    ui->checkBoxShowOrgImg->setText(LanguageManager::GetLanText("原图显示"));
}

void SprialLineSet::on_doubleSpinBoxRX_valueChanged(double value)
{
    if (m_bUpdate && m_pParam)
        m_pParam->m_dbRX = value;
}

void SprialLineSet::on_doubleSpinBoxRY_valueChanged(double value)
{
    if (m_bUpdate && m_pParam)
        m_pParam->m_dbRY = value;
}

void SprialLineSet::on_doubleSpinBoxRev_valueChanged(double value)
{
    if (m_bUpdate && m_pParam)
        m_pParam->m_dbResolv = int(value);
}

void SprialLineSet::on_doubleSpinBoxDist_valueChanged(double value)
{
    if (m_bUpdate && m_pParam)
        m_pParam->m_HelicalSpace = value;
}

void SprialLineSet::on_checkBoxShowOrgImg_stateChanged(int state)
{
    if (m_bUpdate && m_pParam)
        m_pParam->m_bShowOrgImg = state != Qt::Unchecked;
}
