// Backing the document folder up to a USB drive and restoring it, on a fake
// drive: the archive, the merge with its questions, the configuration
// files, open documents, and hostile drives and archives.

#include "DocumentsFixture.h"

#include "FileManager.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"

#include <JlCompress.h>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QCheckBox>
#include <QDirIterator>

namespace {

class BackupTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        WriteUiSettings("[Authority]\nEnable=0\n");
        QDir(Path("area")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Path("area/tmp")));
        ASSERT_TRUE(QDir().mkpath(Drive()));
        recorder.mediaRoot = Path("area/media");
        recorder.loginName = "root";
        recorder.effectiveUserName = "root";
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", Path("area/tmp").toUtf8());
        // Canaries beside and above the temporary folder.
        ASSERT_TRUE(Env().Dir().writeFile("area/canary", "above"));
        ASSERT_TRUE(Env().Dir().writeFile("area/tmp/canary", "beside"));
    }

    void TearDown() override
    {
        qputenv("TMPDIR", m_oldTmp);
        DocumentsFixture::TearDown();
        QDir(Path("area")).removeRecursively();
    }

    QString Drive() { return Path("area/media/root/usb"); }
    QString Backups() { return Drive() + "/TQBackup"; }

    void Manage(const char* button)
    {
        FileManager dialog(MainWindow::Instance(), FileManagerManage, MarkFileDocument);
        dialog.findChild<QPushButton*>(button)->click();
    }
    void Backup(const QString& name)
    {
        answers.AnswerNextDialog(TypeName(name, "lineEditName"));
        Manage("pushButtonBackUpSelectFile");
    }
    void Restore(const QString& name, bool config)
    {
        answers.AnswerNextDialog([name, config](QDialog& dialog) {
            dialog.findChild<QCheckBox*>()->setChecked(config);
            return TypeName(name, "lineEditName")(dialog);
        });
        for (const ModalAnswers::DialogAnswer& conflict : m_conflicts)
            answers.AnswerNextDialog(conflict);
        m_conflicts.clear();
        Manage("pushButtonImportFile");
    }
    // Answers a conflict of the next restore with a button, optionally for all.
    void AnswerConflict(const char* button, bool all = false, const QString& rename = QString())
    {
        m_conflicts.append([button, all, rename](QDialog& dialog) {
            dialog.findChild<QCheckBox*>("checkBox")->setChecked(all);
            if (!rename.isEmpty())
                dialog.findChild<QLineEdit*>("lineEditFileName")->setText(rename);
            dialog.findChild<QPushButton*>(button)->click();
            return dialog.result();
        });
    }

    // The files of the temporary folder but the canary.
    QStringList TemporaryLeftovers()
    {
        QStringList left;
        QDirIterator it(Path("area/tmp"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            if (!entry.endsWith("/canary"))
                left << entry;
        }
        return left;
    }

    void ExpectCanaries()
    {
        EXPECT_EQ(Env().Dir().readFile("area/canary"), "above");
        EXPECT_EQ(Env().Dir().readFile("area/tmp/canary"), "beside");
        EXPECT_TRUE(TemporaryLeftovers().isEmpty()) << TemporaryLeftovers().join(' ').toStdString();
    }

    // A backup archive on the drive with the given entries (a null content
    // makes a link to "/etc/passwd").
    void WriteArchive(const QString& name, const QVector<QPair<QString, const char*>>& entries)
    {
        QDir().mkpath(Backups());
        QuaZip zip(Backups() + "/" + name + ".BakMarkFile");
        ASSERT_TRUE(zip.open(QuaZip::mdCreate));
        for (const auto& entry : entries) {
            QuaZipFile file(&zip);
            QuaZipNewInfo info(entry.first);
            if (!entry.second)
                info.externalAttr = quint32(0120777) << 16;
            ASSERT_TRUE(file.open(QIODevice::WriteOnly, info));
            file.write(entry.second ? entry.second : "/etc/passwd");
            file.close();
        }
        zip.close();
    }

    QByteArray m_oldTmp;
    QVector<ModalAnswers::DialogAnswer> m_conflicts;
};

