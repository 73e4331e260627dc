/*
 * Creates a BackupLog worker and connects its result queued, so the result is handled on the
 * dialog's thread. It hands the worker to MaintenanceWait with the label and the waiting text.
 * When the worker reports, the outcome is shown and Finish is called.
 */
#include "WaitBackup.h"
#include "ui_WaitBackup.h"

#include "BackupLog.h"
#include "LanguageManager.h"
#include "MachineBox.h"

WaitBackup::WaitBackup(QWidget* parent) : MaintenanceWait(parent), ui(new Ui::WaitBackup)
{
    ui->setupUi(this);
    auto* worker = new BackupLog();
    connect(worker, &BackupLog::finishUpdate, this, &WaitBackup::FinishUpdate, Qt::QueuedConnection);
    StartWaiting(ui->label, "备份中", worker);
    ShowWaitingText();
    setWindowTitle(LanguageManager::GetLanText("备份日志"));
}

WaitBackup::~WaitBackup()
{
    delete ui;
}

void WaitBackup::FinishUpdate(int nRet)
{
    // A missing USB drive has its own message; any other code besides BackedUp counts as a failed
    // write.
    switch (nRet) {
    case BackupLog::BackedUp:
        MachineBox::Show(QMessageBox::Information, "备份成功", "备份成功", this);
        break;
    case BackupLog::NoDrive:
        MachineBox::Show(QMessageBox::Critical, "备份失败", "请检查是否插了U盘", this);
        break;
    default:
        MachineBox::Show(QMessageBox::Critical, "备份失败", "写入U盘失败", this);
        break;
    }
    Finish();
}
