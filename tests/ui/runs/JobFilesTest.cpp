// Job files: the text of a job and its reading, byte for byte; the window's
// New, Open, Save and Save as with their questions, the "recent" file, and a
// failed save that keeps the old file.

#include "FullDisk.h"
#include "JobFixture.h"

#include "MarkLog.h"

// Entries compare by what a job file keeps of them.
static bool operator==(const TrigerDoc& a, const TrigerDoc& b)
{
    // Only file, level and mask are compared, so entries that differ in any other member count as
    // equal. The EXPECT_EQ checks on entry vectors below rely on this.
    return a.file == b.file && a.level == b.level && a.mask == b.mask;
}

namespace {

// One row of the reading table: a trace name, the raw bytes, the entries expected back, and the
// names Parse should report as skipped.
struct ParseCase {
    const char* name;
    QByteArray text;
    QVector<TrigerDoc> entries;
    QStringList skipped;
};

TrigerDoc Entry(const char* file, quint32 level, quint32 mask)
{
    TrigerDoc entry;
    entry.file = QString::fromUtf8(file);
    entry.level = level;
    entry.mask = mask;
    return entry;
}

TEST(JobTextTest, OneEntryIsItsCountAndThreeLines)
{
    // Text writes the count line and then three lines for each entry: name, level and mask. So one
    // entry gives four lines, and no entries gives only the count.
    EXPECT_EQ(MultiDocJob::Text({Entry("part_a", 8, 8)}), QByteArray("1\npart_a\n8\n8\n"));
    EXPECT_EQ(MultiDocJob::Text({}), QByteArray("0\n"));
    // The whole 32-bit pattern survives a round trip.
    const QVector<TrigerDoc> wide{Entry("零件", 0x80000001u, 0xFFFFFFFFu)};
    // The level has only its top and bottom bits set and the mask has all bits set, so a lost top
    // bit or a signed overflow would change the value. The non-ASCII name also checks that the
    // UTF-8 survives.
    EXPECT_EQ(MultiDocJob::Parse(MultiDocJob::Text(wide)), wide);
}

TEST(JobTextTest, ReadingTakesWhatTheFileHoldsAndSkipsBadNames)
{
    // The count line caps the groups read: "2" with three groups leaves the third unread. A count
    // with too few groups reads only those present. Number lines that are absent or not numbers
    // read as 0, and "-1" reads as 0xFFFFFFFF. A name with "..", a slash or nothing in it is
    // dropped and reported, but it still uses up one of the counted groups. For example, count 3
    // keeps only "b".
    const ParseCase cases[] = {
        {"two groups and stale lines", "2\na\n1\n1\nb\n2\n2\nstale\n9\n9\n", {Entry("a", 1, 1), Entry("b", 2, 2)}, {}},
        {"a count that is no number", "abc\na\n1\n1\n", {}, {}},
        {"a count of zero", "0\na\n1\n1\n", {}, {}},
        {"a negative count", "-2\na\n1\n1\n", {}, {}},
        {"an empty file", "", {}, {}},
        {"a huge count", "2000000000\na\n1\n1\n", {Entry("a", 1, 1)}, {}},
        {"number lines missing", "1\na\n", {Entry("a", 0, 0)}, {}},
        {"number lines no numbers", "1\na\nx\n\n", {Entry("a", 0, 0)}, {}},
        {"a signed pattern", "1\na\n-1\n-2147483648\n", {Entry("a", 0xFFFFFFFFu, 0x80000000u)}, {}},
        {"line ends of another system", "1\r\na\r\n3\r\n3\r\n", {Entry("a", 3, 3)}, {}},
        {"names that lead elsewhere", "3\n../x\n1\n1\nb\n2\n2\nsub/c\n4\n4\n", {Entry("b", 2, 2)}, {"../x", "sub/c"}},
        {"an empty name", "1\n\n1\n1\n", {}, {""}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled by Parse with each name it dropped, in file order. An empty list means nothing
        // was dropped.
        QStringList skipped;
        EXPECT_EQ(MultiDocJob::Parse(c.text, &skipped), c.entries);
        EXPECT_EQ(skipped, c.skipped);
    }
}

class JobFilesTest : public JobFixture
{
protected:
    // The job "job1" saved with one entry, and a second entry added since.
    MultiDocMark* SavedJobWithAnEdit(QByteArray& saved)
    {
        MultiDocMark* job = StartJob();
        // Set before OnNew, which asks for the job name through that dialog.
        answers.AnswerNextDialog(TypeName("job1"));
        job->OnNew();
        AddEntry(job, "a", 1, 1);
        job->OnSave();
        // Captured after the first save and before "b" is added. This leaves the file and the job
        // in memory different, which the failed-save tests need.
        saved = JobBytes("job1");
        AddEntry(job, "b", 2, 2);
        return job;
    }
};

TEST_F(JobFilesTest, NewSaveAndSaveAsWriteTheJobAndTheRecentFile)
{
    MultiDocMark* job = StartJob();
    // A fresh window with no recent file has no job, and adding entries stays disabled until New
    // or Open gives it one.
    EXPECT_FALSE(job->HasFile());
    EXPECT_FALSE(JobChild<QPushButton>("pushButtonAdd")->isEnabled());

    answers.AnswerNextDialog(TypeName("Job1"));
    job->OnNew();
    // The file dialog lower-cases a typed name.
    EXPECT_EQ(job->JobName(), "job1");
    // New writes the empty job at once, before any entry is added.
    EXPECT_EQ(JobBytes("job1"), "0\n");
    EXPECT_EQ(RecentBytes(), "job1\n");
    EXPECT_TRUE(job->windowTitle().endsWith("V0:job1"));
    EXPECT_TRUE(JobChild<QPushButton>("pushButtonAdd")->isEnabled());

    AddEntry(job, "part_a", 8, 8);
    // Entries reach the file only through a save.
    EXPECT_EQ(JobBytes("job1"), "0\n");
    // Counts the "Sync" actions recorded so far. The save must add at least one more.
    const int syncs = recorder.Actions().count("Sync");
    job->OnSave();
    EXPECT_EQ(JobBytes("job1"), "1\npart_a\n8\n8\n");
    EXPECT_GT(recorder.Actions().count("Sync"), syncs);

    answers.AnswerNextDialog(TypeName("job2"));
    job->OnSaveAs();
    EXPECT_EQ(job->JobName(), "job2");
    EXPECT_EQ(JobBytes("job2"), "1\npart_a\n8\n8\n");
    EXPECT_EQ(RecentBytes(), "job2\n");
}

TEST_F(JobFilesTest, ASmallerJobReplacesTheWholeOldFile)
{
    WriteJob("big", "5\na\n1\n1\nb\n1\n1\nc\n1\n1\nd\n1\n1\ne\n1\n1\n");
    // The recent file names "big", so the window loads it while StartJob builds it.
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/MultiDocMarkFile/recent", "big\n"));
    MultiDocMark* job = StartJob();
    // The window read the recent job when it was built.
    EXPECT_EQ(job->JobName(), "big");
    ASSERT_EQ(job->Docs().size(), 5);
    // Each removal shifts the later entries down, so removing index 1 four times takes out "b" to
    // "e" and leaves "a".
    for (int n = 0; n < 4; ++n)
        job->RemoveDoc(1);
    job->OnSave();
    EXPECT_EQ(JobBytes("big"), "1\na\n1\n1\n");
    // Four lines show the old sixteen-line file was cut, not partly overwritten.
    EXPECT_EQ(JobBytes("big").count('\n'), 4);
}

TEST_F(JobFilesTest, AFailedSaveIsShownAndLeavesTheOldFileWhole)
{
    QByteArray before;
    MultiDocMark* job = SavedJobWithAnEdit(before);
    const QString folder = Env().Path("MarkFile/MultiDocMarkFile");
    // With the folder moved away the save cannot write. The box that reports the failure is
    // answered Ok.
    ASSERT_TRUE(QDir().rename(folder, folder + ".away"));
    answers.AnswerNextBox(QMessageBox::Ok);
    job->OnSave();
    // The folder is put back before the checks so that JobBytes reads the real file.
    ASSERT_TRUE(QDir().rename(folder + ".away", folder));
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("保存/保存失败:job1"));
    EXPECT_EQ(JobBytes("job1"), before);
    // Nothing in memory was lost: the next save writes both entries.
    job->OnSave();
    EXPECT_EQ(JobBytes("job1"), "2\na\n1\n1\nb\n2\n2\n");
}

TEST_F(JobFilesTest, ASaveOnAFullDiskIsShownAndLeavesTheOldFileWhole)
{
    QByteArray before;
    MultiDocMark* job = SavedJobWithAnEdit(before);
    const QString folder = Env().Path("MarkFile/MultiDocMarkFile");
    // Hidden files are listed too, so a temporary file left beside the job would change the list.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    answers.AnswerNextBox(QMessageBox::Ok);
    {
        // Scoped so it is destroyed before the file is read back.
        const FullDisk disk(folder);
        job->OnSave();
    }
    // Guards last(), which would be invalid on an empty list.
    ASSERT_FALSE(Boxes().isEmpty());
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("保存/保存失败:job1"));
    EXPECT_EQ(JobBytes("job1"), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), files) << "no temporary file is left";
}

