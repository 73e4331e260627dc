/*
 * Tests for ProfIniFile, an ini file accessor, each run in the temporary program folder that
 * ProgramDirFixture provides. A missing file is created empty on construction. Text and double
 * writes stay in memory until an integer write, Flush or destruction stores them, and an integer
 * write stores everything pending. The tests also cover how non-numeric values read, that groups
 * do not leak from one call into the next, and that an unparsable file is copied aside. They check
 * the shared accessors' fixed paths, folder creation on a store, and a disk-sync budget measured
 * against QSettings::sync.
 */
#include "DiskSyncs.h"
#include "FullDisk.h"
#include "IniText.h"
#include "ProfIniFile.h"
#include "ProgramDirFixture.h"
#include "XProfIniFile.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {
class ProfIniFileTest : public ProgramDirFixture
{
protected:
    // Resolves a name inside the fixture's temporary program folder, with the default file under
    // "ini".
    QString Path(const char* name = "ini/test.ini") const { return dir.filePath(name); }
    // Parses the file's current bytes, so it shows only what has reached the disk and not what the
    // accessor holds in memory; keys come as "Group/key".
    QMap<QString, QString> OnDisk(const char* name = "ini/test.ini") const
    {
        return ParseIniText(dir.readFile(name));
    }
};
}

// Constructing on a missing path creates a zero-byte file, and each read of an absent key returns
// the default passed in.
TEST_F(ProfIniFileTest, MissingFileIsCreatedEmptyAndReadsGiveDefaults)
{
    ProfIniFile ini(Path());
    EXPECT_TRUE(QFile::exists(Path()));
    EXPECT_TRUE(dir.readFile("ini/test.ini").isEmpty());
    EXPECT_EQ(ini.ReadInt("A", "n", 42), 42);
    EXPECT_EQ(ini.ReadDouble("A", "d", 1.5), 1.5);
    EXPECT_EQ(ini.Read("A", "t", "dflt"), "dflt");
}

TEST_F(ProfIniFileTest, IntegerWriteFlushesEarlierTextAndDoubleWrites)
{
    ProfIniFile ini(Path());
    ini.WriteDouble("A", "x", 2.5);
    ini.Write("A", "t", QString::fromUtf8("中文 text"));
    // The double and the text are still only in memory here, so the parsed disk contents lack
    // "A/x".
    EXPECT_FALSE(OnDisk().contains("A/x"));

    // The integer write stores the file and takes the pending double and text with it.
    ini.WriteInt("A", "n", 3);
    const auto disk = OnDisk();
    EXPECT_EQ(disk.value("A/x"), "2.5");
    EXPECT_EQ(disk.value("A/n"), "3");
    // Texts are stored as UTF-8, not escaped.
    EXPECT_EQ(disk.value("A/t"), QString::fromUtf8("中文 text"));

    // "2.5" reads as 0 through ReadInt, not as 2 and not as the default 7, while ReadDouble of the
    // same key gives 2.5.
    EXPECT_EQ(ini.ReadInt("A", "x", 7), 0);
    EXPECT_EQ(ini.ReadDouble("A", "x", 7), 2.5);
}

// Besides an integer write, an explicit Flush, which returns true on success, and the end of the
// accessor's scope also put pending non-integer values on disk.
TEST_F(ProfIniFileTest, FlushAndEndOfAccessorWriteNonIntegerValues)
{
    {
        ProfIniFile ini(Path());
        ini.WriteDouble("A", "x", -0.125);
        EXPECT_TRUE(ini.Flush());
        EXPECT_EQ(OnDisk().value("A/x"), "-0.125");
        ini.Write("B", "t", "last");
    }
    // "last" was written after the Flush and reaches the disk only when ini is destroyed at the
    // end of the inner scope.
    EXPECT_EQ(OnDisk().value("B/t"), "last");
}

TEST_F(ProfIniFileTest, ValuesThatAreNotNumbersReadAsZero)
{
    ASSERT_TRUE(dir.writeFile("ini/test.ini", "[A]\nword=abc\ndecimal=2.5\nempty=\nnum=17\n"));
    ProfIniFile ini(Path());
    // Each case pairs a stored key with what ReadInt and ReadDouble must give. The default 99
    // shows that a key that exists never falls back to the default, e.g. "decimal" reads 0 as an
    // int but 2.5 as a double, and "empty" reads 0 both ways.
    struct Case { const char* key; int asInt; double asDouble; };
    const Case cases[] = {
        {"word", 0, 0.0},
        {"decimal", 0, 2.5},
        {"empty", 0, 0.0},
        {"num", 17, 17.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.ReadInt("A", c.key, 99), c.asInt);
        EXPECT_EQ(ini.ReadDouble("A", c.key, 99.0), c.asDouble);
    }
}

TEST_F(ProfIniFileTest, GroupsAreSeparateAndNeverLeftOpen)
{
    ProfIniFile ini(Path());
    ini.WriteInt("A", "k", 1);
    ini.WriteInt("B", "k", 2);
    EXPECT_EQ(ini.ReadInt("A", "k", 0), 1);
    EXPECT_EQ(ini.ReadInt("B", "k", 0), 2);
    EXPECT_TRUE(ini.Contains("A", "k"));
    EXPECT_FALSE(ini.Contains("A", "other"));
    const auto disk = OnDisk();
    EXPECT_EQ(disk.value("A/k"), "1");
    EXPECT_EQ(disk.value("B/k"), "2");
    // "A/B/k" would appear if group A were still open when B's write began, nesting B inside it.
    EXPECT_FALSE(disk.contains("A/B/k"));
}

