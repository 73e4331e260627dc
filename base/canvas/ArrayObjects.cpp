/*
 * Edits array parameters. The dialog opens with the caller's rows, columns and spacings, and the
 * circular fields are hidden. OK checks the requested copy count before storing any value, and
 * each field's value comes through FieldEdits, falling back on the stored one. The caller reads
 * the result through GetType, the two GetArrayParam overloads and RequestedCopies.
 */
#include "ArrayObjects.h"

#include "FieldEdits.h"
#include "LanguageManager.h"
#include "ModalSeam.h"
#include "ui_ArrayObjects.h"

namespace {
// Counts copies besides the original. Type 0 multiplies rows by columns, so 3 rows by 4 columns
// give 11; any other type gives count - 1, which is 4 for the default 5. The qint64 parameters
// keep the product of two large int counts from overflowing.
qint64 CopiesOf(int type, qint64 rows, qint64 columns, qint64 count)
{
    return type == 0 ? rows * columns - 1 : count - 1;
}
}

ArrayObjects::ArrayObjects(int rows, int columns, double rowSpacing, double columnSpacing,
                           QWidget* parent)
    : QDialog(parent),
      ui(new Ui_ArrayObjects),
      m_nRows(rows),
      m_nColumns(columns),
      m_dbRowSpacing(rowSpacing),
      m_dbColumnSpacing(columnSpacing)
{
    ui->setupUi(this);
    SetUIText();
    ui->spinBoxRowCnt->setValue(m_nRows);
    ui->spinBoxColCnt->setValue(m_nColumns);
    ui->doubleSpinBoxRowDist->setValue(m_dbRowSpacing);
    ui->doubleSpinBoxColDist->setValue(m_dbColumnSpacing);
    ui->spinBoxArrays->setValue(m_nCount);
    ui->doubleSpinBoxRadius->setValue(m_dbRadius);
    ui->doubleSpinBoxStartAngle->setValue(m_dbStartAngle);
    ui->doubleSpinBoxAngleIncrement->setValue(m_dbAngleIncrement);
    ui->checkBox->setChecked(m_bRotate);
    // Rectangular is selected and circular cannot be chosen, so the circular fields keep their
    // defaults and stay disabled as well as hidden.
    ui->radioButtonRect->setChecked(true);
    ui->radioButtonCircle->setEnabled(false);
    SetEnabled();
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             ui->radioButtonRect, ui->radioButtonCircle, ui->spinBoxArrays,
             ui->doubleSpinBoxStartAngle, ui->doubleSpinBoxRadius, ui->doubleSpinBoxAngleIncrement,
             ui->checkBox, ui->labelArrays, ui->labelRadius, ui->labelStartAngle,
             ui->labelAngleIncrement})
        hidden->hide();
    m_pEdits = new FieldEdits(this);
}

ArrayObjects::~ArrayObjects()
{
    delete ui;
}

