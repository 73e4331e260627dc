#include "DiskKeeper.h"

#include "ProgramDir.h"
#include "SystemActions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString LogFolder()
{
    return ProgramDir::filePath(QString::fromUtf8("日志文件"));
}

QString CardLogFolder()
{
    return ProgramDir::filePath(QString::fromUtf8("日志文件/板卡"));
}

// Files only, in ascending name order; empty for a missing folder.
QFileInfoList Files(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
}

bool IsKeptCardLog(const QString& name)
{
    return name.contains(QString::fromUtf8("底层错误")) || name.contains(QString::fromUtf8("驱动日志"));
}

// Deletes the files at least `days` calendar days old; a file that cannot
// be deleted is skipped. Returns how many went.
int DeleteOld(const QFileInfoList& files, const QDate& today, int days, bool keepCardLogs)
{
    int deleted = 0;
    for (const QFileInfo& file : files) {
        if (keepCardLogs && IsKeptCardLog(file.fileName()))
            continue;
        if (file.lastModified().date().daysTo(today) < days)
            continue;
        if (QFile::remove(file.absoluteFilePath()))
            ++deleted;
    }
    return deleted;
}

// Deletes the first half (in name order) of a list of at least two files.
int DeleteOlderHalf(const QFileInfoList& files)
{
    if (files.size() < 2)
        return 0;
    int deleted = 0;
    for (int i = 0; i < files.size() / 2; ++i)
        if (QFile::remove(files.at(i).absoluteFilePath()))
            ++deleted;
    return deleted;
}

bool SpaceIsShort()
{
    return DiskKeeper::GetFreeSpace1() < DiskKeeper::kMinFreeMegabytes;
}
}

bool DiskKeeper::DayChanged(const QDateTime& now) const
{
    return m_dtLastDeleteLog.isValid() && m_dtLastDeleteLog.date().daysTo(now.date()) > 0;
}

void DiskKeeper::DeleteLog(const QDateTime& now, int days)
{
    m_dtLastDeleteLog = now;
    // A keeping time of 0 days would delete today's log, the error log and
    // the trace while they are being written.
    const int keepDays = qMax(1, days);
    const QDate today = now.date();
    int deleted = DeleteOld(Files(LogFolder()), today, keepDays, false);
    deleted += DeleteOld(Files(CardLogFolder()), today, keepDays, true);
    if (deleted > 0)
        SystemActions::Instance().Sync();
}

void DiskKeeper::KeepDiskAvaliable()
{
    if (!SpaceIsShort())
        return;
    QFileInfoList ioLogs;
    for (const QFileInfo& file : Files(CardLogFolder()))
        if (file.fileName().startsWith(QStringLiteral("io"), Qt::CaseInsensitive))
            ioLogs << file;
    if (DeleteOlderHalf(ioLogs) > 0)
        SystemActions::Instance().Sync();
    if (!SpaceIsShort())
        return;
    int deleted = DeleteOlderHalf(Files(CardLogFolder()));
    deleted += DeleteOlderHalf(Files(LogFolder()));
    if (deleted > 0)
        SystemActions::Instance().Sync();
}

double DiskKeeper::GetFreeSpace1()
{
    return double(SystemActions::Instance().RootFreeBytes() / 1048576);
}