TEST_F(BackupTest, WithoutADriveNeitherBackupNorRestoreStarts)
{
    QDir(Path("area/media")).removeRecursively();
    StartWindow();
    answers.AnswerBoxesWith([](const MessageBoxRequest&) { return int(QMessageBox::Ok); });
    Manage("pushButtonBackUpSelectFile");
    Manage("pushButtonImportFile");
    const QString box = QString::fromUtf8("错误/请先插入U盘,再备份");
    EXPECT_EQ(Boxes(), (QStringList{box, box}));
    EXPECT_EQ(answers.DialogsAsked(), 0);
}

TEST_F(BackupTest, TheArchiveHoldsTheWholeDocumentFolder)
{
    WriteDoc("a", "A");
    WriteDoc("b", "B");
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/RecentFile.of", "0\n"));
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/MultiDocMarkFile/j.mdf", "J"));
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/MultiDocMarkFile/recent", "j"));
    StartWindow();
    Backup("first");
    QStringList entries = JlCompress::getFileList(Backups() + "/first.BakMarkFile");
    entries.removeAll("MultiDocMarkFile/");
    entries.sort();
    EXPECT_EQ(entries, (QStringList{"MultiDocMarkFile/j.mdf", "MultiDocMarkFile/recent", "RecentFile.of", "a.mkf",
                                    "b.mkf"}));
    EXPECT_TRUE(answers.AskedBoxes().isEmpty()) << "success stays silent";
    ExpectCanaries();
}

TEST_F(BackupTest, ConflictsAreAskedPerDocumentWithChoicesForAllCarriedIntoTheJobs)
{
    WriteDoc("a", "A");
    WriteDoc("b", "B");
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/MultiDocMarkFile/j.mdf", "J"));
    StartWindow();
    Backup("bk");
    WriteDoc("a", "A2");
    WriteDoc("b", "B2");
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/MultiDocMarkFile/j.mdf", "J2"));

    AnswerConflict("pushButtonIgnore", true);
    Restore("bk", false);
    EXPECT_EQ(answers.DialogsAsked(), 3);
    EXPECT_EQ(DocBytes("a") + DocBytes("b"), "A2B2");

    AnswerConflict("pushButtonCover", true);
    Restore("bk", false);
    EXPECT_EQ(answers.DialogsAsked(), 5) << "one question for documents and jobs";
    EXPECT_EQ(DocBytes("a") + DocBytes("b"), "AB");
    EXPECT_EQ(Env().Dir().readFile("MarkFile/MultiDocMarkFile/j.mdf"), "J");

    // Rename one; the next document is asked again and keeps its name.
    QFile::remove(Path("MarkFile/MultiDocMarkFile/j.mdf"));
    AnswerConflict("pushButtonRename", true, "a2");
    AnswerConflict("pushButtonIgnore");
    Restore("bk", false);
    EXPECT_EQ(DocBytes("a2"), "A");
    EXPECT_EQ(DocBytes("b"), "B");
    EXPECT_EQ(Env().Dir().readFile("MarkFile/MultiDocMarkFile/j.mdf"), "J");
}

TEST_F(BackupTest, TheImportFlagDecidesTheConfigurationFilesAndTheWindowShowsTheList)
{
    WriteDoc("a", EmptyDocument());
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/RecentFile.of", "1\na\n"));
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/MultiDocMarkFile/recent", "one"));
    StartWindow();
    Backup("bk");
    MainWindow::ClearMainWnd();
    QDir(Path("MarkFile")).removeRecursively();
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/RecentFile.of", "0\n"));
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/MultiDocMarkFile/recent", "two"));
    StartWindow();

    Restore("bk", false);
    EXPECT_EQ(Recent(), "0\n");
    EXPECT_EQ(Env().Dir().readFile("MarkFile/MultiDocMarkFile/recent"), "two");
    EXPECT_TRUE(Rows().isEmpty());
    for (int twice = 0; twice < 2; ++twice) {
        if (twice)
            answers.AnswerNextBox(QMessageBox::Yes);  // a document is open now
        AnswerConflict("pushButtonCover", true);
        Restore("bk", true);
        EXPECT_EQ(Recent(), "1\na\n");
        EXPECT_EQ(Env().Dir().readFile("MarkFile/MultiDocMarkFile/recent"), "one");
        EXPECT_EQ(Rows(), QStringList{"a"});
    }
    ExpectCanaries();
}

