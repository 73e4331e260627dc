#pragma once

#include <QPoint>
#include <QWidget>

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

    void Apply();
    void SetUIText();

private slots:
    void on_spinBox_valueChanged(int) {}
    void on_LaserParamYAG_customContextMenuRequested(QPoint) {}

private:
    Ui::LaserParamYAG* ui;
};
