/*
 * Runs Linux commands through the Lines helper, which hands back each output line split into
 * fields, and picks values by fixed row and column positions. The network reading compares against
 * byte counters kept from the previous call, and the disk transfer figures are stored for the
 * DiskRead and DiskWritten getters; the other readings go only to their out parameters.
 */
#include "MySysInfo.h"

#include <QDebug>
#include <QFile>
#include <sys/statfs.h>

namespace {
// Whether the command ran goes to ran; lines stays empty unless CommandLines fills it, so callers
// can test either.
QVector<QStringList> Lines(const QString& program, const QStringList& arguments, bool& ran)
{
    QVector<QStringList> lines;
    ran = SystemReadings::CommandLines(program, arguments, lines);
    return lines;
}
}

MySysInfo::MySysInfo(QObject* parent) : QObject(parent)
{
}

bool MySysInfo::GetCpuUsage(double& nCpuRate)
{
    nCpuRate = -1;
    bool ran = false;
    const QVector<QStringList> lines = Lines(QStringLiteral("cat"), {QStringLiteral("/proc/stat")}, ran);
    if (!lines.isEmpty())
        m_cpu.Update(lines.first(), nCpuRate);
    return true;
}

bool MySysInfo::GetMemUsage(double& nMemTotal, double& nMemUsed)
{
    bool ran = false;
    const QVector<QStringList> lines = Lines(QStringLiteral("free"), {QStringLiteral("-m")}, ran);
    // Row 1 is the memory row, with column 1 the total and column 6 the available megabytes, so a
    // total of 7800 with 5200 available gives 2600 used.
    if (lines.size() < 2 || lines[1].size() <= 6)
        return false;
    const QStringList& memory = lines[1];
    nMemTotal = memory[1].toDouble();
    nMemUsed = memory[1].toDouble() - memory[6].toDouble();
    return true;
}

bool MySysInfo::GetDiskSpeed()
{
    bool ran = false;
    const QVector<QStringList> lines =
        Lines(QStringLiteral("iostat"), {QStringLiteral("-k"), QStringLiteral("-d")}, ran);
    // Three lines of header before the first device.
    if (lines.size() < 4 || lines[3].size() <= 5)
        return false;
    // Row 3 is the first device; columns 4 and 5 hold its read and written kilobytes.
    m_dbDiskRead = lines[3][4].toDouble();
    m_dbDiskWrite = lines[3][5].toDouble();
    return true;
}

bool MySysInfo::GetNetUsage()
{
    bool ran = false;
    const QVector<QStringList> lines = Lines(QStringLiteral("cat"), {QStringLiteral("/proc/net/dev")}, ran);
    if (!ran)
        return false;
    // Speed is the counter difference over the interval: with 1000 ms, receiving 5,000,000 after
    // 4,000,000 prints 1,000,000 byte/s. The first call counts from zero, so it shows every byte
    // since the counters began.
    const double seconds = m_nInterval / 1000.0;
    // Rows 0 and 1 are column headers; in an interface row, field 1 counts bytes received and
    // field 9 bytes sent.
    for (int n = 2; n < lines.size(); ++n) {
        const QStringList& fields = lines[n];
        if (fields.first() != QLatin1String("enp2s0:") || fields.size() <= 9)
            continue;
        const double received = fields[1].toDouble();
        const double sent = fields[9].toDouble();
        qDebug().noquote() << QString::asprintf("%s 接收速度:%.0lfbyte/s 发送速度:%.0lfbyte/s",
                                                fields.first().toUtf8().constData(),
                                                (received - m_dbRecvBytes) / seconds, (sent - m_dbSendBytes) / seconds);
        m_dbRecvBytes = received;
        m_dbSendBytes = sent;
    }
    return true;
}

bool MySysInfo::GetdiskSpace(unsigned long& lUsed, unsigned long& lTotal)
{
    bool ran = false;
    const QVector<QStringList> lines = Lines(QStringLiteral("df"), {QStringLiteral("-k")}, ran);
    if (!ran)
        return false;
    for (const QStringList& fields : lines) {
        if (!fields.first().startsWith(QLatin1String("/dev/sda")) || fields.size() <= 3)
            continue;
        // df -k reports kilobytes, and dividing by 1024 gives whole megabytes, so 2048000 used
        // becomes 2000.
        const unsigned long used = fields[2].toULong() / 1024;
        const unsigned long available = fields[3].toULong() / 1024;
        lUsed += used;
        lTotal += used + available;
    }
    return true;
}

bool MySysInfo::GetPathSpace(const QString& path)
{
    struct statfs space {};
    ::statfs(QFile::encodeName(path).constData(), &space);
    return true;
}

void MySysInfo::GetResource()
{
    double cpu = 0;
    double memoryTotal = 0;
    double memoryUsed = 0;
    unsigned long used = 0;
    unsigned long total = 0;
    GetCpuUsage(cpu);
    GetMemUsage(memoryTotal, memoryUsed);
    GetDiskSpeed();
    GetNetUsage();
    GetdiskSpace(used, total);
    GetPathSpace(QStringLiteral("/"));
}
