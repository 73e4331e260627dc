/*
 * A panel that edits a PointSprialArrayParam in place: each combo or spin box change is written
 * straight into the struct it points to. While SetParam loads values, m_bUpdate is false, so the
 * change slots those loads trigger do not write back. UpdateUI shows the spacing or the count
 * field by generation type, and the interval field only for sort type 2.
 */
#include "PointArraySprials.h"

#include "FieldEdits.h"
#include "LanguageManager.h"
#include "ui_PointArraySprials.h"

PointArraySprials::PointArraySprials(PointSprialArrayParam* param, QWidget* parent)
    : QWidget(parent),
      ui(new Ui_PointArraySprials)
{
    ui->setupUi(this);
    // The order of the items fixes the indices stored in m_nGenType and m_nSortType, which
    // UpdateUI and the slots compare against 0 and 2.
    ui->comboBoxGenType->addItem(LanguageManager::GetLanText("点间隔"));
    ui->comboBoxGenType->addItem(LanguageManager::GetLanText("点数"));
    ui->comboBoxSortType->addItem(LanguageManager::GetLanText("顺序排点"));
    ui->comboBoxSortType->addItem(LanguageManager::GetLanText("对称排点"));
    ui->comboBoxSortType->addItem(LanguageManager::GetLanText("间隔排点"));
    ui->label->setText(LanguageManager::GetLanText("生成点方式"));
    ui->label_2->setText(LanguageManager::GetLanText("点排序方式"));
    ui->label_3->setText(LanguageManager::GetLanText("点间距"));
    ui->label_4->setText(LanguageManager::GetLanText("点数"));
    ui->label_5->setText(LanguageManager::GetLanText("排序间隔"));
    // The items must exist before SetParam sets the current indices.
    SetParam(param);    new FieldEdits(this);
}

PointArraySprials::~PointArraySprials()
{
    // The panel owns the generated ui object.
    delete ui;
}

bool PointArraySprials::SetParam(PointSprialArrayParam* param)
{
    m_bUpdate = false;
    m_pParam = param;
    // With no param, the fields keep their values; visibility is still refreshed.
    if (m_pParam) {
        ui->comboBoxGenType->setCurrentIndex(m_pParam->m_nGenType);
        ui->comboBoxSortType->setCurrentIndex(m_pParam->m_nSortType);
        ui->doubleSpinBoxDistance->setValue(m_pParam->m_dbDistance);
        ui->spinBoxPointNum->setValue(m_pParam->m_nPointNum);
        ui->spinBoxPointDistance->setValue(m_pParam->m_nPointDistance);
    }
    UpdateUI();
    // The slots write through only after this point.
    m_bUpdate = true;
    return true;
}

void PointArraySprials::UpdateUI()
{
    // Index 0 shows the spacing row and any other index shows the count row.
    const bool byDistance = ui->comboBoxGenType->currentIndex() == 0;
    ui->label_3->setVisible(byDistance);
    ui->doubleSpinBoxDistance->setVisible(byDistance);
    ui->label_4->setVisible(!byDistance);
    ui->spinBoxPointNum->setVisible(!byDistance);
    const bool byInterval = ui->comboBoxSortType->currentIndex() == 2;
    ui->label_5->setVisible(byInterval);
    ui->spinBoxPointDistance->setVisible(byInterval);
}

void PointArraySprials::on_comboBoxGenType_currentIndexChanged(int index)
{
    if (!m_bUpdate || !m_pParam)
        return;
    m_pParam->m_nGenType = index;
    // The generation type changes which rows are shown, so visibility is refreshed.
    UpdateUI();
}

void PointArraySprials::on_comboBoxSortType_currentIndexChanged(int index)
{
    if (!m_bUpdate || !m_pParam)
        return;
    m_pParam->m_nSortType = index;
    // Sort type only affects the interval row, so only that row is toggled here.
    ui->label_5->setVisible(index == 2);
    ui->spinBoxPointDistance->setVisible(index == 2);
}

void PointArraySprials::on_doubleSpinBoxDistance_valueChanged(double value)
{
    // Writes only once loading is done and there is a struct to write to.
    if (m_bUpdate && m_pParam)
        m_pParam->m_dbDistance = value;
}

void PointArraySprials::on_spinBoxPointNum_valueChanged(int value)
{
    if (m_bUpdate && m_pParam)
        m_pParam->m_nPointNum = value;
}

void PointArraySprials::on_spinBoxPointDistance_valueChanged(int value)
{
    if (m_bUpdate && m_pParam)
        m_pParam->m_nPointDistance = value;
}
