// Backing the document folder up to a USB drive and restoring it, on a fake
// drive: the archive, the merge with its questions, the configuration
// files, open documents, and hostile drives and archives.

#include "DocumentsFixture.h"

#include "FileManager.h"
#include "MarkFileArchive.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"

#include <JlCompress.h>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QCheckBox>
#include <QDirIterator>
#include <zlib.h>

namespace {

// An entry of a hand-made backup archive: a link to "/etc/passwd" when
// link is set; when deflated.size is set, bytes are the entry's deflated
// stream as the archive stores it, of that size and check sum.
struct Deflated {
    // A negative size keeps the entry an ordinary one compressed from its bytes; a size of 0 or
    // more makes WriteArchive write the bytes raw and record this size as the entry's uncompressed
    // length.
    qint64 size = -1;
    // CRC-32 of the uncompressed data, used only when size is 0 or more, since a raw write cannot
    // compute it from the bytes it is given.
    quint32 crc = 0;
};
struct ArchiveEntry {
    // With the defaults of link false and size -1, a brace list such as {"b.mkf", "b"} gives a
    // plain file entry.
    ArchiveEntry(const QString& name, const QByteArray& bytes, bool link = false, Deflated deflated = {})
        : name(name), bytes(bytes), link(link), deflated(deflated)
    {
    }
    QString name;
    QByteArray bytes;
    bool link;
    Deflated deflated;
};

// Each test runs with a fake media root whose "root/usb" folder is the drive, and with TMPDIR
// under "area/tmp", so files extracted and left behind in the temporary folder can be found.
class BackupTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        WriteUiSettings("[Authority]\nEnable=0\n");
        // The previous run's area goes first, so the canaries and TemporaryLeftovers start from an
        // empty tree.
        QDir(Path("area")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Path("area/tmp")));
        ASSERT_TRUE(QDir().mkpath(Drive()));
        // Drive() is mediaRoot + "/root/usb", and "root" matches the login name set on the next
        // line.
        recorder.mediaRoot = Path("area/media");
        recorder.loginName = "root";
        recorder.effectiveUserName = "root";
        // Saved for TearDown; QDir::tempPath() follows TMPDIR on Unix, so the code under test
        // extracts into "area/tmp".
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", Path("area/tmp").toUtf8());
        // Canaries beside and above the temporary folder.
        ASSERT_TRUE(Env().Dir().writeFile("area/canary", "above"));
        ASSERT_TRUE(Env().Dir().writeFile("area/tmp/canary", "beside"));
    }

    void TearDown() override
    {
        // TMPDIR is put back before the base teardown runs, and the area is removed only after it.
        qputenv("TMPDIR", m_oldTmp);
        DocumentsFixture::TearDown();
        QDir(Path("area")).removeRecursively();
    }

    QString Drive() { return Path("area/media/root/usb"); }
    QString Backups() { return Drive() + "/TQBackup"; }

    // A new manage dialog is built for each call; the modal name dialogs, conflict questions and
    // message boxes that the click raises are answered from the queued answers.
    void Manage(const char* button)
    {
        FileManager dialog(MainWindow::Instance(), FileManagerManage, MarkFileDocument);
        dialog.findChild<QPushButton*>(button)->click();
    }
    void Backup(const QString& name)
    {
        // The answer has to be queued before the click, because the click opens the name dialog
        // modally and returns only after it closes.
        answers.AnswerNextDialog(TypeName(name, "lineEditName"));
        Manage("pushButtonBackUpSelectFile");
    }
    void Restore(const QString& name, bool config)
    {
        // The only checkbox of the name dialog decides whether the configuration files are
        // restored along with the documents.
        answers.AnswerNextDialog([name, config](QDialog& dialog) {
            dialog.findChild<QCheckBox*>()->setChecked(config);
            return TypeName(name, "lineEditName")(dialog);
        });
        // Conflict answers follow the name answer in the order AnswerConflict added them, and are
        // cleared so they never carry over to a later restore.
        for (const ModalAnswers::DialogAnswer& conflict : m_conflicts)
            answers.AnswerNextDialog(conflict);
        m_conflicts.clear();
        Manage("pushButtonImportFile");
    }
    // Answers a conflict of the next restore with a button, optionally for all.
    void AnswerConflict(const char* button, bool all = false, const QString& rename = QString())
    {
        // The "checkBox" applies the choice to all later conflicts; a rename text is typed before
        // the click, and the dialog's result is returned to the answer queue.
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
        // Every entry counts, hidden ones and those in subfolders included, except files named
        // canary.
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
        // TemporaryLeftovers is walked a second time only to build the failure message.
        EXPECT_TRUE(TemporaryLeftovers().isEmpty()) << TemporaryLeftovers().join(' ').toStdString();
    }

    // Writes a hand-made archive named name + ".BakMarkFile" into the drive's backup folder, so
    // the restore finds it by that name.
    void WriteArchive(const QString& name, const QVector<ArchiveEntry>& entries)
    {
        QDir().mkpath(Backups());
        QuaZip zip(Backups() + "/" + name + ".BakMarkFile");
        ASSERT_TRUE(zip.open(QuaZip::mdCreate));
        for (const ArchiveEntry& entry : entries) {
            QuaZipFile file(&zip);
            QuaZipNewInfo info(entry.name);
            if (entry.link)
                info.externalAttr = quint32(0120777) << 16;
            // With raw set, QuaZip stores the bytes as the deflated stream unchanged and takes the
            // size and CRC from the header info, so an entry can claim more than a megabyte per
            // megabyte of test data.
            if (entry.deflated.size >= 0) {
                info.uncompressedSize = quint64(entry.deflated.size);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly, info, nullptr, entry.deflated.crc, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION, true));
            } else {
                ASSERT_TRUE(file.open(QIODevice::WriteOnly, info));
            }
            // A link entry always carries the target path, whatever its bytes say.
            file.write(entry.link ? QByteArray("/etc/passwd") : entry.bytes);
            file.close();
        }
        zip.close();
    }

    // The deflated stream of megabytes zero bytes and one more, cheap to make:
    // one fully flushed megabyte (which refers to nothing before it) repeated.
    static QByteArray DeflatedZeros(int megabytes, Deflated& deflated)
    {
        const QByteArray megabyte(1024 * 1024, '\0');
        z_stream stream{};
        // Negative window bits give raw deflate with no zlib header, which is the form a zip entry
        // holds.
        EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        const auto run = [&stream](const QByteArray& in, int flush) {
            // deflateBound plus a margin lets one deflate call take all of the input; the check on
            // avail_in confirms that it did.
            QByteArray out(int(deflateBound(&stream, uLong(in.size()))) + 64, '\0');
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
            stream.avail_in = uInt(in.size());
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            EXPECT_EQ(stream.avail_in, 0u);
            out.resize(out.size() - int(stream.avail_out));
            return out;
        };
        // The full flush ends on a byte boundary and resets the history, so the block can be
        // concatenated any number of times and each copy still decodes the same.
        const QByteArray block = run(megabyte, Z_FULL_FLUSH);
        // Z_FINISH writes the final block, holding the one extra zero byte, and ends the stream.
        const QByteArray last = run(QByteArray(1, '\0'), Z_FINISH);
        deflateEnd(&stream);
        // The CRC of the whole data is put together from the CRC of one block with crc32_combine,
        // so the megabytes never have to be built.
        const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef*>(megabyte.constData()), uInt(megabyte.size()));
        uLong crc = crc32(0, Z_NULL, 0);
        QByteArray bytes;
        for (int n = 0; n < megabytes; ++n) {
            bytes += block;
            crc = crc32_combine(crc, blockCrc, megabyte.size());
        }
        bytes += last;
        const Bytef zero = 0;
        // The last zero byte is folded in, so the CRC covers megabytes * 1048576 + 1 bytes.
        deflated.crc = quint32(crc32_combine(crc, crc32(0, &zero, 1), 1));
        deflated.size = qint64(megabytes) * megabyte.size() + 1;
        return bytes;
    }

    QByteArray m_oldTmp;
    // Filled by AnswerConflict and used up by the next Restore.
    QVector<ModalAnswers::DialogAnswer> m_conflicts;
};

