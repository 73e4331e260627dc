/*
 * Dialog that edits one Conveyra step. The constructor fills the lists, loads the step's values
 * through InitFromInstance and sets which controls show or are enabled from the loaded choices;
 * the toggled slots then keep that in step as the operator changes type or operation. Nothing
 * reaches the step until OK, when ExitSaveParam writes every field back and the dialog is
 * accepted, which is what SetSub waits for. The buttons in m_operations stand in Operation order,
 * so a button's index is the stored operation.
 */
#include "FlyMarkSetting.h"

#include "Conveyra.h"
#include "LanguageManager.h"
#include "SystemParam.h"
#include "ui_FlyMarkSetting.h"

#include <cmath>

namespace {
// Highest pass count offered in the buffer list.
const int kMaxBufferCount = 20;
}

FlyMarkSetting::FlyMarkSetting(Conveyra* step, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_FlyMarkSetting),
      m_pStep(step)
{
    ui->setupUi(this);
    // Order 0 to 4 as in Operation, so index and stored value convert directly.
    m_operations = {ui->radioButtonResetEnc, ui->radioButtonJump2WaitEnc, ui->radioButtonOpenFlyMark,
                    ui->radioButtonCloseFlyMark, ui->radioButtonWaitEnc};
    ui->comboBoxEncDir->addItem(LanguageManager::GetLanText("Forword"));
    ui->comboBoxEncDir->addItem(LanguageManager::GetLanText("Opposite"));
    // Item 0 is no limit and item n reads n, so the list position equals the pass count it names.
    ui->comboBox->addItem(LanguageManager::GetLanText("UnLimite"));
    for (int count = 1; count <= kMaxBufferCount; ++count)
        ui->comboBox->addItem(QString::number(count));
    ui->comboBox->setMaxVisibleItems(10);
    // With this style the popup is a scrolling list that keeps to the ten visible items.
    ui->comboBox->setStyleSheet(QStringLiteral("QComboBox{combobox-popup:0;}"));
    SetUIText();
    InitFromInstance();
    // The layer number stays hidden; its value is still loaded and written back.
    ui->spinBox->hide();
    // Set from the checked buttons after loading, so visibility matches the stored operation
    // whichever toggles fired during loading.
    const bool jumps = ui->radioButtonJump2WaitEnc->isChecked();
    ui->label->setVisible(jumps);
    ui->comboBox->setVisible(jumps);
    const bool waits = ui->radioButtonWaitEnc->isChecked();
    ui->groupBox->setEnabled(waits);
    ui->comboBoxEncDir->setEnabled(waits);
    ui->spinBoxPulse->setEnabled(waits);
    // Running after SetUIText, the follow-mode button's text here replaces the one set there.
    ui->radioButtonCut->setText(LanguageManager::GetLanText("跟随模式"));
    ui->label_7->setText(LanguageManager::GetLanText("振镜跳转"));
    ui->label_2->setText(LanguageManager::GetLanText("开光位置"));
    ui->label_9->setText(LanguageManager::GetLanText("脉冲"));
    ui->label_10->setText(LanguageManager::GetLanText("脉冲"));
    ui->label_8->setText(LanguageManager::GetLanText("关光位置"));
}

FlyMarkSetting::~FlyMarkSetting() = default;

void FlyMarkSetting::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("FlyMarkSet"));
    ui->groupBoxFlyMode->setTitle(LanguageManager::GetLanText("FlyMode"));
    ui->radioButtonNoral->setText(LanguageManager::GetLanText("NormalFlyMark"));
    ui->radioButtonCut->setText(LanguageManager::GetLanText("FlyCut"));
    ui->label_3->setText(LanguageManager::GetLanText("EncDir"));
    ui->label_4->setText(LanguageManager::GetLanText("EncPos"));
    ui->label_6->setText(LanguageManager::GetLanText("Pulse"));
    ui->groupBox->setTitle(LanguageManager::GetLanText("Calc"));
    ui->pushButtonCalc->setText(LanguageManager::GetLanText("Calc"));
    ui->radioButtonResetEnc->setText(LanguageManager::GetLanText("ResetEncoder"));
    ui->radioButtonJump2WaitEnc->setText(LanguageManager::GetLanText("JumpToEncode"));
    ui->label->setText(LanguageManager::GetLanText("BufCnt"));
    ui->radioButtonOpenFlyMark->setText(LanguageManager::GetLanText("OpenFlyInBuf"));
    ui->radioButtonCloseFlyMark->setText(LanguageManager::GetLanText("CloseFlyInBuf"));
    ui->radioButtonWaitEnc->setText(LanguageManager::GetLanText("WaitEncode"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("OK"));
}

void FlyMarkSetting::InitFromInstance()
{
    // Any type other than NormalFly shows as follow mode.
    if (m_pStep->m_FlyType != Conveyra::NormalFly)
        ui->radioButtonCut->setChecked(true);
    else
        ui->radioButtonNoral->setChecked(true);
    // Exclusive buttons refuse to be unchecked; the exclusion is lifted for it.
    for (QRadioButton* button : m_operations) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    // An operation outside 0 to 4 leaves no button checked; ExitSaveParam then keeps the stored
    // value.
    if (m_pStep->m_FlyOperation >= 0 && m_pStep->m_FlyOperation < m_operations.size())
        m_operations[m_pStep->m_FlyOperation]->setChecked(true);
    // Stored values the controls cannot show stay until the operator edits
    // their control; the layer number alone comes back held in its range.
    m_BufCnt.Show(ui->comboBox, m_pStep->m_BufCnt);
    ui->spinBox->setValue(m_pStep->m_LayerNo);
    // Item 1 is passed for any non-zero direction, 0 otherwise.
    m_EncDir.Show(ui->comboBoxEncDir, m_pStep->m_EncDir, m_pStep->m_EncDir != 0 ? 1 : 0);
    // Read through the lock, as marking may raise the position at the same time.
    m_EncPos.ShowInRange(ui->spinBoxPulse, m_pStep->EncPos());
    m_JumpX.ShowInRange(ui->doubleSpinBoxMoveScanX, m_pStep->m_JumpX);
    m_JumpY.ShowInRange(ui->doubleSpinBoxMoveScanY, m_pStep->m_JumpY);
    m_LaserOn.ShowInRange(ui->spinBox_2, m_pStep->m_LaserOnPos);
    m_LaserOff.ShowInRange(ui->spinBox_3, m_pStep->m_LaserOffPos);

    const bool follows = Follows();
    // Galvo offsets belong only to a follow-mode reset and laser positions only to a follow-mode
    // open, so both start hidden otherwise.
    ShowGalvo(follows && ui->radioButtonResetEnc->isChecked());
    ShowLaserPositions(follows && ui->radioButtonOpenFlyMark->isChecked());
}