TEST_F(BackupTest, AnOpenDocumentIsClosedUnsavedOnlyWhenTheOperatorAgrees)
{
    WriteDoc("a", EmptyDocument());
    MainWindow* window = StartWindow();
    Backup("bk");
    window->OpenFile("a");
    window->GetDoc("a")->AddMarkPoint(QPointF(1, 1));
    const QByteArray onDisk = DocBytes("a");

    answers.AnswerNextBox(QMessageBox::No);
    Restore("bk", false);
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("导入备份文档/打开的文档将不保存直接关闭,是否继续"));
    EXPECT_EQ(window->GetDoc("a")->GetMarkTools()->Size(), 1);
    EXPECT_EQ(DocBytes("a"), onDisk);
    EXPECT_EQ(answers.DialogsAsked(), 2) << "no merge asked";

    answers.AnswerNextBox(QMessageBox::Yes);
    AnswerConflict("pushButtonCover");
    Restore("bk", false);
    ASSERT_NE(window->GetDoc("a"), nullptr);
    EXPECT_EQ(window->GetDoc("a")->GetMarkTools()->Size(), 0) << "reloaded from the restored file";

    window->CloseFile("a");
    const int boxes = answers.AskedBoxes().size();
    AnswerConflict("pushButtonCover");
    Restore("bk", false);
    EXPECT_EQ(answers.AskedBoxes().size(), boxes) << "no question without open documents";
}

TEST_F(BackupTest, HostileDrivesAndArchivesWriteNothingOutsideAndKeepTheEdits)
{
    WriteDoc("a", EmptyDocument());
    MainWindow* window = StartWindow();
    window->OpenFile("a");
    window->GetDoc("a")->AddMarkPoint(QPointF(1, 1));
    QDir().mkpath(Backups());
    ASSERT_TRUE(QFile(Backups() + "/...BakMarkFile").open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile(Backups() + "/..BakMarkFile").open(QIODevice::WriteOnly));
    answers.AnswerBoxesWith([](const MessageBoxRequest& box) {
        return int(box.icon == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok);
    });

    for (const char* name : {"..", "."}) {
        answers.AnswerNextDialog([name](QDialog& dialog) {
            TypeName(name, "lineEditName")(dialog);
            return dialog.result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        Manage("pushButtonImportFile");
        EXPECT_EQ(Boxes().last(), QString::fromUtf8("错误/请输入正确的文件名"));
    }

    WriteArchive("climb", {{"../escape.mkf", "x"}, {"ok.mkf", "y"}});
    WriteArchive("absolute", {{Path("area/abs.mkf"), "x"}});
    WriteArchive("link", {{"l.mkf", nullptr}});
    ASSERT_TRUE(QDir(Backups()).exists());
    {
        QFile notZip(Backups() + "/plain.BakMarkFile");
        ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
        notZip.write("not a zip");
    }
    for (const char* name : {"climb", "absolute", "link", "plain"}) {
        SCOPED_TRACE(name);
        Restore(name, true);
        EXPECT_EQ(Boxes().last(), QString::fromUtf8("错误/导入备份失败:") + name);
    }
    EXPECT_FALSE(QFile::exists(Path("area/escape.mkf")));
    EXPECT_FALSE(QFile::exists(Path("area/tmp/escape.mkf")));
    EXPECT_FALSE(QFile::exists(Path("area/abs.mkf")));
    EXPECT_FALSE(QFile::exists(Path("MarkFile/ok.mkf")));
    EXPECT_FALSE(QFile::exists(Path("MarkFile/l.mkf")));
    EXPECT_EQ(window->GetDoc("a")->GetMarkTools()->Size(), 1);
    ExpectCanaries();

    // A file where the backup folder should be.
    QDir(Backups()).removeRecursively();
    ASSERT_TRUE(Env().Dir().writeFile("area/media/root/usb/TQBackup", "file"));
    Backup("bk");
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("错误/备份失败:bk"));
    ExpectCanaries();

    // A run in progress.
    MarkCardInstance::Instance()->SetMarkStaus(MarkStatus_Marking);
    Manage("pushButtonBackUpSelectFile");
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("错误/文档正在运行中"));
    Manage("pushButtonImportFile");
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("错误/文档正在运行中"));
    MarkCardInstance::Instance()->SetMarkStaus(MarkStatus_Stop);
}

}