void ArrayObjects::SetUIText()
{
    ui->radioButtonRect->setText(LanguageManager::GetLanText("矩形"));
    ui->radioButtonCircle->setText(LanguageManager::GetLanText("圆形"));
    ui->labelRowCnt->setText(LanguageManager::GetLanText("行数"));
    ui->labelRowDist->setText(LanguageManager::GetLanText("行距"));
    ui->labelColCnt->setText(LanguageManager::GetLanText("列数"));
    ui->labelColDist->setText(LanguageManager::GetLanText("列距"));
    ui->labelArrays->setText(LanguageManager::GetLanText("阵列数目"));
    ui->labelStartAngle->setText(LanguageManager::GetLanText("起始角度"));
    ui->labelRadius->setText(LanguageManager::GetLanText("半径"));
    ui->labelAngleIncrement->setText(LanguageManager::GetLanText("角度增量"));
    ui->checkBox->setText(LanguageManager::GetLanText("修改角度"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确定"));
}

void ArrayObjects::SetEnabled()
{
    // The rectangular fields follow the rect button and the circular ones its opposite, so exactly
    // one group is enabled at a time.
    const bool rect = ui->radioButtonRect->isChecked();
    for (QWidget* field : std::initializer_list<QWidget*>{
             ui->labelRowCnt, ui->spinBoxRowCnt, ui->labelRowDist, ui->doubleSpinBoxRowDist,
             ui->labelColCnt, ui->spinBoxColCnt, ui->labelColDist, ui->doubleSpinBoxColDist})
        field->setEnabled(rect);
    for (QWidget* field : std::initializer_list<QWidget*>{
             ui->labelArrays, ui->spinBoxArrays, ui->labelStartAngle, ui->doubleSpinBoxStartAngle,
             ui->labelRadius, ui->doubleSpinBoxRadius, ui->labelAngleIncrement,
             ui->doubleSpinBoxAngleIncrement, ui->checkBox})
        field->setEnabled(!rect);
}

// The slot runs on both checking and unchecking, so the fields also switch when the other button
// is chosen.
void ArrayObjects::on_radioButtonRect_toggled(bool)
{
    SetEnabled();
}

void ArrayObjects::GetArrayParam(int& rows, int& columns, double& rowSpacing,
                                 double& columnSpacing) const
{
    rows = m_nRows;
    columns = m_nColumns;
    rowSpacing = m_dbRowSpacing;
    columnSpacing = m_dbColumnSpacing;
}

void ArrayObjects::GetArrayParam(int& count, double& radius, double& startAngle,
                                 double& angleIncrement, bool& rotateCopies) const
{
    count = m_nCount;
    radius = m_dbRadius;
    startAngle = m_dbStartAngle;
    angleIncrement = m_dbAngleIncrement;
    rotateCopies = m_bRotate;
}

// Uses the type and counts stored at OK, or the constructor's values if OK was never pressed; for
// example, 2 rows by 3 columns give 5.
qint64 ArrayObjects::RequestedCopies() const
{
    return CopiesOf(m_nType, m_nRows, m_nColumns, m_nCount);
}

void ArrayObjects::on_pushButtonOK_clicked()
{
    // The type follows the rect button: 0 when it is checked, 1 otherwise, matching GetType.
    const int type = ui->radioButtonRect->isChecked() ? 0 : 1;
    // A field the operator left keeps the value it was given: the spacing
    // of the selection, which the field shows to three decimals only.
    const int rows = m_pEdits->Value(ui->spinBoxRowCnt, m_nRows);
    const int columns = m_pEdits->Value(ui->spinBoxColCnt, m_nColumns);
    const int count = m_pEdits->Value(ui->spinBoxArrays, m_nCount);
    // The limit is checked on the candidate values, so a refusal leaves every stored value as it
    // was. With the maximum at 99, 10 by 10 asks for 99 copies and passes, while 10 by 11 asks for
    // 109 and is refused.
    if (CopiesOf(type, rows, columns, count) > m_nMaxCopies) {
        ModalSeam::Inform(LanguageManager::GetLanText("提示"),
                          LanguageManager::GetLanText("阵列数目过大,请减少行数或列数"), this);
        return;
    }
    m_nColumns = columns;
    m_nRows = rows;
    m_dbRowSpacing = m_pEdits->Value(ui->doubleSpinBoxRowDist, m_dbRowSpacing);
    m_dbColumnSpacing = m_pEdits->Value(ui->doubleSpinBoxColDist, m_dbColumnSpacing);
    m_nType = type;
    m_nCount = count;
    m_dbRadius = m_pEdits->Value(ui->doubleSpinBoxRadius, m_dbRadius);
    m_dbStartAngle = m_pEdits->Value(ui->doubleSpinBoxStartAngle, m_dbStartAngle);
    m_dbAngleIncrement = m_pEdits->Value(ui->doubleSpinBoxAngleIncrement, m_dbAngleIncrement);
    m_bRotate = ui->checkBox->isChecked();
    accept();
}
