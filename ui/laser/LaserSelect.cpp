/*
 * Lets the operator pick the card/laser type, the fibre sub-type and automatic type detection, and
 * saves them at once on confirm. The constructor fills the type list with signals blocked, unticks
 * every sub-type radio, shows the stored values and records the shown type before the watcher
 * starts. ApllyLaser compares the widgets with the stored values and the watcher's edits, saves a
 * copy, and adopts that copy only once its file is written.
 */
#include "LaserSelect.h"
#include "ui_LaserSelect.h"

#include "LanguageManager.h"
#include "MachineBox.h"
#include "MarkingMParam_TQ.h"
#include "OperatorEdits.h"
#include "SystemActions.h"
#include "TQMarkCardLib.h"

LaserSelect::LaserSelect(QWidget* parent) : QDialog(parent), ui(new Ui::LaserSelect)
{
    ui->setupUi(this);
    SetUIText();
    m_radioButtons = {ui->radioButtonIPG20W, ui->radioButtonMOPA, ui->radioButtonYLPN, ui->radioButtonAPD};
    {
        // Adding the first entry makes it current; blocking keeps that change from reaching the
        // slot during setup.
        const QSignalBlocker blocker(ui->comboBoxLaserType);
        ui->comboBoxLaserType->addItems({QStringLiteral("FILBER"), QStringLiteral("YLR"), QStringLiteral("YAG"),
                                         QStringLiteral("SPI"), QStringLiteral("EP"), QStringLiteral("YLM")});
    }
    MarkingMParam_TQ* params = MarkingMParam_TQ::Instance();
    // Radio buttons of one parent exclude each other; none ticked needs that off for a moment.
    for (QRadioButton* button : m_radioButtons) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    const int subType = params->GetIPG100WType();
    // A stored sub-type outside 0 to 3 leaves all four radios unticked.
    if (subType >= 0 && subType < m_radioButtons.size())
        m_radioButtons[subType]->setChecked(true);
    ui->checkBox->setChecked(params->IsAutoSetCardType());
    // The stored type wins over a detected one.
    ui->comboBoxLaserType->setCurrentIndex(params->GetMarkCardType());
    LaserTypeChanged();
    // -1 here when the stored type has no entry.
    m_nShownType = ui->comboBoxLaserType->currentIndex();
    m_pEdits = new OperatorEdits(this);
    m_pEdits->Watch({ui->comboBoxLaserType, ui->checkBox});
    for (QRadioButton* button : m_radioButtons)
        m_pEdits->Watch({button});
}

LaserSelect::~LaserSelect()
{
    delete ui;
}

void LaserSelect::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("激光器主机设置"));
    ui->labelLaserType->setText(LanguageManager::GetLanText("激光器类型选择"));
    ui->textEdit->setPlainText(LanguageManager::GetLanText(
        "TQ_STAND：统一接口激光器类型（支持能量分光，时间分光，高速时间分光等激光器）"));
    ui->checkBox->setText(LanguageManager::GetLanText("自动识别卡类型"));
    ui->pushButton->setText(LanguageManager::GetLanText("确认"));
}

void LaserSelect::LaserTypeChanged()
{
    const bool fiber = ui->comboBoxLaserType->currentIndex() == MarkCard_FIBER;
    for (QRadioButton* button : m_radioButtons)
        button->setVisible(fiber);
}

void LaserSelect::on_comboBoxLaserType_currentIndexChanged(int)
{
    LaserTypeChanged();
}

int LaserSelect::DetectedTypeIndex(unsigned int word)
{
    // Example: word 0xA0 has bit 7 set and bits 5-6 equal to 1, giving 4 + 1 = 5, the YLM entry;
    // results run 0 to 7.
    return int(4 * ((word >> 7) & 1u) + ((word >> 5) & 3u));
}

void LaserSelect::on_checkBox_stateChanged(int)
{
    const bool automatic = ui->checkBox->isChecked();
    ui->comboBoxLaserType->setEnabled(!automatic);
    if (!automatic)
        return;
    unsigned int word = 0;
    // A non-zero return means no version word was read, and the list stays as it is.
    if (TQ_GetHdVer(&word) != 0)
        return;
    const int index = DetectedTypeIndex(word);
    // Indexes 6 and 7 have no entry and are ignored.
    if (index < ui->comboBoxLaserType->count())
        ui->comboBoxLaserType->setCurrentIndex(index);
}

bool LaserSelect::ApllyLaser()
{
    MarkingMParam_TQ* params = MarkingMParam_TQ::Instance();
    // A detected type comes from the operator ticking the automatic switch.
    const int index = ui->comboBoxLaserType->currentIndex();
    // A change from the shown entry also counts, so a type set by detection is saved; a blank
    // entry (-1) is never saved.
    const bool typeChosen =
        index >= 0 && (m_pEdits->IsEdited(ui->comboBoxLaserType) || index != m_nShownType);
    const bool autoChosen = m_pEdits->IsEdited(ui->checkBox);
    int subType = 0;
    // With no radio ticked, the sub-type counts as 0.
    for (int i = 0; i < m_radioButtons.size(); ++i) {
        if (m_radioButtons[i]->isChecked()) {
            subType = i;
            break;
        }
    }
    bool subTypeChosen = subType != params->GetIPG100WType();
    for (QRadioButton* button : m_radioButtons)
        subTypeChosen = subTypeChosen || m_pEdits->IsEdited(button);
    if (!typeChosen && !autoChosen && !subTypeChosen)
        return true;

    // Changes go into a copy so params changes only after the file is saved.
    MarkingMParam_TQ edited(*params);
    if (typeChosen)
        edited.SetMarkCardType(MarkCardType(index));
    if (autoChosen)
        edited.SetAutoSetCardType(ui->checkBox->isChecked());
    // The sub-type is always set, since the copy must carry the current tick once anything is
    // saved.
    edited.SetIPG100WType(FilberLaserType(subType));
    if (!edited.SaveParaData())
        return false;
    // Sync runs after the save succeeds and before params takes the copy.
    SystemActions::Instance().Sync();
    *params = edited;
    return true;
}

void LaserSelect::on_pushButton_clicked()
{
    if (!ApllyLaser()) {
        MachineBox::ShowSaveFailed({QStringLiteral("REDuroRiza.cfg")}, this);
        return;
    }
    accept();
}
