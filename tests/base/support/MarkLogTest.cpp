/*
 * Checks the mark log by reading back the files it leaves in the program folder's log directory.
 * Ordinary notes go to a file named by the day's date, and errors go to a separate error log,
 * which DailyLines skips by the name SoftError.log. Each test writes a [LOG] group into
 * ini/uisetting.ini and re-reads it with SystemParam::Init, because those switches decide which
 * note types are written. Lines are matched against a millisecond time stamp followed by a
 * bracketed type name, or, for errors, by the version set with SetSoftVER.
 */
#include "MarkLog.h"
#include "ProgramDirFixture.h"
#include "SystemParam.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <thread>
#include <vector>

namespace {
// Log folder under the program directory. It must exist, because without it nothing is written.
const QString kLogFolder = QString::fromUtf8("日志文件");

class MarkLogTest : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        // The version belongs to the shared instance, so each test clears it. Error lines then
        // read (SoftVer:) until a test sets one.
        MarkLog::Instance()->SetSoftVER(QString());
    }

    // Settings whose [LOG] group holds exactly these lines.
    void Settings(const QByteArray& logGroup)
    {
        // This content replaces the whole settings file, so every key not listed takes its
        // default.
        ASSERT_TRUE(WriteFile("ini/uisetting.ini", "[LOG]\n" + logGroup));
        SystemParam::Init();
    }

    // Every daily file's lines (there may be two when a test runs over midnight).
    QStringList DailyLines() const
    {
        QStringList lines;
        // Only *.log files are read, and SoftError.log is skipped, which leaves just the dated
        // daily files.
        const QStringList files = QDir(dir.filePath(kLogFolder)).entryList({"*.log"}, QDir::Files);
        for (const QString& file : files) {
            if (file == "SoftError.log")
                continue;
            lines += QString::fromUtf8(ReadFile(kLogFolder + "/" + file)).split('\n', Qt::SkipEmptyParts);
        }
        return lines;
    }
};

// Matches a stamp of the form yyyy-MM-dd hh:mm:ss.zzz.
const QString kStamp = QStringLiteral("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}");
}

TEST_F(MarkLogTest, NoteLineHasTheExactFormInTodaysFile)
{
    Settings("Operator=1\n");
    // Taking the date before and after the call accepts either file name if the day changes during
    // it.
    const QDate before = QDate::currentDate();
    MarkLog::Instance()->ShowNode(NoteType::Operator, QString::fromUtf8("对齐 3 个对象"));
    const QDate after = QDate::currentDate();

    const QStringList files = QDir(dir.filePath(kLogFolder)).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0] == before.toString("yyyy-MM-dd") + ".log"
                || files[0] == after.toString("yyyy-MM-dd") + ".log") << files[0].toStdString();
    const QStringList lines = DailyLines();
    ASSERT_EQ(lines.size(), 1);
    const QRegularExpression form("^" + kStamp + QString::fromUtf8(":\\[操作记录\\]  对齐 3 个对象$"));
    EXPECT_TRUE(form.match(lines[0]).hasMatch()) << lines[0].toStdString();
    // The stamp's first ten characters are the date, as are the file name's first ten.
    EXPECT_TRUE(lines[0].startsWith(files[0].left(10))) << "time stamp and file name tell the same day";
}

TEST_F(MarkLogTest, ErrorsGoOnlyToTheErrorLogWithTheSoftwareVersion)
{
    Settings("ErrorLog=1\nOperator=1\n");
    MarkLog::Instance()->ShowNode(NoteType::Error, "card closed");
    // The first error was written before any version was set, so its line shows an empty version;
    // the second shows 2.4.1.
    MarkLog::Instance()->SetSoftVER("2.4.1");
    MarkLog::Instance()->ShowNode(NoteType::Error, "second");

    // Operator=1 is on, yet no daily line appears, because error notes go only to the error log.
    EXPECT_TRUE(DailyLines().isEmpty());
    const QStringList lines = ErrorLogLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(QRegularExpression("^" + kStamp + ":\\(SoftVer:\\) card closed$").match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression("^" + kStamp + ":\\(SoftVer:2\\.4\\.1\\) second$").match(lines[1]).hasMatch())
        << lines[1].toStdString();
}

