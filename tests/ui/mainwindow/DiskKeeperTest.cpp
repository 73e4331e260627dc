// The disk keeper: the daily purge of old logs and the clean-up when the
// root file system runs short, with the free space from the recorder.

#include "DiskKeeper.h"
#include "ProgramDir.h"
#include "TempProgramDir.h"
#include "TestSystemActions.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A fixed moment that every file time, purge and day check is measured from, so no test depends on
// the real clock.
const QDateTime kNow(QDate(2024, 5, 10), QTime(8, 30, 0));

class DiskKeeperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The keeper's logs then lie under this test's temporary folder; TearDown clears the path
        // so no later test reaches a folder already deleted.
        ProgramDir::setPath(dir.path());
        QDir().mkpath(dir.filePath(QString::fromUtf8("日志文件/板卡")));
    }
    void TearDown() override { ProgramDir::setPath(QString()); }

    // A log file last written `daysAgo` calendar days before kNow.
    void Log(const QString& relative, int daysAgo)
    {
        const QString path = dir.filePath(QString::fromUtf8("日志文件/") + relative);
        ASSERT_TRUE(dir.writeFile(QString::fromUtf8("日志文件/") + relative, "line\n"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The file is opened first because Qt sets a file time only on an open file. The extra
        // hour keeps a file of 0 days ago earlier than kNow: daysAgo 2 gives 07:30 two days before
        // kNow.
        ASSERT_TRUE(file.setFileTime(kNow.addDays(-daysAgo).addSecs(-3600), QFileDevice::FileModificationTime));
    }
    QStringList Logs(const char* folder = "日志文件") const
    {
        return QDir(dir.filePath(QString::fromUtf8(folder))).entryList(QDir::Files, QDir::Name);
    }
    // Counts every recorded "Sync" action, so a purge that syncs once per deleted file would show
    // as more than one.
    int Syncs() const { return recorder.Actions().count("Sync"); }
    // The free space the recorder reports, one value per reading (the last repeats).
    void FreeMegabytes(QList<qint64> values)
    {
        // Each reading takes the next value, then repeats the last one: {150, 250} reports 150 MB
        // first and 250 MB on every later reading. One reading of 150 is 150 × 1048576 + 1000 =
        // 157287400 bytes.
        recorder.rootFreeBytes = [values, next = 0]() mutable {
            const qint64 mb = values.at(qMin(next++, values.size() - 1));
            return mb * 1048576 + 1000;
        };
    }

    TempProgramDir dir;
    TestSystemActions recorder;
    DiskKeeper keeper;
};

TEST_F(DiskKeeperTest, PurgeDeletesLogsAsOldAsTheKeepingDays)
{
    struct Case {
        int days;
        QStringList left;
    };
    // A value below 1 keeps today's logs, the error log and the trace.
    const Case cases[] = {
        {1, {"2024-05-10.log", "Debug.txt", "SoftError.log"}},
        {0, {"2024-05-10.log", "Debug.txt", "SoftError.log"}},
        {-3, {"2024-05-10.log", "Debug.txt", "SoftError.log"}},
        {3, {"2024-05-08.log", "2024-05-09.log", "2024-05-10.log", "Debug.txt", "SoftError.log"}},
    };
    // Each case writes the same files again, so every case starts from five dated logs, the error
    // log and the trace.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        // Each dated log carries its own date as its name and a modification time to match; with 3
        // keeping days the logs of 3 and 30 days ago go.
        for (int ago : {0, 1, 2, 3, 30})
            Log(kNow.date().addDays(-ago).toString("yyyy-MM-dd") + ".log", ago);
        Log("SoftError.log", 0);
        Log("Debug.txt", 0);
        keeper.DeleteLog(kNow, c.days);
        EXPECT_EQ(Logs(), c.left);
        // Empties the folder so the next case's expected list holds only what that case wrote.
        for (const QString& name : Logs())
            QFile::remove(dir.filePath(QString::fromUtf8("日志文件/") + name));
    }
}

// Of the 40-day-old files only the io log goes, and with 7 keeping days the dated card log of 9
// days goes while today's stays.
TEST_F(DiskKeeperTest, TheCardLibrarysDriverAndErrorLogsSurviveThePurge)
{
    Log(QString::fromUtf8("板卡/驱动日志.log"), 40);
    Log(QString::fromUtf8("板卡/底层错误.log"), 40);
    Log(QString::fromUtf8("板卡/io_0401.log"), 40);
    Log(QString::fromUtf8("板卡/日志_5月1日.log"), 9);
    Log(QString::fromUtf8("板卡/日志_5月10日.log"), 0);
    keeper.DeleteLog(kNow, 7);
    EXPECT_EQ(Logs("日志文件/板卡"),
              (QStringList{QString::fromUtf8("底层错误.log"), QString::fromUtf8("日志_5月10日.log"),
                           QString::fromUtf8("驱动日志.log")}));
    // The card folder itself is not a log.
    EXPECT_TRUE(QDir(dir.filePath(QString::fromUtf8("日志文件/板卡"))).exists());
}

