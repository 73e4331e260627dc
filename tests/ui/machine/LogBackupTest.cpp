// The log backup to a USB drive on a drive of the test's own: the archive
// lands whole or not at all, and its temporary copy never stays behind.

#include "MachineFixture.h"

#include "FailingWrites.h"
#include "WaitBackup.h"

#include <JlCompress.h>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

class LogBackupTest : public MachineFixture
{
protected:
    // Points TMPDIR at a folder owned by the test, so temporary files made through the system temp
    // path land where TempLeftovers can list them. The old value is kept for TearDown. The two
    // logs, one of them in a subfolder, give the archive something to hold.
    void SetUp() override
    {
        MachineFixture::SetUp();
        ASSERT_TRUE(temp.isValid());
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        ASSERT_TRUE(Write(QString::fromUtf8("日志文件/2024-03-05.log"), "a day's notes\n"));
        ASSERT_TRUE(Write(QString::fromUtf8("日志文件/板卡/card.log"), "card notes\n"));
    }
    void TearDown() override
    {
        // Restores TMPDIR before the base teardown, so later code stops writing into `temp`, which
        // is deleted when the fixture is destroyed.
        qputenv("TMPDIR", m_previousTemp);
        MachineFixture::TearDown();
    }

    // A drive as the media folder holds it on board type 0.
    QString Drive()
    {
        // The drive is a folder under the media root that MachineFixture::SetUp sets to
        // Path("media").
        const QString drive = Path("media/root/USBDISK");
        QDir().mkpath(drive);
        return drive;
    }
    int RunBackup()
    {
        // Queues the OK for the box the backup ends with before the dialog exists, so that box is
        // answered whenever the backup asks it.
        Answer();
        WaitBackup dialog;
        // WaitFor processes events for up to 10 s. A timeout is recorded as a failure, but
        // result() is still returned.
        EXPECT_TRUE(WaitFor([&] { return dialog.IsFinished(); }));
        return dialog.result();
    }
    // Lists files and folders alike; an empty list means no temporary copy survived the backup.
    QStringList TempLeftovers() const { return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    static QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files); }

    QTemporaryDir temp;
    QByteArray m_previousTemp;
};

TEST_F(LogBackupTest, TheLogFolderLandsZippedInTheBackupFolder)
{
    const QString drive = Drive();
    EXPECT_EQ(RunBackup(), QDialog::Accepted);
    EXPECT_EQ(Boxes(), QStringList{"备份成功 / 备份成功"});
    EXPECT_TRUE(TempLeftovers().isEmpty());

    const QStringList backups = Files(drive + "/TQBackup");
    ASSERT_EQ(backups.size(), 1);
    // For example, "2024-03-05 14.07.09.log.zip" matches, and its first 19 characters are the
    // stamp parsed below.
    const QRegularExpression name("^\\d{4}-\\d{2}-\\d{2} \\d{2}\\.\\d{2}\\.\\d{2}\\.log\\.zip$");
    EXPECT_TRUE(name.match(backups[0]).hasMatch()) << backups[0].toStdString();
    const QDateTime stamp = QDateTime::fromString(backups[0].left(19), "yyyy-MM-dd hh.mm.ss");
    // The stamp may lie up to 60 seconds either side of now, which leaves room for a slow run.
    EXPECT_LE(qAbs(stamp.secsTo(QDateTime::currentDateTime())), 60);

    QTemporaryDir unpacked;
    // The archive holds the log folder's contents at its root, without the folder itself, while
    // the subfolder keeps its name.
    JlCompress::extractDir(drive + "/TQBackup/" + backups[0], unpacked.path());
    QFile day(unpacked.filePath(QString::fromUtf8("2024-03-05.log")));
    QFile card(unpacked.filePath(QString::fromUtf8("板卡/card.log")));
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    ASSERT_TRUE(card.open(QIODevice::ReadOnly));
    EXPECT_EQ(day.readAll(), "a day's notes\n");
    EXPECT_EQ(card.readAll(), "card notes\n");
    EXPECT_TRUE(system.Actions().contains("Sync"));
}

TEST_F(LogBackupTest, WithoutADriveNothingIsWritten)
{
    // Only media/root exists, with no drive folder under it.
    QDir().mkpath(Path("media/root"));
    RunBackup();
    EXPECT_EQ(Boxes(), QStringList{"备份失败 / 请检查是否插了U盘"});
    EXPECT_TRUE(TempLeftovers().isEmpty());
}

TEST_F(LogBackupTest, ADriveThatTakesNothingKeepsNoPartOfTheBackup)
{
    const QString drive = Drive();
    QDir().mkpath(drive + "/TQBackup");
    {
        // Writes into TQBackup fail only while `failing` lives, so the box and folder checks below
        // see the state the failure left.
        FailingWrites failing(drive + "/TQBackup");
        RunBackup();
    }
    EXPECT_EQ(Boxes(), QStringList{"备份失败 / 写入U盘失败"});
    // Hidden entries count too, so a half-written dot-file would also fail the check.
    EXPECT_TRUE(QDir(drive + "/TQBackup").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(TempLeftovers().isEmpty());
}

TEST_F(LogBackupTest, ACopyThatFailsAfterTheArchiveWasMadeLeavesNothingEither)
{
    // Whatever second the backup takes its name from, a folder of that name
    // stands in the way of the copy.
    const QString folder = Drive() + "/TQBackup";
    // Thirty seconds cover the gap between this loop and the moment the backup names its archive.
    // Folders are not files, so Files(folder) below still expects an empty list.
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 30; ++s)
        QDir().mkpath(folder + "/" + now.addSecs(s).toString("yyyy-MM-dd hh.mm.ss") + ".log.zip");
    RunBackup();
    EXPECT_EQ(Boxes(), QStringList{"备份失败 / 写入U盘失败"});
    EXPECT_TRUE(Files(folder).isEmpty());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(TempLeftovers().isEmpty());
}

TEST_F(LogBackupTest, TheWaitingTextRunsWhileTheBackupRuns)
{
    QDir().mkpath(Path("media/root"));
    Answer();
    WaitBackup dialog;
    auto* label = dialog.findChild<QLabel*>("label");
    // Read right after construction, while the backup still runs. With no drive present, the run
    // ends quickly for the wait below.
    EXPECT_EQ(label->text(), "备份中......");
    EXPECT_EQ(dialog.windowTitle(), "备份日志");
    ASSERT_TRUE(WaitFor([&] { return dialog.IsFinished(); }));
}
}