TEST_F(MarkLogTest, EachTypeIsWrittenOnlyWhenItsSwitchIsOnAndWithItsName)
{
    struct Case
    {
        int type;
        const char* name;  // nullptr: never written to the daily file
        const char* switchKey;
    };
    // Each row gives a type number, the name its daily line must carry and the key that switches
    // it on. Rows with no name must stay out of the daily file whatever the switches.
    const Case cases[] = {
        {0, "打开卡", "OpenCard"},    {1, "关闭卡", "CloseCard"},  {2, "打标数据", "MarkData"},
        {4, "操作记录", "Operator"},  {5, "调试信息", "Debug"},    {6, nullptr, nullptr},
        {7, "参数修改", "ChangeParam"}, {8, "运行信息", "SaveRunning"}, {9, "其他信息", "SaveTriger"},
        {10, nullptr, nullptr},       {41, nullptr, nullptr},
    };
    const QByteArray allOff = "ErrorLog=0\nOpenCard=0\nCloseCard=0\nMarkData=0\nOperator=0\nDebug=0\n"
                              "ChangeParam=0\nSaveRunning=0\nSaveTriger=0\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The folder is emptied for each case so DailyLines sees only that case's notes. It is
        // recreated at once, because without it nothing would be written.
        QDir(dir.filePath(kLogFolder)).removeRecursively();
        QDir().mkpath(dir.filePath(kLogFolder));

        Settings(allOff);
        MarkLog::Instance()->ShowNode(NoteType(c.type), "off");
        EXPECT_TRUE(DailyLines().isEmpty());

        // Any non-zero value switches a type on; all switches on still never write 6 or above 9.
        Settings(allOff + (c.switchKey ? QByteArray(c.switchKey) + "=2\n" : QByteArray("Debug=1\nSaveTriger=1\n")));
        MarkLog::Instance()->ShowNode(NoteType(c.type), "on");
        const QStringList lines = DailyLines();
        if (!c.name) {
            EXPECT_TRUE(lines.isEmpty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1);
        // For example, type 4 with Operator=2 must give a line ending :[操作记录]  on.
        EXPECT_TRUE(lines[0].endsWith(":[" + QString::fromUtf8(c.name) + "]  on")) << lines[0].toStdString();
        // Switched-on ordinary types must not reach the error log.
        EXPECT_TRUE(ErrorLogLines().isEmpty());
    }
}

TEST_F(MarkLogTest, DefaultSettingsLeaveRunningAndTriggerNotesOut)
{
    // An empty settings file leaves every switch at its default, and only the operator note is
    // expected in the daily file.
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", ""));
    SystemParam::Init();
    MarkLog::Instance()->ShowNode(NoteType::Running, "r");
    MarkLog::Instance()->ShowNode(NoteType::Other, "t");
    MarkLog::Instance()->ShowNode(NoteType::Operator, "o");
    const QStringList lines = DailyLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith("]  o"));
}

TEST_F(MarkLogTest, DirectNotesIgnoreTheMaskAndKeepTheirText)
{
    Settings("ErrorLog=0\n");
    // ShowNote and ShowNote_Error write without a type name and without checking the switches,
    // even with ErrorLog=0.
    MarkLog::Instance()->ShowNote(QString::fromUtf8("起动"));
    MarkLog::Instance()->ShowNote_Error("direct error");
    ASSERT_EQ(DailyLines().size(), 1);
    EXPECT_TRUE(QRegularExpression("^" + kStamp + QString::fromUtf8(":起动$")).match(DailyLines()[0]).hasMatch());
    ASSERT_EQ(ErrorLogLines().size(), 1);
    EXPECT_TRUE(ErrorLogLines()[0].endsWith(":(SoftVer:) direct error"));
}

TEST_F(MarkLogTest, WithoutTheLogFolderNotesAreDroppedAndNothingIsCreated)
{
    Settings("Operator=1\nErrorLog=1\n");
    // With the folder deleted, both notes must be dropped without the folder being recreated.
    ASSERT_TRUE(QDir(dir.filePath(kLogFolder)).removeRecursively());
    MarkLog::Instance()->ShowNode(NoteType::Operator, "lost");
    MarkLog::Instance()->ShowNode(NoteType::Error, "lost");
    EXPECT_FALSE(QDir(dir.filePath(kLogFolder)).exists());
}

TEST_F(MarkLogTest, LinesFromManyThreadsLandWhole)
{
    Settings("Operator=1\nErrorLog=1\n");
    const int kThreads = 8;
    const int kNotes = 200;
    // Long notes, so a torn write would show.
    const QString payload(3000, QLatin1Char('x'));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, payload] {
            for (int i = 0; i < kNotes; ++i) {
                const QString text = QStringLiteral("t%1 n%2 ").arg(t).arg(i) + payload + "|";
                // Odd i sends an operator note to the daily file and even i an error to the error
                // log. That makes 100 of each per thread and 800 of each in all.
                MarkLog::Instance()->ShowNode(i % 2 ? NoteType::Operator : NoteType::Error, text);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const QRegularExpression daily("^" + kStamp + QString::fromUtf8(":\\[操作记录\\]  t\\d n\\d+ x{3000}\\|$"));
    const QRegularExpression error("^" + kStamp + ":\\(SoftVer:\\) t\\d n\\d+ x{3000}\\|$");
    const QStringList dailyLines = DailyLines();
    const QStringList errorLines = ErrorLogLines();
    EXPECT_EQ(dailyLines.size(), kThreads * kNotes / 2);
    EXPECT_EQ(errorLines.size(), kThreads * kNotes / 2);
    // Every line must match whole, with a 3000-character payload ending in '|', so no line from
    // one thread was cut into by another.
    for (const QString& line : dailyLines)
        ASSERT_TRUE(daily.match(line).hasMatch()) << line.left(80).toStdString();
    for (const QString& line : errorLines)
        ASSERT_TRUE(error.match(line).hasMatch()) << line.left(80).toStdString();
}
