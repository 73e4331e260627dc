/*
 * Edits a private copy of 16 QCW laser waveform records, one at a time. The wave box picks a
 * record, and ChangeSelectWave loads it into the fields. Each field's change slot writes its value
 * into the selected record through EditedWave. EditedWave returns null while m_bReady is false,
 * that is during construction and while a record is being loaded, so loading never writes back.
 * Changes to mean power, peak, pulse width and power used recompute the read-only frequency and
 * minimum-interval boxes. The mode box shows either the QCW rows or the PWM rows.
 */
#include "FormLYLaserWave.h"
#include "ui_FormLYLaserWave.h"

#include "FieldEdits.h"
#include "LanguageManager.h"
#include "SystemParam.h"

#include <cmath>

namespace {
const int kPSeries = 1;
}

FormLYLaserWave::FormLYLaserWave(const LYQCWWave* waves, QWidget* parent)
    : QWidget(parent), ui(new Ui::FormLYLaserWave)
{
    ui->setupUi(this);
    // Copies exactly WaveCount records, so the caller must supply all 16.
    for (int n = 0; n < WaveCount; ++n)
        m_waves[n] = waves[n];
    for (int n = 0; n < WaveCount; ++n)
        ui->comboBoxWaveNum->addItem(LanguageManager::GetLanText("波形号") + QString::number(n));
    ui->comboBoxLaserModel->addItems({QStringLiteral("QCW"), QStringLiteral("PWM")});
    ui->comboBoxWaveNum->setCurrentIndex(0);
    // The index is already 0, so setCurrentIndex emits nothing. The first wave is loaded
    // explicitly, now that the mode box holds its two entries.
    ChangeSelectWave();
    // Both boxes are computed by CalcFreWaitTime, never typed.
    ui->spinBoxFre->setReadOnly(true);
    ui->spinBoxWaitTIme->setReadOnly(true);
    // Only the gas- and eye-delay rows are hidden; their values are still loaded and stored.
    if (SystemParam::Instance()->GetLayLaserType() == kPSeries) {
        for (QWidget* widget : {static_cast<QWidget*>(ui->label_10), static_cast<QWidget*>(ui->label_11),
                                static_cast<QWidget*>(ui->doubleSpinBoxGasDelay),
                                static_cast<QWidget*>(ui->doubleSpinBoxEyeDelay)})
            widget->setVisible(false);
    }
    SetUIText();
    // A value retyped as the field shows it is stored like any other: the
    // record may hold more decimals than the field, or a value beyond its range.
    new FieldEdits(this);
    // Set only now, so slots fired during setup store nothing.
    m_bReady = true;
}

FormLYLaserWave::~FormLYLaserWave()
{
    delete ui;
}

void FormLYLaserWave::SetUIText()
{
    const std::pair<QLabel*, const char*> captions[] = {
        {ui->label, "波形号"},           {ui->labelLaserModel, "出光模式"}, {ui->label_7, "PWM峰值"},
        {ui->label_8, "PWM频率"},        {ui->label_9, "PWM占空比"},    {ui->labelMeanPower, "平均功率(W)"},
        {ui->label_3, "峰值(W)"},        {ui->label_4, "脉宽(ms)"},     {ui->label_2, "功率利用率"},
        {ui->label_5, "频率(HZ)"},       {ui->label_6, "最小出光间隔(ms)"}, {ui->label_10, "吹气延时"},
        {ui->label_11, "眼闸延时"},
    };
    for (const auto& caption : captions)
        caption.first->setText(LanguageManager::GetLanText(caption.second));
}

LYQCWWave* FormLYLaserWave::EditedWave()
{
    const int index = ui->comboBoxWaveNum->currentIndex();
    // Also null when the wave box has no current entry (index -1).
    if (!m_bReady || index < 0 || index >= WaveCount)
        return nullptr;
    return &m_waves[index];
}

void FormLYLaserWave::ChangeSelectWave()
{
    const int index = ui->comboBoxWaveNum->currentIndex();
    if (index < 0 || index >= ui->comboBoxWaveNum->count())
        return;
    // Restores the earlier flag instead of setting it true, so a load during construction leaves
    // it false.
    const bool ready = m_bReady;
    m_bReady = false;
    const LYQCWWave& wave = m_waves[index];
    ui->comboBoxLaserModel->setCurrentIndex(wave.LaserMode);
    // The box shows whichever mode the record has, also when the index did not change.
    on_comboBoxLaserModel_currentIndexChanged(ui->comboBoxLaserModel->currentIndex());
    ui->doubleSpinBoxPulseWidth->setValue(wave.PulseWidth);
    ui->doubleSpinBoxPeck->setValue(wave.Peck);
    ui->doubleSpinBoxMeanPower->setValue(wave.MeanPower);
    ui->spinBoxPowerUsed->setValue(static_cast<int>(wave.PowerUsed));
    ui->doubleSpinBoxPWMPeak->setValue(wave.PWMPeak);
    ui->doubleSpinBoxPWMFRE->setValue(wave.PWMFRE);
    ui->doubleSpinBoxPWM->setValue(wave.PWM);
    ui->doubleSpinBoxGasDelay->setValue(wave.GasDelay);
    ui->doubleSpinBoxEyeDelay->setValue(wave.EyeDelay);
    // Recomputed from the loaded fields, not from slots, which are blocked while m_bReady is
    // false.
    CalcFreWaitTime();
    m_bReady = ready;
}