TEST_F(BackupTest, WithoutADriveNeitherBackupNorRestoreStarts)
{
    // Without the media folder there is no drive.
    QDir(Path("area/media")).removeRecursively();
    StartWindow();
    // Every message box is answered with Ok, so both clicks return.
    answers.AnswerBoxesWith([](const MessageBoxRequest&) { return int(QMessageBox::Ok); });
    Manage("pushButtonBackUpSelectFile");
    Manage("pushButtonImportFile");
    const QString box = QString::fromUtf8("错误/请先插入U盘,再备份");
    // Both buttons show the same box and open no dialog.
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
    // Entries are named relative to the document folder, so the subfolder keeps its path inside
    // the archive.
    QStringList entries = JlCompress::getFileList(Backups() + "/first.BakMarkFile");
    // Whether the subfolder gets its own entry is not checked.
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

    // One "for all" answer covers a, b and j.mdf: Backup asked 1 dialog, and this restore adds the
    // name dialog and a single conflict question, for 3.
    AnswerConflict("pushButtonIgnore", true);
    Restore("bk", false);
    EXPECT_EQ(answers.DialogsAsked(), 3);
    EXPECT_EQ(DocBytes("a") + DocBytes("b"), "A2B2");

    AnswerConflict("pushButtonCover", true);
    Restore("bk", false);
    // That makes 3 + 2 = 5: a single conflict question covered the documents and the job file as
    // well.
    EXPECT_EQ(answers.DialogsAsked(), 5) << "one question for documents and jobs";
    EXPECT_EQ(DocBytes("a") + DocBytes("b"), "AB");
    EXPECT_EQ(Env().Dir().readFile("MarkFile/MultiDocMarkFile/j.mdf"), "J");

    // Rename one; the next document is asked again and keeps its name.
    QFile::remove(Path("MarkFile/MultiDocMarkFile/j.mdf"));
    AnswerConflict("pushButtonRename", true, "a2");
    // A rename chosen "for all" does not carry over: b is asked again, answered with Ignore, and
    // keeps the local B.
    AnswerConflict("pushButtonIgnore");
    Restore("bk", false);
    EXPECT_EQ(DocBytes("a2"), "A");
    EXPECT_EQ(DocBytes("b"), "B");
    EXPECT_EQ(Env().Dir().readFile("MarkFile/MultiDocMarkFile/j.mdf"), "J");
}

