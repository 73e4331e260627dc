// The status clock's field and its system readings, with canned readings.

#include "ProgramDir.h"
#include "SystemReadings.h"
#include "TempProgramDir.h"
#include "TestSystemActions.h"

#include <gtest/gtest.h>

namespace {

// A fixed time keeps the clock text deterministic.
const QDateTime kNow(QDate(2024, 5, 1), QTime(12, 0, 0));

// Builds /proc/stat-shaped output. The aggregate cpu line comes first and the per-core and
// interrupt lines follow, so only the first line decides the load.
QByteArray Stat(const char* cpuLine)
{
    return QByteArray(cpuLine) + "\ncpu0 1 2 3 4 5 6 7\nintr 12345\n";
}

// Builds free -m output: header, the given Mem line, then a swap line.
QByteArray Free(const char* memoryLine)
{
    return QByteArray("               total        used        free      shared  buff/cache   available\n")
           + memoryLine + "\nSwap:              0           0           0\n";
}

class StatusClockTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        recorder.thermalFile = dir.filePath("temp");
        // The thermal file holds thousandths of a degree, so 45500 is shown as 45.50 °C.
        SetThermal("45500\n");
        // 1234 of 10000 ticks busy since boot (user, nice, system).
        recorder.commandOutputs["cat /proc/stat"] = Stat("cpu  1000 34 200 8766 0 0 0 0 0 0");
        // Used 512 of 1987 MB is shown as "512/1987".
        recorder.commandOutputs["free -m"] =
            Free("Mem:            1987         512         900          10         575        1400");
    }
    void SetThermal(const QByteArray& text) { ASSERT_TRUE(dir.writeFile("temp", text)); }

    TempProgramDir dir;
    TestSystemActions recorder;
    // Keeps the counters of the previous CPU reading between GetCPUUsage calls.
    SystemReadings readings;
};

TEST_F(StatusClockTest, SystemModeShowsTheTimeAloneAndReadsNothing)
{
    EXPECT_EQ(readings.ClockText(kNow, true), "2024-05-01 12:00:00");
    EXPECT_TRUE(recorder.Commands().isEmpty());
}

TEST_F(StatusClockTest, TheFieldShowsTimeTemperatureMemoryAndLoad)
{
    EXPECT_EQ(readings.ClockText(kNow, false), QString::fromUtf8("2024-05-01 12:00:00  45.50 °C  512/1987  12.34%"));
    // The two commands run in this order, each with a 30000 ms timeout.
    EXPECT_EQ(recorder.Commands(), (QStringList{"cat /proc/stat", "free -m"}));
    EXPECT_EQ(recorder.CommandTimeouts(), (QList<int>{30000, 30000}));
}

TEST_F(StatusClockTest, TheLoadIsTheShareOfBusyTicksSinceThePreviousReading)
{
    // The first reading is measured against zero counters, so it is the share since boot.
    EXPECT_NEAR(readings.GetCPUUsage(), 12.34, 1e-9);
    // 100 busy of 400 more ticks.
    recorder.commandOutputs["cat /proc/stat"] = Stat("cpu  1100 34 200 9066 0 0 0 0 0 0");
    // Busy 1000+34+200 grows to 1334 and total grows from 10000 to 10400: 100 of 400 is 25%.
    EXPECT_NEAR(readings.GetCPUUsage(), 25.0, 1e-9);
    // A total that did not grow gives 0 and keeps the counters of the last reading.
    EXPECT_NEAR(readings.GetCPUUsage(), 0.0, 1e-9);
    recorder.commandOutputs["cat /proc/stat"] = Stat("cpu  1100 34 200 9000 0 0 0 0 0 0");
    // Total 1334+9000 = 10334 is below 10400, so the reading is 0 again.
    EXPECT_NEAR(readings.GetCPUUsage(), 0.0, 1e-9);
    recorder.commandOutputs["cat /proc/stat"] = Stat("cpu  1150 34 250 9166 0 0 0 0 0 0");
    // Busy 1434 and total 10600 against the kept 1334 and 10400 gives 100 of 200, 50%. Measured
    // against 10334 it would not be 50.
    EXPECT_NEAR(readings.GetCPUUsage(), 50.0, 1e-9);
}

TEST_F(StatusClockTest, BadReadingsShowAsZero)
{
    struct Case {
        const char* name;
        std::function<void(StatusClockTest&)> spoil;
        const char* expected;
    };
    const Case cases[] = {
        {"processor line of three fields", [](StatusClockTest& t) { t.recorder.commandOutputs["cat /proc/stat"] = "cpu 1 2\n"; },
         "45.50 °C  512/1987  0.00%"},
        {"empty processor output", [](StatusClockTest& t) { t.recorder.commandOutputs["cat /proc/stat"] = ""; },
         "45.50 °C  512/1987  0.00%"},
        {"processor command failed", [](StatusClockTest& t) { t.recorder.commandOutputs.remove("cat /proc/stat"); },
         "45.50 °C  512/1987  0.00%"},
        {"memory line of six fields",
         [](StatusClockTest& t) { t.recorder.commandOutputs["free -m"] = Free("Mem: 1987 512 900 10 575"); },
         "45.50 °C  0/0  12.34%"},
        {"memory header only", [](StatusClockTest& t) { t.recorder.commandOutputs["free -m"] = "total used\n"; },
         "45.50 °C  0/0  12.34%"},
        {"memory command failed", [](StatusClockTest& t) { t.recorder.commandOutputs.remove("free -m"); },
         "45.50 °C  0/0  12.34%"},
        {"thermal file missing", [](StatusClockTest& t) { QFile::remove(t.recorder.thermalFile); },
         "0.00 °C  512/1987  12.34%"},
        {"thermal file not a number", [](StatusClockTest& t) { t.SetThermal("hot\n"); },
         "0.00 °C  512/1987  12.34%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp is rerun to restore the canned outputs and thermal file. A fresh SystemReadings
        // starts from zero counters, so an intact load reads 12.34%.
        SetUp();
        SystemReadings fresh;
        c.spoil(*this);
        EXPECT_EQ(fresh.ClockText(kNow, false), QString::fromUtf8("2024-05-01 12:00:00  ") + QString::fromUtf8(c.expected));
    }
}

} // namespace
