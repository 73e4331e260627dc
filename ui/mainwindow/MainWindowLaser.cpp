// The main window's doors to the laser subsystem: the laser dialogs of the
// menus, the card and galvo status window on the status bar, and the Modbus
// laser panels the settings enable.

#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "CardMirrorStatus.h"
#include "HighSpeedSplitLaser.h"
#include "LaserParamSet.h"
#include "MarkLayerParamForm.h"
#include "ModalSeam.h"
#include "ModbusLaserForm.h"
#include "SystemParam.h"
#include "modbuslaserhostMAX.h"

#include <QEvent>
#include <QLabel>

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pLabelSpare && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        PlaceClock();
    if (watched == m_pLabelCardStatus && event->type() == QEvent::MouseButtonPress) {
        CardMirrorStatus* status = CardMirrorStatus::Instance();
        if (status->isHidden()) {
            // Inside the window's bottom-right corner, whatever its size now.
            const QRect frame = geometry();
            status->move(frame.right() - status->width() - 10, frame.bottom() - status->height() - 35);
            status->show();
        } else {
            status->hide();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::on_actionLaserTypeSet_triggered()
{
    LaserParamSet dialog(this);
    // The layer panel's rows and units follow the laser type.
    if (ModalSeam::ExecDialog(dialog) == QDialog::Accepted)
        m_pLayerParamForm->ResetUI();
}

void MainWindow::on_actionSplitLaserSet_triggered()
{
    HighSpeedSplitLaser dialog(this);
    ModalSeam::ExecDialog(dialog);
}

void MainWindow::on_action_LaserHostLayin_triggered()
{
    ModbusLaserForm::ShowWindow();
}

void MainWindow::on_action_LaserHostMAX_triggered()
{
    modbuslaserhostMAX::ShowWindow();
}

// The panels open their links in their own threads: start-up never waits
// on a laser that does not answer.
void MainWindow::StartModbusLasers()
{
    SystemParam* settings = SystemParam::Instance();
    const bool qcw = settings->GetEnableLayLaser();
    ui->action_LaserHostLayin->setVisible(qcw);
    if (qcw)
        ModbusLaserForm::InitInstance();
    const bool max = settings->EnableLaserHost_MAX() != 0;
    ui->action_LaserHostMAX->setVisible(max);
    if (max)
        modbuslaserhostMAX::InitInstance();
}

void MainWindow::StopModbusLasers()
{
    ModbusLaserForm::StopInstance();
    modbuslaserhostMAX::StopInstance();
}
