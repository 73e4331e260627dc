#pragma once

#include "RunLaserStart.h"

#include <QWidget>

class OperatorEdits;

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

    // Copies the fields the operator edited into laser and names them in edited.
    void Apply(RunLaserStart& laser, RunLaserStart::Fields& edited) const;
    void SetUIText();

private:
    Ui::LaserParamFilber* ui;
    OperatorEdits* m_pEdits = nullptr;
};
