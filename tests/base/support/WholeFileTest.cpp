// Replacing files whole: on a disk that is full the old file keeps its bytes,
// no temporary file is left and the caller is told; settings drafts leave
// nothing unwritten where other readers of the file would see it.

#include "FileHelpers.h"
#include "FullDisk.h"
#include "IniText.h"
#include "WholeFile.h"
#include "WorkerThreads.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test works in its own temporary directory, removed along with the fixture.
class WholeFileTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QByteArray Bytes(const QString& name) const
    {
        QFile file(Path(name));
        // A file that cannot be opened reads as empty, so an absent file and an empty one look the
        // same here.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Put(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Hidden files are listed too, sorted by name, so a left-over temporary or lock file whose
    // name starts with a dot still shows.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    static std::unique_ptr<QSettings> Reader(const QString& path)
    {
        auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        // Decodes the file as UTF-8, so the Chinese value in the committed-draft test reads back
        // whole.
        settings->setIniCodec("UTF-8");
        return settings;
    }

    QTemporaryDir m_dir;
};

// More than a page, in small writes as well as one large one: the short
// file that Qt's own commit put in place came from bytes still buffered.
const QByteArray kOld = QByteArray("old content\n").repeated(500);
// kOld is 6000 bytes and kNew is 9100, both above a typical 4096-byte page.
const QByteArray kNew = QByteArray("new content!\n").repeated(700);

} // namespace

