#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// The processor's share of busy time between two readings of the first line
// of "/proc/stat" ("cpu", then user, nice, system, idle, ... in ticks).
class ProcessorLoad
{
public:
    // Percent busy since the previous accepted reading (since boot for the
    // first); false, and the previous reading kept, when the line is too
    // short or no time has passed.
    bool Update(const QStringList& fields, double& percent);

private:
    double m_dbLastTotal = 0;
    double m_dbLastBusy = 0;
};

// What the status clock shows besides the time: the processor temperature,
// the memory use and the processor load since the previous reading, read
// through the operating-system seam. A reading that fails shows as 0.
// GUI thread only.
class SystemReadings
{
public:
    static const int kCommandTimeoutMs = 30000;

    // Runs a command through the operating-system seam (at most
    // kCommandTimeoutMs) and splits its output into lines of blank-separated
    // fields: line ends dropped, every run of blanks one separator. False
    // when it did not start or did not end in time.
    static bool CommandLines(const QString& program, const QStringList& arguments, QVector<QStringList>& lines);

    // Degrees Celsius.
    double GetCPUTemp() const;
    // Percent of processor time busy since the previous call; the first call
    // gives the average since boot.
    double GetCPUUsage();
    // Used and total megabytes, "used/total".
    QString GetMemoryUsage() const;

    // The clock field: the time alone in system mode (no card, no system
    // readings), otherwise followed by the three readings.
    QString ClockText(const QDateTime& now, bool systemMode);

private:
    ProcessorLoad m_cpu;
};
