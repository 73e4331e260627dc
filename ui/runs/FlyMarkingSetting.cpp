#include "FlyMarkingSetting.h"
#include "ui_FlyMarkingSetting.h"

#include "LanguageManager.h"
#include "MachineBox.h"
#include "SystemParam.h"
#include "TQMarkCardLib.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>

namespace {
const int kEncoderRefreshMs = 100;
// The card library's settings file, which holds the fly values.
const QString kCardFile = QStringLiteral("REDuroRiza.cfg");

QString Tr(const char* text)
{
    return LanguageManager::GetLanText(text);
}
}

FlyMarkingSetting::FlyMarkingSetting(QWidget* parent) : TQDialog(parent), form(new Ui::FlyMarkingSetting)
{
    form->setupUi(this);
    SetUIText();
    InitParam();
    EncoderSrcChanged();
    FlyMarkTypeChanged();
    form->doubleSpinBoxEnRange->setEnabled(form->checkBoxEnableRange->isChecked());
    form->groupBoxFlyMarkRotate->hide();
    m_bReady = true;
}

FlyMarkingSetting::~FlyMarkingSetting()
{
    StopRefresh();
    delete form;
}

void FlyMarkingSetting::SetUIText()
{
    setWindowTitle(Tr("FlyMarkSetting"));
    form->labelEncPos->setText(Tr("EncPos"));
    form->labelEncSrc->setText(Tr("EncSrc"));
    form->labelFlyType->setText(Tr("FlyType"));
    form->labelPulseInterval->setText(Tr("PulseInterval"));
    form->labelInnerEncDir->setText(Tr("InnerEncDir"));
    form->labelExPulseDir->setText(Tr("ExPulseDir"));
    form->labelEncRange->setText(Tr("EncRange"));
    form->labelPulseMM->setText(Tr("PulseMM(mm)"));
    form->labelXPulseQyantity->setText(Tr("XPulseQyantity"));
    form->labelYPulseQyantity->setText(Tr("YPulseQyantity"));
    form->checkBoxEnableInnerEnc->setText(Tr("EnableInnerEnc"));
    form->checkBoxEnableRange->setText(Tr("EnableEncRange"));
    form->pushButtonSetPos->setText(Tr("SetEncPos"));
    form->pushButtonSave->setText(Tr("Save"));
    form->groupBoxFlyMarkLine->setTitle(Tr("LineMarkParam"));
    form->groupBoxFlyMarkRotate->setTitle(Tr("RotateMarkParam"));
    form->comboBoxFlyType->addItem(Tr("FlyTypeLine"));
    form->comboBoxEncSrc->addItems({Tr("InnerEncoder"), Tr("OuterEncoder")});
    form->comboBoxInEncDir->addItems({Tr("ForwardDir"), Tr("OppositeDir")});
    form->comboBoxExEnDir->addItems({Tr("ForwardDir"), Tr("OppositeDir")});
}

void FlyMarkingSetting::InitParam()
{
    const SystemParam* settings = SystemParam::Instance();
    // A stored value the controls cannot show (beyond a range, more
    // decimals, a direction with no entry) stays until the operator edits it.
    form->comboBoxEncSrc->setCurrentIndex(settings->FlyMarkIsUsedExEnc() ? 1 : 0);
    form->checkBoxEnableInnerEnc->setChecked(settings->FlyMarkIsEnInnerEnc());
    m_Period.ShowInRange(form->spinBoxPulseDist, settings->FlyMarkGetInnerEncPeriod());
    m_InnerDir.Show(form->comboBoxInEncDir, settings->FlyMarkGetInnerEncDir());
    m_OuterDir.Show(form->comboBoxExEnDir, settings->FlyMarkGetOuterEncDir());
    form->checkBoxEnableRange->setChecked(settings->FlyMarkIsEncRangeEn());
    m_Range.ShowInRange(form->doubleSpinBoxEnRange, settings->FlyMarkGetEncRange());
    m_PulsesPerMm.ShowInRange(form->doubleSpinBoxPPM, settings->FlyMarkGetEncPPM());
    double x = 1.0, y = 1.0;
    settings->FlyMarkGetPluseQua(x, y);
    m_XFactor.ShowInRange(form->doubleSpinBoxXPulseQyantity, x);
    m_YFactor.ShowInRange(form->doubleSpinBoxYPulseQyantity, y);
}

