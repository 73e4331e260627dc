// The main window's doors to the machine's configuration and maintenance:
// the IO dialog it owns, the system and motion settings, the clock and the
// screen resolution.

#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AuthorityManager.h"
#include "IOSetting.h"
#include "ModalSeam.h"
#include "MotionSet.h"
#include "QRulerView.h"
#include "ResolutionSet.h"
#include "SetTime.h"
#include "SystemParam.h"
#include "SystemSet.h"
#include "WaitUpdateTime.h"

void MainWindow::ConnectMachineDialogs()
{
    // The window is not yet registered as the main window: the dialog is
    // told its parent, and goes with the window.
    IOSetting* io = IOSetting::Instance(this);
    connect(io, &IOSetting::UpdateValues, this, &MainWindow::UpdateIOSetting);
    connect(ui->actionMotionSet, &QAction::triggered, this, &MainWindow::onActionMotionSet);
}

void MainWindow::on_actionIOSet_triggered()
{
    IOSetting::ShowWindow();
}

void MainWindow::onActionMotionSet()
{
    MotionSet dialog(this);
    ModalSeam::ExecDialog(dialog);
}

void MainWindow::on_actionSystemSet_triggered()
{
    {
        SystemSet dialog(this);
        ModalSeam::ExecDialog(dialog);
    }
    // The layers' waveforms may have been switched off in the current document.
    if (QRulerView* document = GetCurDoc())
        document->update();
    ShowUserMenu();
    if (!SystemParam::Instance()->IsEnableUserManager())
        AuthorityManager::Loginout();
    UserChange();
}

void MainWindow::on_actionSetTime_triggered()
{
    SetTime dialog(this);
    ModalSeam::ExecDialog(dialog);
}

void MainWindow::on_actionUpdateTime_2_triggered()
{
    WaitUpdateTime dialog(this);
    ModalSeam::ExecDialog(dialog);
}

void MainWindow::on_actionSetResolution_triggered()
{
    ResolutionSet dialog(nullptr);
    ModalSeam::ExecDialog(dialog);
}
