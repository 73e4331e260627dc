#pragma once

#include "MaintenanceWait.h"

namespace Ui {
class WaitUpdateTime;
}

// Waits while the clock is set from the network time server and tells the
// outcome. Runs modally; see MaintenanceWait.
class WaitUpdateTime : public MaintenanceWait
{
    Q_OBJECT
public:
    explicit WaitUpdateTime(QWidget* parent = nullptr);
    ~WaitUpdateTime() override;

public slots:
    void FinishUpdate(int nRet);

private:
    Ui::WaitUpdateTime* ui;
};