// Whether a name is taken is asked of the folder at each document: a name
// given to one conflict may be that of a later backup document, or the name
// given to an earlier conflict, or taken while the question was open. Every
// backup document and every local one survives under some name.
TEST_F(BackupTest, ARenameDuringARestoreNeverOverwritesADocumentAlreadyThere)
{
    struct Answer {
        // Names are tried in turn within one question for as long as the dialog refuses the
        // rename.
        QStringList names;      // tried in turn, while the rename is refused
        QString takenMeanwhile;  // a document another writer saves meanwhile
    };
    struct Case {
        const char* what;
        QStringList backup, local;
        QVector<Answer> answers;
        QMap<QString, QByteArray> documents;  // the document folder afterwards
    };
    const Case cases[] = {
        {"renamed to a later backup document's name",
         {"a", "b"},
         {"a"},
         {{{"b"}, {}}, {{"b2"}, {}}},
         {{"a", "local a"}, {"b", "backup a"}, {"b2", "backup b"}}},
        {"two conflicts renamed to one name",
         {"a", "c"},
         {"a", "c"},
         {{{"x"}, {}}, {{"x", "y"}, {}}},
         {{"a", "local a"}, {"c", "local c"}, {"x", "backup a"}, {"y", "backup c"}}},
        {"a name taken while the question was open",
         {"a"},
         {"a"},
         {{{"n"}, "n"}, {{"n2"}, {}}},
         {{"a", "local a"}, {"n", "saved meanwhile"}, {"n2", "backup a"}}},
    };
    // In the first case the backup's a is renamed b, and the backup's own b then conflicts with it
    // and becomes b2, so all three documents survive.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString from = Path("area/from");
        const QString to = Path("area/to");
        QDir(from).removeRecursively();
        QDir(to).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(from) && QDir().mkpath(to));
        for (const QString& name : c.backup)
            ASSERT_TRUE(Env().Dir().writeFile("area/from/" + name + ".mkf", "backup " + name.toUtf8()));
        for (const QString& name : c.local)
            ASSERT_TRUE(Env().Dir().writeFile("area/to/" + name + ".mkf", "local " + name.toUtf8()));
        for (const Answer& answer : c.answers) {
            // The file saved meanwhile is written just before each click, so the name is free when
            // typed and taken when confirmed.
            answers.AnswerNextDialog([answer, to](QDialog& dialog) {
                auto* field = dialog.findChild<QLineEdit*>("lineEditFileName");
                for (const QString& name : answer.names) {
                    field->setText(name);
                    if (!answer.takenMeanwhile.isEmpty()) {
                        QFile saved(to + "/" + answer.takenMeanwhile + ".mkf");
                        EXPECT_TRUE(saved.open(QIODevice::WriteOnly) && saved.write("saved meanwhile") > 0);
                    }
                    dialog.findChild<QPushButton*>("pushButtonRename")->click();
                    if (dialog.result() == QDialog::Accepted)
                        break;
                }
                return dialog.result();
            });
        }
        const int asked = answers.DialogsAsked();
        // CopyMarkFile is called directly from "area/from" to "area/to", without the restore
        // dialog or an archive.
        CopyMarkFile(from, to);
        // One question per Answer: a refused name is retried inside the same question, as in the
        // "x" then "y" of the second case.
        EXPECT_EQ(answers.DialogsAsked() - asked, c.answers.size());
        QMap<QString, QByteArray> documents;
        for (const QString& name : MarkFileNames(to, ".mkf"))
            documents.insert(name, Env().Dir().readFile("area/to/" + name + ".mkf"));
        EXPECT_EQ(documents, c.documents);
    }
}

