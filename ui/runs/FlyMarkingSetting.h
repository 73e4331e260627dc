#pragma once

#include "KeptValue.h"
#include "TQDialog.h"

class SystemParam;

namespace Ui {
class FlyMarkingSetting;
}

// The machine's fly-marking settings: encoder source and direction, the
// internal encoder's period, the encoder range, pulses per millimetre and the
// X and Y pulse factors. Save keeps them and sends them to the card. While
// shown it follows the encoder position and sets the encoder's start
// position on request.
class FlyMarkingSetting : public TQDialog
{
    Q_OBJECT
public:
    explicit FlyMarkingSetting(QWidget* parent = nullptr);
    ~FlyMarkingSetting() override;

    void InitParam();
    void SetUIText();
    void EncoderSrcChanged();
    void FlyMarkTypeChanged();

public slots:
    void on_comboBoxEncSrc_currentIndexChanged(int index);
    void on_checkBoxEnableRange_stateChanged(int state);
    void on_comboBoxFlyType_currentIndexChanged(int index);
    void on_pushButtonSave_clicked();
    void on_pushButtonSetPos_clicked();

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void StopRefresh();
    // The controls' values into the settings.
    void TakeValues(SystemParam& settings) const;

    Ui::FlyMarkingSetting* form;
    bool m_bReady = false;
    int m_nTimerId = -1;
    KeptIntValue m_Period;
    KeptIndex m_InnerDir;
    KeptIndex m_OuterDir;
    KeptValue m_Range;
    KeptValue m_PulsesPerMm;
    KeptValue m_XFactor;
    KeptValue m_YFactor;
};
