#pragma once

#include <QDateTime>
#include <QString>

// Keeps the board's storage usable: purges logs older than the keeping days
// once a day, and deletes the older half of the logs when the root file
// system runs short. The logs are the operation logs and start-up trace in
// "日志文件" and the card library's logs in its sub-folder "板卡"; the daily
// logs are named by their date, so the first half in name order is the older.
// Used by the GUI thread at start-up, then only by the disk keeper's thread.
class DiskKeeper
{
public:
    // Free space below this many megabytes starts the clean-up.
    static const int kMinFreeMegabytes = 200;

    // True when a purge ran on an earlier calendar day than now (never before
    // the first purge).
    bool DayChanged(const QDateTime& now) const;
    // Deletes the logs that are at least `days` calendar days old at `now`;
    // a value below 1 counts as 1, so today's logs are never deleted. The
    // card library's driver and low-level error logs always stay.
    void DeleteLog(const QDateTime& now, int days);
    void KeepDiskAvaliable();
    QDateTime LastDeleteTime() const { return m_dtLastDeleteLog; }

    // Free megabytes of the root file system (whole megabytes).
    static double GetFreeSpace1();

private:
    QDateTime m_dtLastDeleteLog;
};