// The second purge deletes two files, one of them in the card folder, yet exactly one sync
// follows.
TEST_F(DiskKeeperTest, OneSyncFollowsAPurgeThatDeletedAndNoneOtherwise)
{
    Log("2024-05-10.log", 0);
    keeper.DeleteLog(kNow, 1);
    EXPECT_EQ(Syncs(), 0);
    Log("2024-05-01.log", 9);
    Log(QString::fromUtf8("板卡/old.log"), 9);
    keeper.DeleteLog(kNow, 1);
    EXPECT_EQ(Syncs(), 1);
}

// Neither the purge nor the low-space clean-up recreates the folder or syncs when it is absent,
// even at 10 MB free.
TEST_F(DiskKeeperTest, AMissingLogFolderDeletesNothing)
{
    QDir(dir.filePath(QString::fromUtf8("日志文件"))).removeRecursively();
    keeper.DeleteLog(kNow, 1);
    FreeMegabytes({10});
    keeper.KeepDiskAvaliable();
    EXPECT_EQ(Syncs(), 0);
    EXPECT_FALSE(QDir(dir.filePath(QString::fromUtf8("日志文件"))).exists());
}

// Before any purge the same moment counts as no change; after it, an hour later is still the same
// day, while one second past the next midnight is a new one.
TEST_F(DiskKeeperTest, ThePurgeRunsAgainOnlyOnALaterDay)
{
    EXPECT_FALSE(keeper.DayChanged(kNow));
    keeper.DeleteLog(kNow, 1);
    EXPECT_EQ(keeper.LastDeleteTime(), kNow);
    EXPECT_FALSE(keeper.DayChanged(kNow.addSecs(3600)));
    EXPECT_TRUE(keeper.DayChanged(QDateTime(kNow.date().addDays(1), QTime(0, 0, 1))));
}

// Eight card logs and four operation logs, all written at kNow, so only name order decides which
// go first.
class LowSpaceTest : public DiskKeeperTest
{
protected:
    void SetUp() override
    {
        DiskKeeperTest::SetUp();
        // "io" logs match in any case; name order puts the upper-case ones first.
        for (const char* name : {"IO_01.log", "IO_02.log", "IO_03.log", "io_04.log", "io_05.log",
                                 "底层错误.log", "日志_5月1日.log", "日志_5月2日.log"})
            Log(QString::fromUtf8("板卡/") + QString::fromUtf8(name), 0);
        for (const char* name : {"2024-05-08.log", "2024-05-09.log", "2024-05-10.log", "Debug.txt"})
            Log(QString::fromUtf8(name), 0);
    }
    static QStringList Names(std::initializer_list<const char*> names)
    {
        QStringList list;
        for (const char* name : names)
            list << QString::fromUtf8(name);
        return list;
    }
};

TEST_F(LowSpaceTest, EnoughSpaceDeletesNothing)
{
    FreeMegabytes({200});
    keeper.KeepDiskAvaliable();
    EXPECT_EQ(Logs("日志文件/板卡").size(), 8);
    EXPECT_EQ(Logs().size(), 4);
    EXPECT_EQ(Syncs(), 0);
}

// After the two oldest io logs go, the second reading of 250 MB ends the clean-up with one sync.
TEST_F(LowSpaceTest, TheOlderIOLogsGoFirstAndAreEnoughWhenSpaceReturns)
{
    FreeMegabytes({150, 250});
    keeper.KeepDiskAvaliable();
    EXPECT_EQ(Logs("日志文件/板卡"),
              Names({"IO_03.log", "io_04.log", "io_05.log", "底层错误.log", "日志_5月1日.log", "日志_5月2日.log"}));
    EXPECT_EQ(Logs().size(), 4);
    EXPECT_EQ(Syncs(), 1);
}

// Free space never returns, so both rounds run and each deleting round adds one sync.
TEST_F(LowSpaceTest, StillShortTheOlderHalfOfTheCardAndOperationLogsGo)
{
    FreeMegabytes({150});
    keeper.KeepDiskAvaliable();
    // Two of the five io logs; then three of the six card logs left and two
    // of the four operation logs, each in name order.
    EXPECT_EQ(Logs("日志文件/板卡"), Names({"底层错误.log", "日志_5月1日.log", "日志_5月2日.log"}));
    EXPECT_EQ(Logs(), Names({"2024-05-10.log", "Debug.txt"}));
    EXPECT_EQ(Syncs(), 2);
}

// With one file in each folder nothing is deleted even at 10 MB free, and no sync follows.
TEST_F(LowSpaceTest, AFolderWithOneFileKeepsIt)
{
    for (const QString& name : Logs("日志文件/板卡"))
        QFile::remove(dir.filePath(QString::fromUtf8("日志文件/板卡/") + name));
    for (const QString& name : Logs())
        if (name != "Debug.txt")
            QFile::remove(dir.filePath(QString::fromUtf8("日志文件/") + name));
    Log(QString::fromUtf8("板卡/io_only.log"), 0);
    FreeMegabytes({10});
    keeper.KeepDiskAvaliable();
    EXPECT_EQ(Logs("日志文件/板卡"), QStringList{"io_only.log"});
    EXPECT_EQ(Logs(), QStringList{"Debug.txt"});
    EXPECT_EQ(Syncs(), 0);
}

} // namespace
