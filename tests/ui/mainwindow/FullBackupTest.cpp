// The backup of the whole program folder to a fake USB drive: the archive is
// a zip of the folder, a failure leaves no part of it on the drive, nothing
// stays in the temporary folder, and the GUI thread keeps its timers going.

#include "MainWindowFixture.h"

#include "FailingWrites.h"
#include "ThreadClock.h"

#include <JlCompress.h>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <random>

namespace {

// Types the name into the backup-name dialog and presses OK; the dialog's
// result is the answer.
ModalAnswers::DialogAnswer TypeBackupName(const QString& name)
{
    return [name](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("lineEditName")->setText(name);
        dialog.findChild<QPushButton*>("pushButtonOK")->click();
        return dialog.result();
    };
}

class FullBackupTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(area.isValid());
        ASSERT_TRUE(QDir().mkpath(area.filePath("tmp")));
        recorder.mediaRoot = area.filePath("media");
        recorder.loginName = "root";
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", area.filePath("tmp").toLocal8Bit());
        ASSERT_TRUE(Env().Dir().writeFile("Backed/up/file.txt", "in the program folder"));
        StartWindow();
    }
    void TearDown() override
    {
        QDir(Env().Path("Backed")).removeRecursively();
        qputenv("TMPDIR", m_previousTemp);
        MainWindowFixture::TearDown();
    }

    QString Drive()
    {
        const QString drive = area.filePath("media/root/usb");
        EXPECT_TRUE(QDir().mkpath(drive));
        return drive;
    }
    QStringList Boxes() const
    {
        QStringList boxes;
        for (const ModalAnswers::AskedBox& box : answers.AskedBoxes())
            boxes << box.request.title + " / " + box.request.text;
        return boxes;
    }
    QStringList TempLeftovers() const
    {
        return QDir(area.filePath("tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    void BackUp(const QString& name)
    {
        answers.AnswerNextDialog(TypeBackupName(name));
        Action("actionSoftBackup")->trigger();
    }

    QTemporaryDir area;
    QByteArray m_previousTemp;
};

TEST_F(FullBackupTest, WithoutADriveNothingIsAsked)
{
    answers.AnswerNextBox(QMessageBox::Ok);
    Action("actionSoftBackup")->trigger();
    EXPECT_EQ(Boxes(), QStringList{"错误 / 请先插入U盘,再备份"});
    EXPECT_EQ(answers.DialogsAsked(), 0);
}

TEST_F(FullBackupTest, TheArchiveIsAZipOfTheProgramFolder)
{
    const QString drive = Drive();
    BackUp("x");
    EXPECT_TRUE(Boxes().isEmpty()) << "success stays silent";
    const QString archive = drive + "/TQBackup/x.RUReviZad";
    ASSERT_TRUE(QFileInfo::exists(archive));
    EXPECT_TRUE(TempLeftovers().isEmpty());
    QTemporaryDir unpacked(area.filePath("unpacked-XXXXXX"));
    EXPECT_FALSE(JlCompress::extractDir(archive, unpacked.path()).isEmpty());
    QFile file(unpacked.filePath("Backed/up/file.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "in the program folder");
    EXPECT_TRUE(recorder.Actions().contains("Sync"));
}

TEST_F(FullBackupTest, AnExistingNameIsRefusedAndNothingWritten)
{
    const QString drive = Drive();
    ASSERT_TRUE(QDir().mkpath(drive + "/TQBackup"));
    QFile existing(drive + "/TQBackup/x.RUReviZad");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("an older backup");
    existing.close();

    answers.AnswerNextBox(QMessageBox::Ok);
    BackUp("x");
    EXPECT_EQ(Boxes(), QStringList{"错误 / 文件名已存在,请重新输入"});
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "an older backup");
    EXPECT_EQ(QDir(drive + "/TQBackup").entryList(QDir::Files), QStringList{"x.RUReviZad"});
}

TEST_F(FullBackupTest, AFolderThatTakesNothingKeepsNoPartOfTheBackup)
{
    const QString folder = Drive() + "/TQBackup";
    ASSERT_TRUE(QDir().mkpath(folder));
    answers.AnswerNextBox(QMessageBox::Ok);
    {
        const FailingWrites failing(folder);
        BackUp("x");
    }
    EXPECT_EQ(Boxes(), QStringList{"错误 / 备份失败:x"});
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(TempLeftovers().isEmpty());
}

TEST_F(FullBackupTest, TheGuiThreadKeepsItsTimersDuringALargeBackup)
{
    // Data that does not compress, so the backup takes a while.
    QByteArray bulk(24 * 1024 * 1024, Qt::Uninitialized);
    std::mt19937 random(7);
    for (int n = 0; n < bulk.size(); n += 4)
        *reinterpret_cast<quint32*>(bulk.data() + n) = random();
    ASSERT_TRUE(Env().Dir().writeFile("Backed/bulk.bin", bulk));
    const QString drive = Drive();

    // The GUI thread's own time: a loaded machine does not count as a pause.
    ThreadClock clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = qMax(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    tick.start(30);
    BackUp("large");
    tick.stop();
    const qint64 whole = clock.elapsed();
    longest = qMax(longest, whole - last);

    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_GT(QFileInfo(drive + "/TQBackup/large.RUReviZad").size(), bulk.size());
    // A backup that held the GUI thread would stop its ticks for as long as
    // the compression takes, most of the backup; the GUI thread's own work
    // between ticks (slower in a sanitizer's build) is a small part of it.
    EXPECT_LT(longest * 4, whole) << "a tick came " << longest << " ms after the one before, in a backup of "
                                  << whole << " ms";
    EXPECT_TRUE(TempLeftovers().isEmpty());
}

}
