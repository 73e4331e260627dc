// Putting a file back after a save of several files failed part of the way:
// only what the save itself changed goes back, under the lock every store of
// a settings file takes, and a file that was there is never deleted.

#include "FileCheckpoint.h"

#include "IniText.h"
#include "ProfIniFile.h"
#include "ProgramDirFixture.h"
#include "TextRecordFile.h"
#include "WorkerThreads.h"

#include <QFile>
#include <QLockFile>
#include <QTextStream>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

class FileCheckpointTest : public ProgramDirFixture
{
protected:
    // Resolves a path relative to the fixture's program directory, the same directory that
    // WriteFile and ReadFile work in.
    QString Path(const char* relative) const { return dir.filePath(QString::fromLatin1(relative)); }
    // Parses the file's text into a map keyed "Section/Key", which is how the tests look up values
    // such as "Calibration/Kx".
    QMap<QString, QString> Keys(const char* relative) const { return ParseIniText(ReadFile(relative)); }
};

// The calling thread loses the right of its user (root) to read what the
// permissions of a file deny; the other threads keep it.
bool DropReadingAnything()
{
    // A pid of 0 names the calling thread, and capabilities are held per thread, so only this
    // thread loses them. Version 3 fills two data structs of 32 capability bits each.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // The capability number divided by 32 picks the struct and the remainder picks the bit. Only
    // the effective set is cleared.
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[capability / 32].effective &= ~(1u << (capability % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

TEST_F(FileCheckpointTest, APutBackTakesBackOnlyWhatTheSaveChanged)
{
    const QString cfg = Path("ini/REDuroRiza.cfg");
    ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", "[Calibration]\nKx=1\nKz=1\n[HARDWARE]\nbHighPrecisionCali=0\n"));
    // The checkpoint is taken before the save, so it records the keys as they were: Kx=1, Kz=1, no
    // Ky.
    const FileCheckpoint checkpoint(cfg);
    {
        ProfIniFile ini(cfg);
        ini.WriteDouble("Calibration", "Kx", 2.5);
        ini.WriteInt("Calibration", "Ky", 3);
        ini.WriteInt("Calibration", "Kz", 4);
        ASSERT_TRUE(ini.Flush());
    }
    // Meanwhile another writer on another thread (the card library at a
    // reconnection, the GUI) stores keys of its own, one of the save's among them.
    RunInWorker([&cfg] {
        ProfIniFile other(cfg);
        other.WriteInt("HARDWARE", "bHighPrecisionCali", 1);
        other.WriteInt("FLY", "nEncPPM", 200);
        other.WriteInt("Calibration", "Kz", 9);
    });

    // Kz was 1, the save wrote 4, and the other writer then wrote 9. Since the file no longer
    // holds the save's 4, the 9 stays. Kx, which only the save changed, goes back to 1. Ky, which
    // the save added, is removed.
    EXPECT_TRUE(checkpoint.PutBack());
    const auto keys = Keys("ini/REDuroRiza.cfg");
    EXPECT_EQ(keys.value("Calibration/Kx"), "1");
    EXPECT_FALSE(keys.contains("Calibration/Ky")) << "a key the save added goes";
    EXPECT_EQ(keys.value("Calibration/Kz"), "9") << "the other writer's value stays";
    EXPECT_EQ(keys.value("HARDWARE/bHighPrecisionCali"), "1");
    EXPECT_EQ(keys.value("FLY/nEncPPM"), "200");
}

TEST_F(FileCheckpointTest, APutBackWaitsForTheLockOfOtherStoresAndNeverWritesPastIt)
{
    const QString ini = Path("ini/ManualCarlib.ini");
    ASSERT_TRUE(WriteFile("ini/ManualCarlib.ini", "[System]\nm_Point=1\n"));
    const FileCheckpoint checkpoint(ini);
    ASSERT_TRUE(ProfIniFile(ini).WriteInt("System", "m_Point", 2));
    const QByteArray stored = ReadFile("ini/ManualCarlib.ini");

    // This takes the same lock file that every store of the settings file takes. tryLock(0)
    // returns at once instead of waiting.
    QLockFile otherWriter(ini + ".lock");
    ASSERT_TRUE(otherWriter.tryLock(0));
    // While the lock is held elsewhere, the put-back gives up and reports failure, and the file
    // keeps the bytes the save stored.
    EXPECT_FALSE(checkpoint.PutBack());
    EXPECT_EQ(ReadFile("ini/ManualCarlib.ini"), stored);
    EXPECT_TRUE(ErrorLog().contains("ManualCarlib.ini cannot be put back")) << ErrorLog().toStdString();

    otherWriter.unlock();
    // Once the lock is free, the same checkpoint can still put the file back.
    EXPECT_TRUE(checkpoint.PutBack());
    EXPECT_EQ(Keys("ini/ManualCarlib.ini").value("System/m_Point"), "1");
}

TEST_F(FileCheckpointTest, AFileWrittenWholeGetsItsBytesBackAndOneTheSaveMadeGoes)
{
    struct Case {
        const char* name;
        bool existed;
    };
    // In the first case the file existed, so its old bytes return. In the second the save created
    // it, so the put-back removes it.
    for (const Case c : {Case{"there before", true}, Case{"made by the save", false}}) {
        SCOPED_TRACE(c.name);
        const QString points = Path("ini/ManualCarlib/ManualCarlib5.txt");
        // Removing the file first keeps the previous iteration's file from turning the second case
        // into the first.
        QFile::remove(points);
        if (c.existed) {
            ASSERT_TRUE(WriteFile("ini/ManualCarlib/ManualCarlib5.txt", "1,2\n"));
        }
        const FileCheckpoint checkpoint(points);
        ASSERT_TRUE(TextRecordFile::Write(points, [](QTextStream& out) { out << "3,4\n"; }));
        EXPECT_TRUE(checkpoint.PutBack());
        EXPECT_EQ(QFile::exists(points), c.existed);
        if (c.existed) {
            EXPECT_EQ(ReadFile("ini/ManualCarlib/ManualCarlib5.txt"), "1,2\n");
        }
    }
}

TEST_F(FileCheckpointTest, AFileThatCouldNotBeReadIsNeverDeleted)
{
    const QString record = Path("ini/StandardBoxCalib.ini");
    ASSERT_TRUE(WriteFile("ini/StandardBoxCalib.ini", "100\n80\n"));
    // With mode 0, only a thread that still has the dropped capabilities can read the file. The
    // checkpoint therefore cannot learn the file's old contents.
    ASSERT_EQ(::chmod(QFile::encodeName(record).constData(), 0), 0);
    bool dropped = false;
    bool putBack = true;
    // The rights are dropped in a worker thread, so the main thread can still chmod and read the
    // file afterwards.
    RunInWorker([&] {
        dropped = DropReadingAnything();
        if (!dropped)
            return;
        const FileCheckpoint checkpoint(record);
        ASSERT_TRUE(TextRecordFile::Write(record, [](QTextStream& out) { out << "120\n90\n"; }));
        putBack = checkpoint.PutBack();
    });
    // If capset is refused, nothing was tested, so the test is skipped rather than passed.
    if (!dropped) {
        GTEST_SKIP() << "the rights of the test's user cannot be dropped";
    }
    ::chmod(QFile::encodeName(record).constData(), 0644);
    EXPECT_TRUE(QFile::exists(record));
    EXPECT_EQ(ReadFile("ini/StandardBoxCalib.ini"), "120\n90\n");
    // With the old contents unknown, the file is left as the save wrote it and is not deleted.
    EXPECT_FALSE(putBack) << "what the file held is not known: the put-back says it failed";
    EXPECT_TRUE(ErrorLog().contains("StandardBoxCalib.ini cannot be put back")) << ErrorLog().toStdString();
}
