/*
 * run hands the Outcome of Backup to finishUpdate as an int. Backup zips the whole log folder with
 * its sub-folders inside a temporary folder, copies the archive to TQBackup on the USB drive, and
 * syncs only after the copy succeeds.
 */
#include "BackupLog.h"

#include "FileHelpers.h"
#include "MarkLog.h"
#include "ProgramDir.h"
#include "SystemActions.h"
#include "SystemParam.h"

#include <JlCompress.h>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

void BackupLog::run()
{
    emit finishUpdate(Backup());
}

BackupLog::Outcome BackupLog::Backup()
{
    QString drive;
    if (!SystemParam::Instance()->GetUsbPath(drive))
        return NoDrive;
    const QString folder = drive + QStringLiteral("/TQBackup");
    QDir().mkdir(folder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
    // The folder is removed with its contents when Backup returns, on every path. isValid comes
    // first in the condition below, so nothing is compressed into a folder that was never made.
    const QTemporaryDir work;
    const QString archive = work.filePath(stamp + QStringLiteral(".zip"));
    const QString backup = folder + QLatin1Char('/') + stamp + QStringLiteral(".log.zip");
    if (!work.isValid() || !JlCompress::compressDir(archive, ProgramDir::filePath(QString::fromUtf8("/日志文件")), true)) {
        MarkLog::Instance()->ShowNote_Error(QStringLiteral("Log backup: the log folder cannot be zipped"));
        return NotWritten;
    }
    // The copy lands under a temporary name and is renamed whole, so a full
    // or pulled drive keeps no part of it.
    if (!CopyFile(archive, backup)) {
        MarkLog::Instance()->ShowNote_Error(QStringLiteral("Log backup: %1 cannot be written").arg(backup));
        return NotWritten;
    }
    SystemActions::Instance().Sync();
    return BackedUp;
}
