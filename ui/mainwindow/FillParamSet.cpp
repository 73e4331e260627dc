/*
 * Edits a private copy of the fill passes. The radio buttons choose which pass the shared per-pass
 * widgets show. LoadPass fills those widgets with m_bLoaded cleared, so the change signals it
 * triggers write nothing. Afterwards each widget slot writes its field into the pass through
 * Editing(). The edge and fill-first flags follow their check boxes at once; ShowSimple is read
 * only when OK is pressed.
 */
#include "FillParamSet.h"
#include "ui_FillParamSet.h"

#include "FieldEdits.h"
#include "LanguageManager.h"

namespace {
// The layer combo shows 1 to 20, while the stored m_nLayer is the combo index 0 to 19.
const int kLayers = 20;
// The position in this list is the value stored in m_nFillType.
const char* const kFillTypes[] = {"单向填充", "来回填充", "整体弓形", "分段弓形", "回形填充"};
}

FillParamSet::FillParamSet(QVector<FillParam> params, bool markEdge, bool fillFirst, bool showSimple,
                           QWidget* parent)
    : QDialog(parent), ui(new Ui::FillParamSet)
{
    ui->setupUi(this);
    // Not loaded yet: the check only enables the pass's group.
    ui->checkBoxEnableFill->setChecked(true);

    // After the resize, LoadPass can always index passes 0 to 2.
    params.resize(kPasses);
    m_vecFillParams = params;
    m_bMarkEdge = markEdge;
    m_bFillFirst = fillFirst;
    m_bShowSimple = showSimple;

    for (const char* type : kFillTypes)
        ui->comboBoxFillType->addItem(LanguageManager::GetLanText(type));
    for (int layer = 1; layer <= kLayers; ++layer)
        ui->comboBoxFillLayer->addItem(QString::number(layer));
    // These calls can fire the flag slots, which store the same values the constructor was given.
    ui->checkBoxEnableEdge->setChecked(markEdge);
    ui->checkBoxMarkFillFirst->setChecked(fillFirst);

    // When this changes the button's state, its toggled slot loads pass 0 and sets m_bLoaded;
    // until then the per-pass slots write nothing.
    ui->radioButtonFill1->setChecked(true);
    ui->checkBoxShowSimple->setChecked(showSimple);
    SetUIText();
    new FieldEdits(this);
}

FillParamSet::~FillParamSet()
{
    delete ui;
}

void FillParamSet::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("填充设置"));
    const QString fill = LanguageManager::GetLanText("填充");
    ui->radioButtonFill1->setText(fill + QLatin1Char('1'));
    ui->radioButtonFill2->setText(fill + QLatin1Char('2'));
    ui->radioButtonFill3->setText(fill + QLatin1Char('3'));
    ui->checkBoxEnableEdge->setText(LanguageManager::GetLanText("使能轮廓"));
    ui->checkBoxMarkFillFirst->setText(LanguageManager::GetLanText("先打填充"));
    ui->checkBoxEnableFill->setText(LanguageManager::GetLanText("使能填充"));
    ui->labelFillType->setText(LanguageManager::GetLanText("填充类型"));
    ui->labelFillDist->setText(LanguageManager::GetLanText("填充间距"));
    ui->labelFillAngle->setText(LanguageManager::GetLanText("填充角度"));
    ui->labelFillLayer->setText(LanguageManager::GetLanText("填充层号"));
    ui->labelFillOffset->setText(LanguageManager::GetLanText("填充缩进"));
    ui->labelEdgeCnt->setText(LanguageManager::GetLanText("绕边次数"));
    ui->checkBoxShowSimple->setText(LanguageManager::GetLanText("ShowSimple"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确定"));
    ui->pushButtonOKCancel->setText(LanguageManager::GetLanText("取消"));
}

void FillParamSet::LoadPass(int index)
{
    // Without this guard, each setValue below would write pass index's values into the previous
    // pass, because m_nCurrent still names the old one until the end.
    m_bLoaded = false;
    const FillParam& pass = m_vecFillParams[index];
    ui->checkBoxEnableFill->setChecked(pass.m_bEnable);
    ui->comboBoxFillType->setCurrentIndex(pass.m_nFillType);
    ui->doubleSpinBoxFillDist->setValue(pass.m_dbDistance);
    ui->doubleSpinBoxFillAngle->setValue(pass.m_dbAngle);
    ui->doubleSpinBoxFillOffset->setValue(pass.m_dbOffset);
    ui->spinBoxEdgeCnt->setValue(pass.m_nEdgeCnt);
    ui->comboBoxFillLayer->setCurrentIndex(pass.m_nLayer);
    m_bLoaded = true;
    m_nCurrent = index;
}

FillParam* FillParamSet::Editing()
{
    return m_bLoaded ? &m_vecFillParams[m_nCurrent] : nullptr;
}

void FillParamSet::on_radioButtonFill1_toggled(bool checked)
{
    // toggled also fires for the button being unchecked; only the newly checked one loads its
    // pass.
    if (checked)
        LoadPass(0);
}

void FillParamSet::on_radioButtonFill2_toggled(bool checked)
{
    if (checked)
        LoadPass(1);
}

void FillParamSet::on_radioButtonFill3_toggled(bool checked)
{
    if (checked)
        LoadPass(2);
}

void FillParamSet::on_checkBoxEnableFill_stateChanged(int state)
{
    if (FillParam* pass = Editing())
        pass->m_bEnable = state != Qt::Unchecked;
    // The group follows the check even while a pass is loading, so a disabled pass greys out its
    // fields.
    ui->groupBox->setEnabled(state != Qt::Unchecked);
}

void FillParamSet::on_comboBoxFillType_currentIndexChanged(int index)
{
    if (FillParam* pass = Editing())
        pass->m_nFillType = index;
}

void FillParamSet::on_doubleSpinBoxFillDist_valueChanged(double value)
{
    if (FillParam* pass = Editing())
        pass->m_dbDistance = value;
}

void FillParamSet::on_doubleSpinBoxFillAngle_valueChanged(double value)
{
    if (FillParam* pass = Editing())
        pass->m_dbAngle = value;
}

void FillParamSet::on_comboBoxFillLayer_currentIndexChanged(int index)
{
    // Example: the item shown as "3" is stored as layer 2.
    if (FillParam* pass = Editing())
        pass->m_nLayer = index;
}

void FillParamSet::on_doubleSpinBoxFillOffset_valueChanged(double value)
{
    if (FillParam* pass = Editing())
        pass->m_dbOffset = value;
}

void FillParamSet::on_spinBoxEdgeCnt_valueChanged(int value)
{
    if (FillParam* pass = Editing())
        pass->m_nEdgeCnt = value;
}

void FillParamSet::on_checkBoxEnableEdge_stateChanged(int state)
{
    // These two flags apply to the whole object rather than to one pass.
    m_bMarkEdge = state != Qt::Unchecked;
}

void FillParamSet::on_checkBoxMarkFillFirst_stateChanged(int state)
{
    m_bFillFirst = state != Qt::Unchecked;
}

void FillParamSet::on_pushButtonOK_clicked()
{
    // On cancel, m_bShowSimple keeps the value the constructor was given.
    m_bShowSimple = ui->checkBoxShowSimple->isChecked();
    accept();
}

void FillParamSet::on_pushButtonOKCancel_clicked()
{
    reject();
}
