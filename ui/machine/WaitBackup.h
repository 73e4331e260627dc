#pragma once

#include "MaintenanceWait.h"

namespace Ui {
class WaitBackup;
}

// Waits while the log folder is backed up to a USB drive and tells the
// outcome. Runs modally; see MaintenanceWait.
class WaitBackup : public MaintenanceWait
{
    Q_OBJECT
public:
    explicit WaitBackup(QWidget* parent = nullptr);
    ~WaitBackup() override;

public slots:
    void FinishUpdate(int nRet);

private:
    Ui::WaitBackup* ui;
};
