#pragma once

#include <QWidget>

namespace Ui {
class LaserParamFilber;
}

// The fibre panel of the laser host settings: alarm capture, D-frequency
// switch time and the enable output at start.
class LaserParamFilber : public QWidget
{
    Q_OBJECT
public:
    explicit LaserParamFilber(QWidget* parent = nullptr);
    ~LaserParamFilber() override;

    void Apply();
    void SetUIText();

private:
    Ui::LaserParamFilber* ui;
};