TEST_F(BackupTest, TheImportFlagDecidesTheConfigurationFilesAndTheWindowShowsTheList)
{
    WriteDoc("a", EmptyDocument());
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/RecentFile.of", "1\na\n"));
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/MultiDocMarkFile/recent", "one"));
    StartWindow();
    Backup("bk");
    // The window is cleared and the whole document folder replaced, so that only a restore with
    // the flag can bring back "1\na\n" and "one".
    MainWindow::ClearMainWnd();
    QDir(Path("MarkFile")).removeRecursively();
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/RecentFile.of", "0\n"));
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/MultiDocMarkFile/recent", "two"));
    StartWindow();

    // Without the flag the local configuration files stay and the window's list stays empty.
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

    // With No the restore stops before the merge: the edit and the file on disk are kept, and only
    // the backup's and this restore's name dialogs were asked.
    answers.AnswerNextBox(QMessageBox::No);
    Restore("bk", false);
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("导入备份文档/打开的文档将不保存直接关闭,是否继续"));
    EXPECT_EQ(window->GetDoc("a")->GetMarkTools()->Size(), 1);
    EXPECT_EQ(DocBytes("a"), onDisk);
    EXPECT_EQ(answers.DialogsAsked(), 2) << "no merge asked";

    // With Yes the open document is closed unsaved, the file is covered, and the document is
    // opened again from the restored copy.
    answers.AnswerNextBox(QMessageBox::Yes);
    AnswerConflict("pushButtonCover");
    Restore("bk", false);
    ASSERT_NE(window->GetDoc("a"), nullptr);
    EXPECT_EQ(window->GetDoc("a")->GetMarkTools()->Size(), 0) << "reloaded from the restored file";

    window->CloseFile("a");
    // With no document open, the restore asks no box at all.
    const int boxes = answers.AskedBoxes().size();
    AnswerConflict("pushButtonCover");
    Restore("bk", false);
    EXPECT_EQ(answers.AskedBoxes().size(), boxes) << "no question without open documents";
}