void FormLYLaserWave::FrequencyAndInterval(double meanPower, double peak, double pulseWidthMs, double& frequency,
                                           double& intervalMs)
{
    frequency = 0;
    intervalMs = 0;
    // Pulse energy in J. For a mean power of 100 W, a peak of 1000 W and 2 ms: energy 2 J,
    // frequency 50 Hz, period 20000 µs, pulse 2000 µs, interval 18 ms.
    const double energy = pulseWidthMs * peak / 1000.0;
    // The negated comparison also rejects NaN.
    if (!(energy > 0) || !std::isfinite(energy))
        return;
    frequency = meanPower / energy;
    // A zero or negative mean power gives frequency 0 and interval 0.
    if (!(frequency > 0) || !std::isfinite(frequency)) {
        frequency = 0;
        return;
    }
    const double periodUs = 1000000.0 / frequency;
    const double pulseUs = pulseWidthMs * 1000.0;
    // When the pulse is at least one period long, the interval stays 0.
    if (pulseUs < periodUs)
        intervalMs = (periodUs - pulseUs) / 1000.0;
}

void FormLYLaserWave::CalcFreWaitTime()
{
    double frequency = 0;
    double interval = 0;
    FrequencyAndInterval(ui->doubleSpinBoxMeanPower->value(), ui->doubleSpinBoxPeck->value(),
                         ui->doubleSpinBoxPulseWidth->value(), frequency, interval);
    // Capped at the int maximum first, because a tiny energy can give a frequency too large for
    // int.
    ui->spinBoxFre->setValue(static_cast<int>(std::min(frequency, 2147483647.0)));
    ui->spinBoxWaitTIme->setValue(interval);
}

void FormLYLaserWave::on_comboBoxWaveNum_currentIndexChanged(int)
{
    ChangeSelectWave();
}

void FormLYLaserWave::on_comboBoxLaserModel_currentIndexChanged(int index)
{
    // Index 0 is QCW, in the order the modes were added. Any other index, -1 included, shows the
    // PWM rows.
    const bool qcw = index == 0;
    QWidget* qcwRows[] = {ui->labelMeanPower, ui->doubleSpinBoxMeanPower, ui->label_3,     ui->doubleSpinBoxPeck,
                          ui->label_4,        ui->doubleSpinBoxPulseWidth, ui->label_2,    ui->spinBoxPowerUsed,
                          ui->label_5,        ui->spinBoxFre,              ui->label_6,    ui->spinBoxWaitTIme};
    QWidget* pwmRows[] = {ui->label_7, ui->doubleSpinBoxPWMPeak, ui->label_8,
                          ui->doubleSpinBoxPWMFRE, ui->label_9, ui->doubleSpinBoxPWM};
    for (QWidget* widget : qcwRows)
        widget->setVisible(qcw);
    for (QWidget* widget : pwmRows)
        widget->setVisible(!qcw);
    // The mode is stored only once the form is ready and a wave is selected.
    if (LYQCWWave* wave = EditedWave())
        wave->LaserMode = index;
}

void FormLYLaserWave::on_doubleSpinBoxMeanPower_valueChanged(double value)
{
    if (LYQCWWave* wave = EditedWave()) {
        wave->MeanPower = value;
        CalcFreWaitTime();
    }
}

void FormLYLaserWave::on_doubleSpinBoxPeck_valueChanged(double value)
{
    if (LYQCWWave* wave = EditedWave()) {
        wave->Peck = value;
        CalcFreWaitTime();
    }
}

void FormLYLaserWave::on_doubleSpinBoxPulseWidth_valueChanged(double value)
{
    if (LYQCWWave* wave = EditedWave()) {
        wave->PulseWidth = value;
        CalcFreWaitTime();
    }
}

void FormLYLaserWave::on_spinBoxPowerUsed_valueChanged(int value)
{
    if (LYQCWWave* wave = EditedWave()) {
        wave->PowerUsed = value;
        CalcFreWaitTime();
    }
}

void FormLYLaserWave::on_doubleSpinBoxPWMPeak_valueChanged(double value)
{
    // The PWM and delay fields do not feed the computed boxes, so no recalculation follows.
    if (LYQCWWave* wave = EditedWave())
        wave->PWMPeak = value;
}

void FormLYLaserWave::on_doubleSpinBoxPWMFRE_valueChanged(double value)
{
    if (LYQCWWave* wave = EditedWave())
        wave->PWMFRE = value;
}

void FormLYLaserWave::on_doubleSpinBoxPWM_valueChanged(double value)
{
    if (LYQCWWave* wave = EditedWave())
        wave->PWM = value;
}

void FormLYLaserWave::on_doubleSpinBoxGasDelay_valueChanged(double value)
{
    if (LYQCWWave* wave = EditedWave())
        wave->GasDelay = value;
}

void FormLYLaserWave::on_doubleSpinBoxEyeDelay_valueChanged(double value)
{
    if (LYQCWWave* wave = EditedWave())
        wave->EyeDelay = value;
}
