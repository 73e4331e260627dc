#pragma once

#include "SystemReadings.h"

#include <QObject>
#include <QString>
#include <QTimer>

// Readings of the board's load from Linux commands run through the
// operating-system seam: processor use, memory, disk transfer counters, the
// network speed of the interface "enp2s0" and disk space. A command that
// does not start or does not end within 30 s gives false. The calls block
// their caller while the commands run; the object belongs to the thread
// that made it. The timer is there for an owner that wants a reading every
// interval; nothing starts it.
class MySysInfo : public QObject
{
    Q_OBJECT
public:
    explicit MySysInfo(QObject* parent = nullptr);

    // Percent of processor time busy since the previous reading; -1 when no
    // time has passed or "/proc/stat" could not be read. Always true.
    bool GetCpuUsage(double& nCpuRate);
    // Total and used megabytes (used = total less available); false, both
    // left as they were, when "free -m" gives no memory line.
    bool GetMemUsage(double& nMemTotal, double& nMemUsed);
    // Kilobytes read and written by the first device "iostat" lists.
    bool GetDiskSpeed();
    // Writes the interface's receive and send speed since the previous
    // reading to the debug output.
    bool GetNetUsage();
    // Adds, over the partitions of "/dev/sda", the used megabytes to lUsed and
    // the used plus available megabytes to lTotal; the caller zeroes them.
    bool GetdiskSpace(unsigned long& lUsed, unsigned long& lTotal);
    // Asks the file system of the path for its space; the figures are not
    // passed on. Always true.
    bool GetPathSpace(const QString& path);

    double DiskRead() const { return m_dbDiskRead; }
    double DiskWritten() const { return m_dbDiskWrite; }

public slots:
    // Takes every reading once and drops the results.
    void GetResource();

private:
    int m_nInterval = 1000;
    QTimer m_timer;
    double m_dbSendBytes = 0;
    double m_dbRecvBytes = 0;
    double m_dbDiskRead = 0;
    double m_dbDiskWrite = 0;
    ProcessorLoad m_cpu;
};
