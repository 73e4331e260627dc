/*
 * Creates an UpdateTimeThread worker and lets MaintenanceWait run it under a waiting label. When
 * the queued result arrives, it tells the outcome and calls Finish.
 */
#include "WaitUpdateTime.h"
#include "ui_WaitUpdateTime.h"

#include "LanguageManager.h"
#include "MachineBox.h"
#include "UpdateTimeThread.h"

WaitUpdateTime::WaitUpdateTime(QWidget* parent) : MaintenanceWait(parent), ui(new Ui::WaitUpdateTime)
{
    ui->setupUi(this);
    auto* worker = new UpdateTimeThread();
    connect(worker, &UpdateTimeThread::finishUpdate, this, &WaitUpdateTime::FinishUpdate, Qt::QueuedConnection);
    StartWaiting(ui->label, "时钟更新中", worker);
    setWindowTitle(LanguageManager::GetLanText("更新时钟"));
}

WaitUpdateTime::~WaitUpdateTime()
{
    delete ui;
}

void WaitUpdateTime::FinishUpdate(int nRet)
{
    // Any code other than 0, including a negative one from a script that did not run, is reported
    // as a network failure.
    if (nRet != 0)
        MachineBox::Show(QMessageBox::Critical, "更新失败", "从网络更新时间失败,请检测网络连接", this);
    else
        MachineBox::Show(QMessageBox::Information, "更新成功", "时间更新成功", this);
    Finish();
}
