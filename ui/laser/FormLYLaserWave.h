#pragma once

#include "LYQCWWave.h"

#include <QPoint>
#include <QString>
#include <QWidget>

namespace Ui {
class FormLYLaserWave;
}

// Edits a copy of a document's 16 waveforms of the Modbus QCW laser, one
// wave at a time; the owner copies Waves() back when the operator confirms.
// It never writes the caller's table and sends nothing to the laser.
class FormLYLaserWave : public QWidget
{
    Q_OBJECT
public:
    static const int WaveCount = 16;

    // `waves` points at the first of 16 consecutive records.
    FormLYLaserWave(const LYQCWWave* waves, QWidget* parent = nullptr);
    ~FormLYLaserWave() override;

    // The edited copy, in wave order.
    const LYQCWWave* Waves() const { return m_waves; }

    void SetUIText();
    // Loads the wave chosen in the wave box into the fields.
    void ChangeSelectWave();
    // Frequency and minimum interval from the mean power, peak and pulse width.
    void CalcFreWaitTime();

    // Frequency in Hz and minimum interval in ms of a QCW wave; both 0 when
    // the pulse energy is 0.
    static void FrequencyAndInterval(double meanPower, double peak, double pulseWidthMs, double& frequency,
                                     double& intervalMs);

private slots:
    void on_comboBoxWaveNum_currentIndexChanged(int index);
    void on_comboBoxLaserModel_currentIndexChanged(int index);
    void on_doubleSpinBoxMeanPower_valueChanged(double value);
    void on_doubleSpinBoxPeck_valueChanged(double value);
    void on_doubleSpinBoxPulseWidth_valueChanged(double value);
    void on_spinBoxPowerUsed_valueChanged(int value);
    void on_doubleSpinBoxPWMPeak_valueChanged(double value);
    void on_doubleSpinBoxPWMFRE_valueChanged(double value);
    void on_doubleSpinBoxPWM_valueChanged(double value);
    void on_doubleSpinBoxGasDelay_valueChanged(double value);
    void on_doubleSpinBoxEyeDelay_valueChanged(double value);
    void on_FormLYLaserWave_customContextMenuRequested(QPoint) {}
    void on_FormLYLaserWave_windowTitleChanged(QString) {}

private:
    // The record being edited, or null when nothing may be stored now.
    LYQCWWave* EditedWave();

    Ui::FormLYLaserWave* ui;
    LYQCWWave m_waves[WaveCount];
    bool m_bReady = false;
};
