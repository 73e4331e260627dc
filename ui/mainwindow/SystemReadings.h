#pragma once

#include <QDateTime>
#include <QString>

// What the status clock shows besides the time: the processor temperature,
// the memory use and the processor load since the previous reading, read
// through the operating-system seam. A reading that fails shows as 0.
// GUI thread only.
class SystemReadings
{
public:
    static const int kCommandTimeoutMs = 30000;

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
    double m_dbLastCpuTotal = 0;
    double m_dbLastCpuBusy = 0;
};
