// The load readings on canned command outputs from the recorder.

#include "MainWindowFixture.h"

#include "MySysInfo.h"

#include <QLoggingCategory>
#include <QtGlobal>

namespace {

// Only the first device row counts: its kB_read and kB_wrtn columns (40960 and 10240) are the
// reading, and the sdb row is ignored.
const QByteArray kIostat =
    "Linux 5.10.0 (board) \t12/14/2026 \t_aarch64_\t(4 CPU)\n"
    "\n"
    "Device             tps    kB_read/s    kB_wrtn/s    kB_read    kB_wrtn\n"
    "sda              1.50        12.00         3.00      40960      10240\n"
    "sdb              0.10         1.00         1.00        100        100\n";

// Builds /proc/net/dev text: the loopback line, the wired interface carrying the given receive and
// transmit byte counts, and a one-field wlan0 line that cannot be read as counters.
QByteArray NetDev(qint64 received, qint64 sent)
{
    return "Inter-|   Receive                                                |  Transmit\n"
           " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
           "carrier compressed\n"
           "    lo: 100 1 0 0 0 0 0 0 100 1 0 0 0 0 0 0\n"
           "enp2s0: " + QByteArray::number(received) + " 10 0 0 0 0 0 0 " + QByteArray::number(sent) +
           " 5 0 0 0 0 0 0\n"
           "wlan0: 7\n";
}

// Only partitions of the first disk (sda) count: the tmpfs, the sda3 line without fields and the
// sdb1 line of another disk are not added.
const QByteArray kDf =
    "Filesystem     1K-blocks    Used Available Use% Mounted on\n"
    "/dev/sda1       10485760 2098176   8387584  21% /\n"
    "tmpfs             102400    1024    101376   1% /run\n"
    "/dev/sda2        2097152 1049600   1047552  51% /data\n"
    "/dev/sda3\n"
    "/dev/sdb1        5242880 5242880         0 100% /media/usb\n";

// The debug lines written while it lives (the system's logging rules may
// switch debug output off; they hold again afterwards).
class DebugLines
{
public:
    // Clears the lines of any earlier instance, turns debug output on and keeps the previous
    // handler to restore; the lines are static because a Qt message handler is a plain function
    // with no object.
    DebugLines()
    {
        s_lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
        m_previous = qInstallMessageHandler(&DebugLines::Take);
    }
    ~DebugLines()
    {
        // Restores the handler, and empty filter rules drop the rule set here so the system's own
        // logging rules apply again.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList Lines() { return s_lines; }

private:
    static void Take(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Only debug messages are kept; other messages are neither stored nor passed on while this
        // instance lives.
        if (type == QtDebugMsg)
            s_lines << text;
    }
    static QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};
QStringList DebugLines::s_lines;

class MySysInfoTest : public MainWindowFixture
{
protected:
    // A fresh reader per test, fed through the base fixture's recorder, which answers each command
    // string with canned output.
    MySysInfo info;
};

TEST_F(MySysInfoTest, ProcessorUseSinceThePreviousReading)
{
    double rate = 0;
    EXPECT_TRUE(info.GetCpuUsage(rate));
    // The first reading counts from boot, so 200 busy ticks of 1000 give 20%.
    EXPECT_DOUBLE_EQ(rate, 20.0) << "busy 200 of 1000 ticks since boot";
    EXPECT_TRUE(info.GetCpuUsage(rate));
    EXPECT_EQ(rate, -1) << "no time has passed";
    // Against the previous 200 busy of 1000, this line has 300 busy (user 150 + system 150) of
    // 1200, so 100 busy of 200 new ticks gives 50%.
    recorder.commandOutputs["cat /proc/stat"] = "cpu  150 0 150 900 0 0 0 0 0 0\n";
    EXPECT_TRUE(info.GetCpuUsage(rate));
    EXPECT_DOUBLE_EQ(rate, 50.0) << "100 busy of 200 ticks";
    for (const QByteArray& bad : {QByteArray("cpu 1 2\n"), QByteArray()}) {
        recorder.commandOutputs["cat /proc/stat"] = bad;
        // An unreadable or empty line still returns true but reports -1, as does a missing command
        // below.
        EXPECT_TRUE(info.GetCpuUsage(rate));
        EXPECT_EQ(rate, -1);
    }
    recorder.commandOutputs.remove("cat /proc/stat");
    EXPECT_TRUE(info.GetCpuUsage(rate));
    EXPECT_EQ(rate, -1);
}

TEST_F(MySysInfoTest, MemoryIsTotalAndTotalLessAvailable)
{
    double total = 0;
    double used = 0;
    EXPECT_TRUE(info.GetMemUsage(total, used));
    // Used memory is total less available, 1987 - 1400.
    EXPECT_EQ(total, 1987);
    EXPECT_EQ(used, 1987 - 1400);
    // A Mem row with one number too few, or no Mem row at all, returns false and leaves both
    // outputs as they were (7).
    for (const QByteArray& bad : {QByteArray("header\nMem: 1 2 3 4 5\n"), QByteArray("header only\n")}) {
        recorder.commandOutputs["free -m"] = bad;
        total = used = 7;
        EXPECT_FALSE(info.GetMemUsage(total, used));
        EXPECT_EQ(total, 7);
        EXPECT_EQ(used, 7);
    }
    recorder.commandOutputs.remove("free -m");
    EXPECT_FALSE(info.GetMemUsage(total, used));
}

TEST_F(MySysInfoTest, DiskTransfersOfTheFirstDevice)
{
    EXPECT_FALSE(info.GetDiskSpeed()) << "no iostat on the board";
    recorder.commandOutputs["iostat -k -d"] = kIostat;
    EXPECT_TRUE(info.GetDiskSpeed());
    EXPECT_EQ(info.DiskRead(), 40960);
    EXPECT_EQ(info.DiskWritten(), 10240);
    // Cut just before the sda row, only the header is left, so the call fails and the last reading
    // stays.
    recorder.commandOutputs["iostat -k -d"] = kIostat.left(kIostat.indexOf("sda"));
    EXPECT_FALSE(info.GetDiskSpeed());
    EXPECT_EQ(info.DiskRead(), 40960);
}

TEST_F(MySysInfoTest, TheInterfacesSpeedGoesToTheDebugOutput)
{
    const DebugLines debug;
    // No output for the command yet, so the reading fails.
    EXPECT_FALSE(info.GetNetUsage());
    recorder.commandOutputs["cat /proc/net/dev"] = NetDev(5000, 3000);
    EXPECT_TRUE(info.GetNetUsage());
    recorder.commandOutputs["cat /proc/net/dev"] = NetDev(6500, 3100);
    EXPECT_TRUE(info.GetNetUsage());
    // The first reading reports the counters themselves (5000 and 3000); the second reports the
    // change, 6500 - 5000 = 1500 and 3100 - 3000 = 100. Only the wired interface is logged.
    EXPECT_EQ(debug.Lines(), (QStringList{QString::fromUtf8("enp2s0: 接收速度:5000byte/s 发送速度:3000byte/s"),
                                          QString::fromUtf8("enp2s0: 接收速度:1500byte/s 发送速度:100byte/s")}));
}

TEST_F(MySysInfoTest, DiskSpaceAddsThePartitionsOfTheFirstDisk)
{
    recorder.commandOutputs["df -k"] = kDf;
    unsigned long used = 1;
    unsigned long total = 2;
    EXPECT_TRUE(info.GetdiskSpace(used, total));
    // Sizes are in MB, added onto what the caller's variables held: sda1 uses 2098176 kB = 2049 MB
    // and sda2 1049600 kB = 1025 MB, so used goes from 1 to 3075.
    EXPECT_EQ(used, 1 + 2049 + 1025ul);
    // Each partition adds used plus available: 2049 + 8191 for sda1 and 1025 + 1023 for sda2, onto
    // the starting 2.
    EXPECT_EQ(total, 2 + (2049 + 8191) + (1025 + 1023ul));
    recorder.commandOutputs.remove("df -k");
    EXPECT_FALSE(info.GetdiskSpace(used, total));
}

TEST_F(MySysInfoTest, OneResourceReadingRunsEveryCommandOnce)
{
    recorder.ClearRecords();
    info.GetResource();
    // One reading runs the five commands in this order, each with a 30000 ms timeout.
    EXPECT_EQ(recorder.Commands(),
              (QStringList{"cat /proc/stat", "free -m", "iostat -k -d", "cat /proc/net/dev", "df -k"}));
    EXPECT_EQ(recorder.CommandTimeouts(), (QList<int>{30000, 30000, 30000, 30000, 30000}));
    // A path that does not exist still gives true.
    EXPECT_TRUE(info.GetPathSpace("/no/such/path"));
}

}