TEST_F(JobFilesTest, TheSaveQuestionOfNewAndOpenSavesTheOpenJobFirst)
{
    WriteJob("other", "1\nx\n4\n4\n");
    MultiDocMark* job = StartJob();
    answers.AnswerNextDialog(TypeName("job1"));
    job->OnNew();
    AddEntry(job, "a", 1, 1);

    // New: Yes saves job1 before job2 is created empty.
    answers.AnswerNextBox(QMessageBox::Yes);
    answers.AnswerNextDialog(TypeName("job2"));
    job->OnNew();
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("是否保存/是否保存当前多文档"));
    // Yes wrote the added entry into job1 before job2 was created.
    EXPECT_EQ(JobBytes("job1"), "1\na\n1\n1\n");
    EXPECT_EQ(JobBytes("job2"), "0\n");
    EXPECT_TRUE(job->Docs().isEmpty());

    // Open: No keeps job2 as it was; the other job is read.
    AddEntry(job, "b", 2, 2);
    // The dialog and box answers are queued separately, so their order here does not set the order
    // in which they are asked.
    answers.AnswerNextDialog(PickName("other"));
    answers.AnswerNextBox(QMessageBox::No);
    job->OnOpen();
    // No threw away the unsaved "b": the file still holds the empty job.
    EXPECT_EQ(JobBytes("job2"), "0\n");
    EXPECT_EQ(job->JobName(), "other");
    ASSERT_EQ(job->Docs().size(), 1);
    EXPECT_EQ(job->Docs()[0].file, "x");
    EXPECT_EQ(RecentBytes(), "other\n");

    // Open: Yes saves the open job before the chosen one is read.
    AddEntry(job, "y", 8, 8);
    answers.AnswerNextDialog(PickName("job1"));
    answers.AnswerNextBox(QMessageBox::Yes);
    job->OnOpen();
    // Yes appended "y" to "other" before "job1" was read.
    EXPECT_EQ(JobBytes("other"), "2\nx\n4\n4\ny\n8\n8\n");
    EXPECT_EQ(job->JobName(), "job1");

    // Choosing the open job again asks nothing and changes nothing.
    const int boxes = answers.AskedBoxes().size();
    answers.AnswerNextDialog(PickName("job1"));
    job->OnOpen();
    EXPECT_EQ(answers.AskedBoxes().size(), boxes);
}

