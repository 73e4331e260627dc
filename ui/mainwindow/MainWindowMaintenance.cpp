// The main window's maintenance of the program itself: the software update,
// the card firmware behind the administrator's password and the backup of
// the whole program folder to a USB drive.

#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AdminPassWord.h"
#include "BackUpName.h"
#include "LanguageManager.h"
#include "MarkFileArchive.h"
#include "ModalSeam.h"
#include "ProgramDir.h"
#include "SoftwareUpdate.h"
#include "SystemParam.h"
#include "UpdateArm.h"
#include "UserMessage.h"
#include "WorkerWait.h"

#include <QDir>

namespace {
const char* const kBackupFolder = "/TQBackup";
const char* const kBackupExtension = ".RUReviZad";
}

bool MainWindow::CompareVersion(QString strServerVersion)
{
    return SoftwareUpdate::CompareVersion(m_strSoftVersion, strServerVersion);
}

void MainWindow::UpdateSoft()
{
    SoftwareUpdate update(this, m_pNetManager);
    if (update.Run(m_strSoftVersion))
        RequestEnd(EndReboot);
}

void MainWindow::on_actionSoftUpdate_triggered()
{
    UpdateSoft();
}

void MainWindow::on_actionHardUpdate_triggered()
{
    AdminPassWord password(this);
    if (ModalSeam::ExecDialog(password) != QDialog::Accepted)
        return;
    UpdateArm firmware(this);
    ModalSeam::ExecDialog(firmware);
}

void MainWindow::on_actionSoftBackup_triggered()
{
    QString drive;
    if (!SystemParam::Instance()->GetUsbPath(drive)) {
        ShowUserMessage(this, QMessageBox::Information, "错误", LanguageManager::GetLanText("请先插入U盘,再备份"));
        return;
    }
    const QString folder = drive + QLatin1String(kBackupFolder);
    QDir().mkpath(folder);
    QString name;
    if (!BackUpName::AskNewName(folder, QLatin1String(kBackupExtension), this, name))
        return;
    const QString target = folder + QLatin1Char('/') + name + QLatin1String(kBackupExtension);
    bool done = false;
    // The program folder can be large; supervision goes on meanwhile.
    WorkerWait::Run([&] { done = MarkFileArchive::CompressTo(ProgramDir::path(), target); });
    if (!done)
        ShowUserMessage(this, QMessageBox::Information, "错误", LanguageManager::GetLanText("备份失败:") + name);
}