TEST_F(WholeFileTest, AFullDiskRefusesNewBytesInItsFolderAndEndsWithWhatItHeld)
{
    Put("kept.txt", kOld);
    {
        // While disk lives, the old bytes still read back and an unbuffered write of kNew comes up
        // short; when OnlyFolder() is true, a temporary file elsewhere still takes all of kNew.
        const FullDisk disk(m_dir.path());
        EXPECT_EQ(Bytes("kept.txt"), kOld);
        QFile added(Path("added.txt"));
        // Unbuffered, so the short write shows in write()'s result and not only at flush or close.
        ASSERT_TRUE(added.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        EXPECT_LT(added.write(kNew), kNew.size());
        if (disk.OnlyFolder()) {
            QTemporaryFile elsewhere;
            ASSERT_TRUE(elsewhere.open());
            EXPECT_EQ(elsewhere.write(kNew), kNew.size());
        }
    }
    EXPECT_EQ(Files(), (QStringList{"added.txt", "kept.txt"})) << "the filler is gone";
    EXPECT_EQ(Bytes("kept.txt"), kOld);
    EXPECT_TRUE(Bytes("added.txt").isEmpty());
}

TEST_F(WholeFileTest, OnAFullDiskEveryWayOfWritingFailsAndKeepsTheOldFile)
{
    struct Case {
        const char* name;
        // Each case writes kNew to path, returns whether it succeeded and fills error when it
        // fails.
        std::function<bool(const QString& path, QString* error)> write;
    };
    const Case cases[] = {
        {"bytes", [](const QString& path, QString* error) {
             return WholeFile::Write(path, kNew, WholeFile::Durability::Renamed, error);
         }},
        {"bytes for storage", [](const QString& path, QString* error) {
             return WholeFile::Write(path, kNew, WholeFile::Durability::OnStorage, error);
         }},
        {"small pieces", [](const QString& path, QString* error) {
             // Writes the same 9100 bytes through Replace, 13 bytes at a time.
             return WholeFile::Replace(path, [](QIODevice& device) {
                 for (int i = 0; i < 700; ++i)
                     device.write("new content!\n");
                 return true;
             }, WholeFile::Durability::Renamed, error);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old file is put back each round, because the previous round's final write replaced
        // it with kNew.
        Put("file.txt", kOld);
        const QStringList before = Files();
        QString error;
        {
            const FullDisk disk(m_dir.path());
            EXPECT_FALSE(c.write(Path("file.txt"), &error));
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Bytes("file.txt"), kOld);
        EXPECT_EQ(Files(), before) << "no temporary file is left";

        // Once the disk is freed, the same call succeeds, so the earlier failure came from the
        // lack of space and not from the path.
        ASSERT_TRUE(c.write(Path("file.txt"), &error)) << qPrintable(error);
        EXPECT_EQ(Bytes("file.txt"), kNew);
    }
}

TEST_F(WholeFileTest, AFillThatFailsLeavesTheOldFile)
{
    Put("file.txt", kOld);
    // The fill writes four bytes and then reports failure; neither those bytes nor a temporary
    // file may remain.
    EXPECT_FALSE(WholeFile::Replace(Path("file.txt"), [](QIODevice& device) {
        device.write("half");
        return false;
    }));
    EXPECT_EQ(Bytes("file.txt"), kOld);
    EXPECT_EQ(Files(), QStringList{"file.txt"});
}

TEST_F(WholeFileTest, ACopyOnAFullDiskLeavesTheTarget)
{
    Put("source.bin", kNew);
    Put("target.bin", kOld);
    {
        const FullDisk disk(m_dir.path());
        // CopyFile onto an existing target fails on the full disk without truncating the target.
        EXPECT_FALSE(CopyFile(Path("source.bin"), Path("target.bin")));
    }
    EXPECT_EQ(Bytes("target.bin"), kOld);
    EXPECT_EQ(Files(), (QStringList{"source.bin", "target.bin"}));
}

TEST_F(WholeFileTest, AFailedDraftLeavesOtherReadersWithTheFileAndNothingForTheNextWriter)
{
    const QString path = Path("settings.ini");
    Put("settings.ini", "[A]\nx=1\n");
    // Opened before the failed draft, to show that a reader already holding the file is not
    // disturbed by it.
    const auto longLived = Reader(path);
    ASSERT_EQ(longLived->value("A/x").toInt(), 1);
    {
        const FullDisk disk(m_dir.path());
        WholeFile::SettingsDraft draft(path);
        draft.SetValue("A/x", 2);
        // 5000 characters, so the draft cannot fit on the full disk.
        draft.SetValue("A/big", QString(5000, 'z'));
        EXPECT_FALSE(draft.Commit());
        EXPECT_EQ(Reader(path)->value("A/x").toInt(), 1) << "a reader opened meanwhile";
    }
    EXPECT_EQ(Bytes("settings.ini"), "[A]\nx=1\n");
    EXPECT_EQ(Files(), QStringList{"settings.ini"});
    EXPECT_EQ(longLived->value("A/x").toInt(), 1);
    EXPECT_EQ(Reader(path)->value("A/x").toInt(), 1);

    // A later writer through Qt itself finds nothing left over to write.
    {
        // A plain QSettings write afterwards must not carry A/big, which the failed draft never
        // wrote; only A/x and B/y reach the disk.
        const auto other = Reader(path);
        other->setValue("B/y", 3);
        other->sync();
    }
    const auto disk = ParseIniText(Bytes("settings.ini"));
    EXPECT_EQ(disk.value("A/x"), "1");
    EXPECT_EQ(disk.value("B/y"), "3");
    EXPECT_FALSE(disk.contains("A/big"));
}

TEST_F(WholeFileTest, ACommittedDraftIsSeenByReadersAlreadyOpen)
{
    const QString path = Path("settings.ini");
    Put("settings.ini", QString::fromUtf8("[A]\nx=1\nname=中文\n").toUtf8());
    const auto longLived = Reader(path);
    ASSERT_EQ(longLived->value("A/x").toInt(), 1);
    // Same size each time, quicker than the clock's millisecond: still seen.
    for (int value = 2; value <= 9; ++value) {
        WholeFile::SettingsDraft draft(path);
        draft.SetValue("A/x", value);
        ASSERT_TRUE(draft.Commit());
        EXPECT_EQ(longLived->value("A/x").toInt(), value);
        EXPECT_EQ(Reader(path)->value("A/x").toInt(), value);
    }
    // The untouched UTF-8 value survives eight rewrites.
    EXPECT_EQ(longLived->value("A/name").toString(), QString::fromUtf8("中文"));
    EXPECT_EQ(Files(), QStringList{"settings.ini"});
}

TEST_F(WholeFileTest, ADraftKeepsWhatItDoesNotTouchAndCanStartEmpty)
{
    const QString path = Path("settings.ini");
    // Values a rewrite could alter: a General group, a comma list and a quoted value containing a
    // comma; each must come back as written.
    Put("settings.ini", "[General]\ntop=1\n\n[A]\nlist=a, b\nquoted=\"x,y\"\n");
    {
        WholeFile::SettingsDraft draft(path);
        draft.SetValue("A/d", 0.1);
        ASSERT_TRUE(draft.Commit());
    }
    const auto disk = ParseIniText(Bytes("settings.ini"));
    EXPECT_EQ(disk.value("General/top"), "1");
    EXPECT_EQ(disk.value("A/list"), "a, b");
    EXPECT_EQ(disk.value("A/quoted"), "\"x,y\"");
    EXPECT_EQ(disk.value("A/d"), "0.1");

    // Start::Empty drops the file's keys, so only the key set here is written.
    WholeFile::SettingsDraft empty(path, "UTF-8", WholeFile::SettingsDraft::Start::Empty);
    empty.SetValue("B/only", 1);
    ASSERT_TRUE(empty.Commit());
    EXPECT_EQ(Bytes("settings.ini"), "[B]\nonly=1\n");
}

namespace {
// Far above the bound a store waits for a lock, far below what a wait
// without end was seen to take (75 s, and 32 s for a lock left by a crash).
const qint64 kGuardMs = 10000;

// The lock file Qt's settings take for a write of path, as a live writer of
// this very program leaves it.
QByteArray LiveLockContent(const QString& path)
{
    // Takes the lock and reads the file it wrote while held; the QLockFile releases the lock when
    // it goes out of scope. A lock already held gives empty bytes.
    QLockFile lock(path + ".lock");
    if (!lock.tryLock(0))
        return {};
    QFile file(path + ".lock");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST_F(WholeFileTest, ALockThisProcessHoldsIsNeverWaitedForWithoutEnd)
{
    const QString path = Path("settings.ini");
    Put("settings.ini", "[A]\nx=1\n");
    struct Case {
        const char* name;
        // hold returns the owner of the lock as shared_ptr<void>, so one list can hold both a
        // draft and a QLockFile.
        std::function<std::shared_ptr<void>()> hold;
    };
    const Case cases[] = {
        {"a draft of the same file on the same thread",
         [&] { return std::make_shared<WholeFile::SettingsDraft>(path); }},
        {"the lock file taken elsewhere in this process", [&] {
             auto lock = std::make_shared<QLockFile>(path + ".lock");
             EXPECT_TRUE(lock->tryLock(0));
             return lock;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The nested draft runs on a worker given 3 * kGuardMs; inside it, the commit must fail
        // within kGuardMs and say why.
        RunInWorker([&] {
            // held lives until the lambda ends, so the lock is still taken when the nested draft
            // commits.
            const auto held = c.hold();
            QElapsedTimer clock;
            clock.start();
            WholeFile::SettingsDraft nested(path);
            nested.SetValue("A/x", 2);
            QString error;
            EXPECT_FALSE(nested.Commit(WholeFile::Durability::Renamed, &error));
            EXPECT_LT(clock.elapsed(), kGuardMs);
            EXPECT_FALSE(error.isEmpty());
        }, 3 * kGuardMs);
        EXPECT_EQ(Bytes("settings.ini"), "[A]\nx=1\n");
        EXPECT_EQ(Files(), QStringList{"settings.ini"}) << "the lock is gone with its holder";
    }
}

TEST_F(WholeFileTest, ALockFileNobodyHoldsIsTakenOver)
{
    const QString path = Path("settings.ini");
    struct Case {
        const char* name;
        QByteArray lock;
    };
    const Case cases[] = {
        {"left by a crash with the number of a live process of this program", LiveLockContent(path)},
        {"left empty by a power cut while it was made", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("settings.ini", "[A]\nx=1\n");
        Put("settings.ini.lock", c.lock);
        QElapsedTimer clock;
        clock.start();
        WholeFile::SettingsDraft draft(path);
        draft.SetValue("A/x", 2);
        QString error;
        EXPECT_TRUE(draft.Commit(WholeFile::Durability::Renamed, &error)) << qPrintable(error);
        EXPECT_LT(clock.elapsed(), kGuardMs);
        EXPECT_EQ(Bytes("settings.ini"), "[A]\nx=2\n");
    }
    // Taken again after the loop; a non-empty result confirms that the first case's lock file
    // looked like a live holder's.
    EXPECT_FALSE(LiveLockContent(path).isEmpty()) << "a lock of this program looks as a live one";
}

TEST_F(WholeFileTest, ThreadsStoringOneFileKeepEveryKey)
{
    const QString path = Path("settings.ini");
    const int kThreads = 4;
    const int kStores = 10;
    std::vector<std::function<void()>> work;
    std::atomic<int> failed{0};
    for (int t = 0; t < kThreads; ++t) {
        // Each thread commits ten drafts, each adding one key T<t>/k<n>; ending with 4 * 10 = 40
        // keys shows that no commit dropped another's key.
        work.push_back([&, t] {
            for (int n = 0; n < kStores; ++n) {
                WholeFile::SettingsDraft draft(path);
                draft.SetValue(QStringLiteral("T%1/k%2").arg(t).arg(n), n);
                if (!draft.Commit())
                    ++failed;
            }
        });
    }
    RunInWorkers(work);
    EXPECT_EQ(failed.load(), 0);
    const auto disk = ParseIniText(Bytes("settings.ini"));
    EXPECT_EQ(disk.size(), kThreads * kStores);
    EXPECT_EQ(Files(), QStringList{"settings.ini"});
}