TEST_F(BackupTest, AnArchiveThatDoesNotFitOrHoldsAnOversizedEntryIsRefusedBeforeAnythingIsWritten)
{
    WriteDoc("a", EmptyDocument());
    MainWindow* window = StartWindow();
    window->OpenFile("a");
    window->GetDoc("a")->AddMarkPoint(QPointF(1, 1));
    // Questions get Yes, so the open document would be closed; errors get Ok.
    answers.AnswerBoxesWith([](const MessageBoxRequest& box) {
        return int(box.icon == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok);
    });
    // More than one piece of the streamed copy.
    QByteArray large(200 * 1024 + 7, 'x');
    // A different letter every 4096 bytes means a piece that is dropped or copied to the wrong
    // place changes the compared bytes.
    for (int n = 0; n < large.size(); n += 4096)
        large[n] = char('a' + n / 4096 % 26);
    // The space needed is the sum of the uncompressed sizes: 204807 bytes for large plus 1 for b,
    // 204808 in all.
    const qint64 total = large.size() + 1;
    Deflated oneTooMany;
    // kMaxEntryBytes >> 20 whole megabytes plus one byte; the assertion below checks that this
    // comes to one byte over the limit.
    const QByteArray huge = DeflatedZeros(int(MarkFileArchive::kMaxEntryBytes >> 20), oneTooMany);
    ASSERT_EQ(oneTooMany.size, MarkFileArchive::kMaxEntryBytes + 1);
    qint64 extractionFree = 0;
    qint64 documentsFree = 0;
    // Free space is answered by path: the temporary folder, the document folder, and 1 TiB for any
    // other path.
    recorder.freeBytes = [&](const QString& path) {
        if (path.startsWith(Path("area/tmp")))
            return extractionFree;
        return path.startsWith(Path("MarkFile")) ? documentsFree : qint64(1) << 40;
    };
    struct Case {
        const char* name;
        qint64 extractionFree;
        qint64 documentsFree;
        bool restored;
    };
    // "toolarge" has all the space it needs, so only the entry size can refuse it; "unknown" gives
    // -1, a free space that cannot be read.
    const Case cases[] = {
        {"toolarge", qint64(1) << 40, qint64(1) << 40, false},
        {"notemp", total - 1, total, false},
        {"nodocs", total, total - 1, false},
        {"unknown", -1, total, false},
        {"justfits", total, total, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        extractionFree = c.extractionFree;
        documentsFree = c.documentsFree;
        if (QLatin1String(c.name) == QLatin1String("toolarge"))
            WriteArchive(c.name, {{"b.mkf", "b"}, {"large.mkf", huge, false, oneTooMany}});
        else
            WriteArchive(c.name, {{"b.mkf", "b"}, {"large.mkf", large}});
        Restore(c.name, true);
        if (c.restored) {
            EXPECT_EQ(DocBytes("b"), "b");
            EXPECT_EQ(DocBytes("large"), large);
        } else {
            // A refused archive names itself in the error, writes no document, and leaves the open
            // document with its unsaved mark.
            EXPECT_EQ(Boxes().last(), QString::fromUtf8("错误/导入备份失败:") + c.name);
            EXPECT_FALSE(QFile::exists(Path("MarkFile/b.mkf")));
            EXPECT_FALSE(QFile::exists(Path("MarkFile/large.mkf")));
            EXPECT_EQ(window->GetDoc("a")->GetMarkTools()->Size(), 1);
        }
        ExpectCanaries();
        // Removed after each case, so that the next case's checks see only what it wrote.
        QFile::remove(Path("MarkFile/b.mkf"));
        QFile::remove(Path("MarkFile/large.mkf"));
    }
}

TEST_F(BackupTest, HostileDrivesAndArchivesWriteNothingOutsideAndKeepTheEdits)
{
    WriteDoc("a", EmptyDocument());
    MainWindow* window = StartWindow();
    window->OpenFile("a");
    window->GetDoc("a")->AddMarkPoint(QPointF(1, 1));
    QDir().mkpath(Backups());
    // Typing ".." or "." would name exactly these existing files ("..." or ".." followed by
    // "BakMarkFile"), so the refusal below comes from the name itself, not from a missing archive.
    ASSERT_TRUE(QFile(Backups() + "/...BakMarkFile").open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile(Backups() + "/..BakMarkFile").open(QIODevice::WriteOnly));
    answers.AnswerBoxesWith([](const MessageBoxRequest& box) {
        return int(box.icon == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok);
    });

    for (const char* name : {"..", "."}) {
        answers.AnswerNextDialog([name](QDialog& dialog) {
            TypeName(name, "lineEditName")(dialog);
            // Accepted only when the dialog took the name; the error box follows a refused one.
            return dialog.result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        Manage("pushButtonImportFile");
        EXPECT_EQ(Boxes().last(), QString::fromUtf8("错误/请输入正确的文件名"));
    }

    // ok.mkf after the climbing entry checks that the whole archive is refused, not only the bad
    // entry.
    WriteArchive("climb", {{"../escape.mkf", "x"}, {"ok.mkf", "y"}});
    WriteArchive("absolute", {{Path("area/abs.mkf"), "x"}});
    WriteArchive("link", {{"l.mkf", {}, true}});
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
    // Nothing landed beside or inside the temporary folder, at the absolute path, or in the
    // document folder.
    EXPECT_FALSE(QFile::exists(Path("area/escape.mkf")));
    EXPECT_FALSE(QFile::exists(Path("area/tmp/escape.mkf")));
    EXPECT_FALSE(QFile::exists(Path("area/abs.mkf")));
    EXPECT_FALSE(QFile::exists(Path("MarkFile/ok.mkf")));
    EXPECT_FALSE(QFile::exists(Path("MarkFile/l.mkf")));
    EXPECT_EQ(window->GetDoc("a")->GetMarkTools()->Size(), 1);
    ExpectCanaries();

    // A file where the backup folder should be.
    QDir(Backups()).removeRecursively();
    // A plain file where the backup folder would be created makes the backup fail under its name.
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
