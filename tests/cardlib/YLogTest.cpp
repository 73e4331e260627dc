// The card library's line logs.

#include "CardTestSupport.h"
#include "engine/YLog.h"
#include "services/LibPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Returns an empty string when the file cannot be opened, so a log that was never created reads
// the same as an empty one.
QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Builds the time in local time, so the printed stamp shows exactly these fields whatever the
// machine's time zone.
qint64 LocalMs(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)).toMSecsSinceEpoch();
}

} // namespace

TEST(YLogLines, LineCarriesTagTimeFunctionAndText)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("a.log").toStdString();
    YLog log;
    // A fixed clock gives every line the same stamp, and the 11 ms appear zero-padded as ".011".
    log.SetClock([] { return LocalMs(2024, 3, 7, 8, 9, 10, 11); });
    log.Create(0, YLog::Trace, path);
    log.w("Fn", YLog::Trace, "x=%d", 5);
    log.w("Other", YLog::Error, "%s", "bad");
    // Level 7 lies above Error and Fatal yet is still tagged FATAL.
    log.w("Big", 7, "fatal");
    // The tag column is nine characters wide: "[TRACE]" and "[ERROR]" take two spaces after them
    // and "[INFO]" three.
    EXPECT_EQ(Read(QString::fromStdString(path)),
              "[TRACE]  [2024-03-07 08:09:10.011] Fn:x=5\n"
              "[ERROR]  [2024-03-07 08:09:10.011] Other:bad\n"
              "[FATAL]  [2024-03-07 08:09:10.011] Big:fatal\n");
}

TEST(YLogLines, LevelsBelowTheMinimumAreDroppedAndFiveSilences)
{
    QTemporaryDir dir;
    YLog log;
    log.Create(0, YLog::Info, dir.filePath("b.log").toStdString());
    log.w("F", YLog::Trace, "hidden");
    log.w("F", YLog::Info, "shown");
    // Minimum level 5 turns logging off, both when set after Create and, below, when given to
    // Create, where not even the file is made.
    log.SetLevel(5);
    log.w("F", YLog::Fatal, "silenced");
    const QString text = Read(dir.filePath("b.log"));
    EXPECT_FALSE(text.contains("hidden"));
    EXPECT_TRUE(text.contains("shown"));
    EXPECT_FALSE(text.contains("silenced"));

    YLog disabled;
    disabled.Create(0, 5, dir.filePath("c.log").toStdString());
    disabled.w("F", YLog::Fatal, "x");
    EXPECT_FALSE(QFile::exists(dir.filePath("c.log")));
}

TEST(YLogLines, AppendModeKeepsEarlierLinesAndLongTextIsCut)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("d.log").toStdString();
    {
        YLog log;
        log.Create(0, YLog::Trace, path);
        log.w("F", YLog::Info, "first");
    }
    YLog log;
    log.Create(0, YLog::Trace, path);
    // The 20000 characters exceed the message buffer, which keeps kMessageCapacity - 1 of them and
    // leaves one place for its terminator.
    log.text("F", YLog::Info, std::string(20000, 'z'));
    const QString text = Read(QString::fromStdString(path));
    // The first logger's line still leads the file, which shows the reopen appended.
    EXPECT_TRUE(text.startsWith("[INFO]   "));
    EXPECT_TRUE(text.contains("F:first\n"));
    EXPECT_EQ(text.count('z'), static_cast<int>(YLog::kMessageCapacity) - 1);
}

TEST(YLogLines, DailyLogMovesToANewFileAtMidnight)
{
    // One millisecond before midnight, so the next write at 00:00:00.000 falls on the following
    // day.
    qint64 now = LocalMs(2024, 5, 31, 23, 59, 59, 999);
    YLog log;
    log.SetClock([&now] { return now; });
    // An empty path selects a file named by month and day in the GetLogPath folder; the files are
    // removed at the end because they live outside the temporary directory.
    log.Create(0, YLog::Trace, "");
    log.w("F", YLog::Info, "before");
    now = LocalMs(2024, 6, 1, 0, 0, 0, 0);
    log.w("F", YLog::Info, "after");
    const QString folder = QString::fromStdString(GetLogPath());
    const QString may = Read(folder + QString::fromUtf8("日志_5月31日.log"));
    const QString june = Read(folder + QString::fromUtf8("日志_6月1日.log"));
    EXPECT_TRUE(may.contains("before"));
    EXPECT_FALSE(may.contains("after"));
    EXPECT_TRUE(june.contains("after"));
    QFile::remove(folder + QString::fromUtf8("日志_5月31日.log"));
    QFile::remove(folder + QString::fromUtf8("日志_6月1日.log"));
}

TEST(YLogLines, OldLogsAndRecordsAreDeletedAfterTenDays)
{
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    struct Row {
        const char* name;
        qint64 ageSeconds;
        bool kept;
    };
    // 864000 s is ten days, so 864001 s is one second past the limit while nine days is within it;
    // old.txt is twice as old yet survives because neither pattern matches it.
    const Row rows[] = {{"old.log", 864001, false}, {"young.log", 9 * 86400, true},
                        {"old.xls", 864001, false}, {"old.txt", 864001 * 2, true}};
    for (const Row& row : rows) {
        QFile file(dir.filePath(row.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();
        ASSERT_TRUE(file.setFileTime(now.addSecs(-row.ageSeconds), QFileDevice::FileModificationTime));
    }
    DeleteLogFile(dir.path().toStdString(), "*.log");
    DeleteLogFile(dir.path().toStdString(), "*.xls");
    // A folder that does not exist is passed to show it is tolerated and affects none of the rows.
    DeleteLogFile(dir.filePath("missing").toStdString(), "*.log");
    for (const Row& row : rows)
        EXPECT_EQ(QFile::exists(dir.filePath(row.name)), row.kept) << row.name;
}
