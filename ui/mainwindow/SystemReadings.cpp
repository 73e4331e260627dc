/*
 * Gathers the readings for the clock field. The temperature comes from the thermal file that the
 * SystemActions seam names. The load comes from the first line of /proc/stat, and memory from the
 * second line of "free -m"; both commands run through CommandLines. ProcessorLoad keeps the busy
 * and total counts of the last accepted reading, so each load is a difference between two
 * readings. Every failed reading comes back as 0.
 */
#include "SystemReadings.h"

#include "SystemActions.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

bool ProcessorLoad::Update(const QStringList& fields, double& percent)
{
    // Four fields (the word plus user, nice and system) are the minimum for a busy count. The
    // empty list from a failed command stops here.
    if (fields.size() < 4)
        return false;
    // Field 0 is the word "cpu", which counts 0; then user, nice, system, ...
    const double busy = fields.at(1).toDouble() + fields.at(2).toDouble() + fields.at(3).toDouble();
    double total = 0;
    for (const QString& field : fields)
        total += field.toDouble();
    // A total that has not moved ahead would divide by zero or give a negative load. The stored
    // reading stays, so the next call measures from it.
    if (total - m_dbLastTotal <= 0.001)
        return false;
    // For example, previous busy 1000 and total 5000, now busy 1100 and total 5400, gives
    // (1100-1000)/(5400-5000)*100 = 25%.
    percent = (busy - m_dbLastBusy) / (total - m_dbLastTotal) * 100.0;
    m_dbLastTotal = total;
    m_dbLastBusy = busy;
    return true;
}

bool SystemReadings::CommandLines(const QString& program, const QStringList& arguments, QVector<QStringList>& lines)
{
    QByteArray output;
    if (!SystemActions::Instance().CommandOutput(program, arguments, kCommandTimeoutMs, output))
        return false;
    static const QRegularExpression blanks(QStringLiteral("( ){1,}"));
    lines.clear();
    for (QString line : QString::fromLocal8Bit(output).split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        // Collapsing each run of spaces lets split give one field per column. A line that starts
        // with blanks still yields an empty first field.
        line.replace(blanks, QStringLiteral(" "));
        lines << line.split(QLatin1Char(' '));
    }
    return true;
}

namespace {
// Line `index` of a command's output, split into its fields; empty when the
// command failed or has no such line.
QStringList CommandLineFields(const QString& program, const QStringList& arguments, int index)
{
    QVector<QStringList> lines;
    if (!SystemReadings::CommandLines(program, arguments, lines) || index >= lines.size())
        return {};
    return lines.at(index);
}
}

double SystemReadings::GetCPUTemp() const
{
    QFile file(SystemActions::Instance().ThermalFile());
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    bool ok = false;
    // The file holds millidegrees, so "45230" gives 45.23. Text that is no number gives 0.
    const int milliDegrees = QString::fromLatin1(file.readAll()).trimmed().toInt(&ok);
    return ok ? milliDegrees / 1000.0 : 0.0;
}

double SystemReadings::GetCPUUsage()
{
    double load = 0.0;
    return m_cpu.Update(CommandLineFields(QStringLiteral("cat"), {QStringLiteral("/proc/stat")}, 0), load) ? load : 0.0;
}

QString SystemReadings::GetMemoryUsage() const
{
    // The header line comes first, then the memory line.
    const QStringList fields = CommandLineFields(QStringLiteral("free"), {QStringLiteral("-m")}, 1);
    if (fields.size() < 7)
        return QStringLiteral("0/0");
    // A memory line such as "Mem: 7856 1234 ..." gives "1234/7856": field 1 is the total and field
    // 2 is the used amount, in megabytes.
    return fields.at(2) + QLatin1Char('/') + fields.at(1);
}

QString SystemReadings::ClockText(const QDateTime& now, bool systemMode)
{
    const QString time = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (systemMode)
        return time;
    // In system mode these calls are skipped, so m_cpu stays untouched. The first load afterwards
    // then spans the whole time since its last accepted reading.
    const double temperature = GetCPUTemp();
    const double load = GetCPUUsage();
    const QString memory = GetMemoryUsage();
    return time + QStringLiteral("  ") + QString::number(temperature, 'f', 2) + QString::fromUtf8(" °C")
           + QStringLiteral("  ") + memory + QStringLiteral("  ") + QString::number(load, 'f', 2)
           + QLatin1Char('%');
}