void FlyMarkingSetting::EncoderSrcChanged()
{
    const bool external = form->comboBoxEncSrc->currentIndex() == 1;
    form->checkBoxEnableInnerEnc->setEnabled(!external);
    form->spinBoxPulseDist->setEnabled(!external);
    form->comboBoxInEncDir->setEnabled(!external);
    form->comboBoxExEnDir->setEnabled(external);
}

void FlyMarkingSetting::FlyMarkTypeChanged()
{
    const bool line = form->comboBoxFlyType->currentIndex() == 0;
    form->groupBoxFlyMarkLine->setEnabled(line);
    form->groupBoxFlyMarkRotate->setEnabled(!line);
}

void FlyMarkingSetting::on_comboBoxEncSrc_currentIndexChanged(int index)
{
    Q_UNUSED(index);
    if (m_bReady)
        EncoderSrcChanged();
}

void FlyMarkingSetting::on_checkBoxEnableRange_stateChanged(int state)
{
    if (m_bReady)
        form->doubleSpinBoxEnRange->setEnabled(state == Qt::Checked);
}

void FlyMarkingSetting::on_comboBoxFlyType_currentIndexChanged(int index)
{
    Q_UNUSED(index);
    if (m_bReady)
        FlyMarkTypeChanged();
}

// The values go into a copy of the settings, which is saved first: the
// settings in use, and the card (the card library reads the fly values from
// its settings file), take them only once the files hold them. On a failure
// the dialog keeps the operator's values for another Save.
void FlyMarkingSetting::on_pushButtonSave_clicked()
{
    SystemParam* settings = SystemParam::Instance();
    SystemParam edited(*settings);
    TakeValues(edited);
    QStringList unwritten;
    if (edited.Save(&unwritten))
        *settings = edited;
    else if (unwritten.size() == 1)
        settings->Read(); // one of the two files took the new values: memory follows the files
    if (!unwritten.contains(kCardFile))
        TQ_SetFlyPara();
    if (!unwritten.isEmpty())
        MachineBox::ShowSaveFailed(unwritten, this);
}

void FlyMarkingSetting::TakeValues(SystemParam& settings) const
{
    settings.FlyMarkSetUsedExEnc(form->comboBoxEncSrc->currentIndex() != 0);
    settings.FlyMarkSetEnInnerEnc(form->checkBoxEnableInnerEnc->isChecked());
    settings.FlyMarkSetInnerEncPeriod(m_Period.Value());
    settings.FlyMarkSetInnerEncDir(m_InnerDir.Value());
    settings.FlyMarkSetOuterEncDir(m_OuterDir.Value());
    settings.FlyMarkSetEncRangeEn(form->checkBoxEnableRange->isChecked());
    // Whole pulses: the values are cut toward zero.
    settings.FlyMarkSetEncRange(static_cast<int>(m_Range.Value()));
    settings.FlyMarkSetEncPPM(static_cast<int>(m_PulsesPerMm.Value()));
    settings.FlyMarkSetPluseQua(m_XFactor.Value(), m_YFactor.Value());
}

void FlyMarkingSetting::on_pushButtonSetPos_clicked()
{
    TQ_SetFlyEncInitPos(form->spinBox_2->value());
}

void FlyMarkingSetting::showEvent(QShowEvent* event)
{
    if (m_nTimerId < 0)
        m_nTimerId = startTimer(kEncoderRefreshMs);
    TQDialog::showEvent(event);
}

void FlyMarkingSetting::closeEvent(QCloseEvent* event)
{
    StopRefresh();
    TQDialog::closeEvent(event);
}

// Esc and reject() hide the dialog without a close event: the card is not
// asked for the encoder behind a dialog nobody sees.
void FlyMarkingSetting::hideEvent(QHideEvent* event)
{
    StopRefresh();
    TQDialog::hideEvent(event);
}

void FlyMarkingSetting::StopRefresh()
{
    if (m_nTimerId >= 0)
        killTimer(m_nTimerId);
    m_nTimerId = -1;
}

void FlyMarkingSetting::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_nTimerId) {
        TQDialog::timerEvent(event);
        return;
    }
    int position = 0;
    TQ_GetEncPos(&position);
    form->lineEditEncPos->setText(QString::number(position));
}
