#pragma once

#include <QPoint>
#include <QWidget>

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

    // Copies the widgets into the laser settings; a change between CW and
    // QCW is switched on the laser at once.
    void Apply();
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
};
