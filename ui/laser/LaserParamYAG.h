#pragma once

#include "RunLaserStart.h"

#include <QPoint>
#include <QWidget>

class OperatorEdits;

namespace Ui {
class LaserParamYAG;
}

// The YAG panel of the laser host settings: the waveform lock.
class LaserParamYAG : public QWidget
{
    Q_OBJECT
public:
    explicit LaserParamYAG(QWidget* parent = nullptr);
    ~LaserParamYAG() override;

    // Copies the waveform lock into laser when the operator edited it.
    void Apply(RunLaserStart& laser, RunLaserStart::Fields& edited) const;
    void SetUIText();

private slots:
    void on_spinBox_valueChanged(int) {}
    void on_LaserParamYAG_customContextMenuRequested(QPoint) {}

private:
    Ui::LaserParamYAG* ui;
    OperatorEdits* m_pEdits = nullptr;
};
