#pragma once

#include "RunLaserStart.h"

#include <QPoint>
#include <QWidget>

class OperatorEdits;

namespace Ui {
class LaserParamYLR;
}

// The YLR family's panel of the laser host settings: sub-type, start
// options, shutter mode and CW or QCW.
class LaserParamYLR : public QWidget
{
    Q_OBJECT
public:
    explicit LaserParamYLR(QWidget* parent = nullptr);
    ~LaserParamYLR() override;

    // Copies the fields the operator edited into laser and names their
    // settings in edited; the others keep what laser holds. Switching
    // between CW and QCW is the caller's, once the setting is stored.
    void Apply(RunLaserStart& laser, RunLaserStart::Fields& edited) const;
    void SetUIText();

private slots:
    void on_radioButtonLaserOpen_clicked();
    void on_radioButtonStartOpen_clicked();
    void on_radioButtonCW_clicked() {}
    void on_radioButtonQCW_clicked() {}
    void on_comboBox_currentIndexChanged(int) {}
    void on_LaserParamYLR_customContextMenuRequested(QPoint) {}

private:
    // The delay before emission is editable only with the shutter opened at emission.
    void UpdateDelayEnabled();

    Ui::LaserParamYLR* ui;
    OperatorEdits* m_pEdits = nullptr;
};