bool FlyMarkSetting::Follows() const
{
    return ui->radioButtonCut->isChecked();
}

void FlyMarkSetting::ShowGalvo(bool show)
{
    ui->label_7->setVisible(show);
    ui->doubleSpinBoxMoveScanX->setVisible(show);
    ui->doubleSpinBoxMoveScanY->setVisible(show);
}

void FlyMarkSetting::ShowLaserPositions(bool show)
{
    for (QWidget* w : {static_cast<QWidget*>(ui->label_2), static_cast<QWidget*>(ui->spinBox_2),
                       static_cast<QWidget*>(ui->label_9), static_cast<QWidget*>(ui->label_8),
                       static_cast<QWidget*>(ui->spinBox_3), static_cast<QWidget*>(ui->label_10)})
        w->setVisible(show);
}

void FlyMarkSetting::on_radioButtonCut_toggled(bool checked)
{
    // Switching to normal hides both follow-mode groups and disables the calculation group.
    if (!checked) {
        ShowGalvo(false);
        ShowLaserPositions(false);
        ui->groupBox->setEnabled(false);
        return;
    }
    // In follow mode only a reset or an open step changes anything; other operations leave
    // visibility as it is.
    if (ui->radioButtonResetEnc->isChecked()) {
        ShowGalvo(true);
        ui->groupBox->setEnabled(false);
    } else if (ui->radioButtonOpenFlyMark->isChecked()) {
        ShowLaserPositions(true);
        ui->groupBox->setEnabled(true);
    }
}

void FlyMarkSetting::on_radioButtonResetEnc_toggled(bool)
{
    // Both buttons of a switch fire this, one unchecking and one checking, so the checked state is
    // read instead of the argument.
    ShowGalvo(Follows() && ui->radioButtonResetEnc->isChecked());
}

void FlyMarkSetting::on_radioButtonJump2WaitEnc_toggled(bool checked)
{
    // The pass count only matters for a jump step.
    ui->label->setVisible(checked);
    ui->comboBox->setVisible(checked);
}

void FlyMarkSetting::on_radioButtonOpenFlyMark_toggled(bool)
{
    // Like the reset slot, reads the checked state because the unchecking toggle arrives here as
    // well.
    const bool show = Follows() && ui->radioButtonOpenFlyMark->isChecked();
    ShowLaserPositions(show);
    ui->groupBox->setEnabled(show);
}

void FlyMarkSetting::on_radioButtonWaitEnc_toggled(bool checked)
{
    // Direction, pulse count and the calculation group serve a wait step and turn off when another
    // operation is chosen.
    ui->groupBox->setEnabled(checked);
    ui->comboBoxEncDir->setEnabled(checked);
    ui->spinBoxPulse->setEnabled(checked);
}

void FlyMarkSetting::on_pushButtonCalc_clicked()
{
    const SystemParam* settings = SystemParam::Instance();
    const int pulsesPerMm = settings ? settings->FlyMarkGetEncPPM() : 0;
    // Millimetres times pulses per millimetre, cut toward zero and held to the spin box's range:
    // 12.5 mm at 80 per mm gives 1000. Without settings it is 0, then raised to the minimum.
    const double pulses = std::trunc(ui->doubleSpinBox->value() * pulsesPerMm);
    const double held = std::max<double>(ui->spinBoxPulse->minimum(), std::min<double>(ui->spinBoxPulse->maximum(), pulses));
    ui->spinBoxPulse->setValue(static_cast<int>(held));
}

void FlyMarkSetting::ExitSaveParam()
{
    m_pStep->m_FlyType = ui->radioButtonNoral->isChecked() ? Conveyra::NormalFly : Conveyra::FollowMode;
    // The first checked button gives the operation; with none checked the stored one stays.
    for (int i = 0; i < m_operations.size(); ++i) {
        if (m_operations[i]->isChecked()) {
            m_pStep->m_FlyOperation = i;
            break;
        }
    }
    m_pStep->m_BufCnt = m_BufCnt.Value();
    m_pStep->m_LayerNo = ui->spinBox->value();
    m_pStep->m_EncDir = m_EncDir.Value();
    // Written through the lock for the same reason it is read through it.
    m_pStep->SetEncPos(m_EncPos.Value());
    m_pStep->m_JumpX = m_JumpX.Value();
    m_pStep->m_JumpY = m_JumpY.Value();
    m_pStep->m_LaserOnPos = m_LaserOn.Value();
    m_pStep->m_LaserOffPos = m_LaserOff.Value();
}

void FlyMarkSetting::on_pushButtonOK_clicked()
{
    // Saving before accept means the step already holds the new values when SetSub sees Accepted.
    ExitSaveParam();
    accept();
}