TEST_F(JobFilesTest, OpeningAFileThatIsGoneChangesNothing)
{
    WriteJob("gone", "0\n");
    MultiDocMark* job = StartJob();
    // The file is listed when the dialog opens but removed before it is picked, so Open meets a
    // name whose file is gone.
    answers.AnswerNextDialog([this](QDialog& dialog) {
        QFile::remove(Env().Path("MarkFile/MultiDocMarkFile/gone.mdf"));
        return PickName("gone")(dialog);
    });
    answers.AnswerNextBox(QMessageBox::Ok);
    job->OnOpen();
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("打开失败/文件不存在"));
    // No job was open before, and the failed Open leaves it that way.
    EXPECT_FALSE(job->HasFile());
}

TEST_F(JobFilesTest, BadNamesInTheJobAndInTheRecentFileAreSkippedAndLogged)
{
    // The recent file below makes the window load this job at start, dropping "../x" and keeping
    // "b".
    WriteJob("job1", "2\n../x\n1\n1\nb\n2\n2\n");
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/MultiDocMarkFile/recent", "job1\n"));
    MultiDocMark* job = StartJob();
    ASSERT_EQ(job->Docs().size(), 1);
    EXPECT_EQ(job->Docs()[0].file, "b");
    const QString errors = QString::fromUtf8(Env().Dir().readFile(QString::fromUtf8("日志文件/SoftError.log")));
    EXPECT_TRUE(errors.contains("MultDocMark Skipped Entry:../x")) << errors.toStdString();

    // A recent line that is no plain name opens nothing.
    WriteJob("x", "1\nc\n1\n1\n");
    // The target job exists, but the recent line holds a path, not a plain name.
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/MultiDocMarkFile/recent", "../MultiDocMarkFile/x\n"));
    // The job already open stays, and the rejected line is logged.
    job->ReadRecent();
    EXPECT_EQ(job->JobName(), "job1");
    EXPECT_TRUE(QString::fromUtf8(Env().Dir().readFile(QString::fromUtf8("日志文件/SoftError.log")))
                    .contains("MultDocMark Skipped Recent Job:../MultiDocMarkFile/x"));
}

TEST_F(JobFilesTest, ResettingTheDocumentsReopensTheRecentJob)
{
    MultiDocMark* job = StartJob();
    // Written after the window is built, so only ResetFiles can make the window read it.
    WriteJob("job1", "1\na\n1\n1\n");
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/MultiDocMarkFile/recent", "job1\n"));
    MainWindow::Instance()->ResetFiles();
    EXPECT_EQ(job->JobName(), "job1");
    ASSERT_EQ(job->Docs().size(), 1);
    // The list widget is refilled from the reread job, not only the entries in memory.
    EXPECT_EQ(JobChild<QListWidget>("listWidget")->item(0)->text(), "a");
}

} // namespace