TEST_F(ProfIniFileTest, UnparsableFileIsKeptAsideAndReadableEntriesSurvive)
{
    // The unclosed "[Broken" header makes the file unparsable; only the entries before it can be
    // read.
    const QByteArray broken = "[Good]\nkeep=5\n[Broken\nlost=1\n";
    ASSERT_TRUE(dir.writeFile("ini/test.ini", broken));
    {
        ProfIniFile ini(Path());
        // BrokenCopy names the copy set aside, and it must hold the original bytes unchanged.
        ASSERT_FALSE(ini.BrokenCopy().isEmpty());
        QFile copy(ini.BrokenCopy());
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), broken);

        EXPECT_EQ(ini.ReadInt("Good", "keep", 0), 5);
        ini.WriteInt("New", "n", 1);
        EXPECT_TRUE(ini.Flush());
    }
    // The store after the broken read keeps the readable entry and adds the new one.
    const auto disk = OnDisk();
    EXPECT_EQ(disk.value("Good/keep"), "5");
    EXPECT_EQ(disk.value("New/n"), "1");
}

TEST_F(ProfIniFileTest, SoundFileHasNoBrokenCopy)
{
    ASSERT_TRUE(dir.writeFile("ini/test.ini", "[A]\nk=1\n"));
    ProfIniFile ini(Path());
    EXPECT_TRUE(ini.BrokenCopy().isEmpty());
}

TEST_F(ProfIniFileTest, FileThatCannotBeCreatedGivesDefaultsAndAFailedFlush)
{
    // A plain file where the folder should be: nothing can be created below it.
    ASSERT_TRUE(dir.writeFile("blocked", "x"));
    // The file cannot be created here, so reads give defaults, the write is lost and Flush reports
    // false.
    ProfIniFile ini(dir.filePath("blocked/test.ini"));
    EXPECT_EQ(ini.ReadInt("A", "n", 4), 4);
    ini.WriteInt("A", "n", 5);
    EXPECT_FALSE(ini.Flush());
}

TEST_F(ProfIniFileTest, SharedAccessorIsCreatedOnceOnItsFixedPath)
{
    // Instance gives the same pointer on every call, and each shared accessor's path ends in a
    // fixed name inside an ini folder.
    ProfIniFile* glass = XProfIniFile_GlassPara::Instance();
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(XProfIniFile_GlassPara::Instance(), glass);
    EXPECT_TRUE(glass->FilePath().endsWith("/ini/GlassSystemPara.ini"));
    EXPECT_TRUE(XProfIniFile_LayerPara_GM_CO2::Instance()->FilePath().endsWith(
        "/ini/MoveLayerPara/LayerOara_GM_CO2"));
}

TEST_F(ProfIniFileTest, AStoreMakesTheFoldersOfItsFileAndAFailedOneLeavesNone)
{
    {
        // The store must first create the missing MoveLayerPara and Sub folders.
        ProfIniFile ini(Path("ini/MoveLayerPara/Sub/LayerOara_GM_FIB"));
        EXPECT_TRUE(ini.WriteInt("A", "n", 1));
    }
    EXPECT_EQ(OnDisk("ini/MoveLayerPara/Sub/LayerOara_GM_FIB").value("A/n"), "1");

    // Hidden entries are listed too, so a leftover lock or temporary file would also show as a
    // difference.
    const QStringList before = QDir(Path("ini")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    {
        // While this FullDisk lives, WriteInt must report false, and no part of New/Deeper may
        // remain afterwards.
        const FullDisk disk(Path("ini"));
        ProfIniFile ini(Path("ini/New/Deeper/test.ini"));
        EXPECT_FALSE(ini.WriteInt("A", "n", 1));
    }
    EXPECT_EQ(QDir(Path("ini")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

// The run counter is stored after every pass on the GUI thread, the IO names
// at every key press: a store may cost no more disk syncs than Qt's own
// settings sync of the same file makes (its lock file and its commit).
TEST_F(ProfIniFileTest, AStoreSyncsTheDiskNoMoreOftenThanAPlainSettingsSync)
{
    const QString counter = Path("ini/Marking.ini");
    int plain = 0;
    {
        QSettings settings(counter, QSettings::IniFormat);
        settings.setValue("MarkCnt", 1);
        // Made after setValue, the counter sees only the syncs that sync() itself makes.
        const DiskSyncs syncs;
        settings.sync();
        plain = syncs.Count();
    }
    // A zero baseline would mean the counter sees nothing, and the checks below would then prove
    // nothing.
    ASSERT_GT(plain, 0) << "the syncs are seen";
    for (int count = 2; count <= 4; ++count) {
        const DiskSyncs syncs;
        // Each pass builds a fresh accessor and stores with an empty group name, as a counter
        // store would.
        EXPECT_TRUE(ProfIniFile(counter).WriteInt(QString(), "MarkCnt", count));
        EXPECT_LE(syncs.Count(), plain);
    }
    EXPECT_EQ(ProfIniFile(counter).ReadInt(QString(), "MarkCnt", 0), 4);
}
