// The writers of the base library on a full disk: each says it failed, the
// old file keeps its bytes, no temporary file is left, and a failed store
// leaves no unwritten value where another reader of the file would find it.

#include "FullDisk.h"
#include "IniText.h"
#include "LanguageManager.h"
#include "MarkingMParam_TQ.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"
#include "ProgramDirFixture.h"
#include "QRulerView.h"
#include "StandardCalibParam.h"
#include "SystemParam.h"
#include "TempProgramDir.h"
#include "UIConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kChinese = QString::fromUtf8("简体中文");

class FullDiskWritesTest : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        ASSERT_TRUE(WriteFile("ini/uisetting.ini", "[LOG]\nErrorLog=1\n"));
        SystemParam::Init();
        LanguageManager::InitLanInstance();
    }
    void TearDown() override
    {
        delete LanguageManager::m_pLanInstance;
        LanguageManager::m_pLanInstance = nullptr;
        ProgramDirFixture::TearDown();
    }

    // What the card library reads: a settings object of its own on the file.
    QVariant CardLibraryReads(const char* file, const QString& key) const
    {
        QSettings settings(dir.filePath(file), QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        return settings.value(key);
    }

    // Files of the program directory in use.
    static bool Put(const QString& relative, const QByteArray& bytes)
    {
        QFile file(ProgramDir::filePath(relative));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    static QByteArray Get(const QString& relative)
    {
        QFile file(ProgramDir::filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString ErrorLogNow()
    {
        return QString::fromUtf8(Get(QString::fromUtf8("日志文件/SoftError.log")));
    }

    struct Writer {
        const char* name;
        const char* file;
        QByteArray old;
        std::function<bool()> write;
        bool logs;
        bool settings; // a settings file, stored through a draft
    };
    // Every kind of writer of the base library, each with a file it replaces.
    static std::vector<Writer> Writers(QRulerView& document)
    {
        document.SetFileName("plan");
        return {
            {"document", "MarkFile/plan.mkf", "MarkShapeBeg\nMarkShapeEnd\n", [&] { return document.SaveDoc(); },
             false, false},
            {"settings store", "ini/uisetting.ini", "[LOG]\nErrorLog=1\n",
             [] { return SystemParam::Instance()->Save(); }, true, true},
            {"card settings file", "ini/REDuroRiza.cfg", "[LASER]\nLASER_TYPE=2\n",
             [] { return MarkingMParam_TQ::Instance()->SaveParaData(); }, true, true},
            {"text record", "ini/StandardBoxCalib.ini", "1\n2\n3\n", [] { return StandardCalibParam().Save(); }, true,
             false},
            {"language choice", "Language/CurentLan", kChinese.toUtf8() + "\n",
             [] { return LanguageManager::SetCurrentLan("English"); }, true, false},
            {"integer write of an accessor", "ini/Other.ini", "[A]\nn=1\n", [] {
                 ProfIniFile ini(ProgramDir::filePath("ini/Other.ini"));
                 const bool written = ini.WriteInt("A", "n", 2);
                 EXPECT_EQ(ini.ReadInt("A", "n", 0), written ? 2 : 1) << "the accessor reads what the file holds";
                 return written;
             }, true, true},
        };
    }
    // Each writer on a full folder: it says so, the old file keeps its
    // bytes, no temporary file is left, and the error log names the file.
    static void EachFailsAndKeepsTheOldFile(const std::vector<Writer>& writers, const FullDisk::Options& options,
                                            const std::function<QByteArray(const Writer&)>& old)
    {
        for (const Writer& w : writers) {
            SCOPED_TRACE(w.name);
            ASSERT_TRUE(Put(w.file, old(w)));
            const QString folder = QFileInfo(QString::fromUtf8(w.file)).path();
            const QStringList before = Listing(folder);
            const int errorLength = ErrorLogNow().size();
            bool onlyFolder = false;
            {
                const FullDisk disk(ProgramDir::filePath(folder), options);
                onlyFolder = disk.OnlyFolder();
                EXPECT_FALSE(w.write());
            }
            EXPECT_EQ(Get(w.file), old(w));
            EXPECT_EQ(Listing(folder), before) << "no temporary file is left";
            // Where every write of the process failed, the log's line failed too.
            if (onlyFolder && w.logs) {
                const QString added = ErrorLogNow().mid(errorLength);
                EXPECT_EQ(added.count(QFileInfo(QString::fromUtf8(w.file)).fileName() + " cannot be written"), 1)
                    << added.toStdString();
            }
        }
    }
    static QStringList Listing(const QString& relativeFolder)
    {
        return QDir(ProgramDir::filePath(relativeFolder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// The system's temp folder named by TMPDIR while this lives.
class TempFolderAt
{
public:
    explicit TempFolderAt(const QString& folder)
        : m_had(qEnvironmentVariableIsSet("TMPDIR")), m_previous(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TempFolderAt()
    {
        if (m_had)
            qputenv("TMPDIR", m_previous);
        else
            qunsetenv("TMPDIR");
    }
    TempFolderAt(const TempFolderAt&) = delete;
    TempFolderAt& operator=(const TempFolderAt&) = delete;

private:
    bool m_had;
    QByteArray m_previous;
};

} // namespace

TEST_F(FullDiskWritesTest, EachWriterReportsTheFailureAndLeavesTheOldFile)
{
    QRulerView document;
    EachFailsAndKeepsTheOldFile(Writers(document), {}, [](const Writer& w) { return w.old; });
    EXPECT_EQ(LanguageManager::GetCurrentLan(), kChinese) << "the language in use is the one the file holds";
}

// What the full-disk case above cannot show, where even the lock file of a
// settings store finds no room: the lock is made and the new content starts
// to be written, then the disk refuses the rest of it.
TEST_F(FullDiskWritesTest, ADiskWithRoomForTheLockButNotTheNewContentKeepsTheOldSettings)
{
    QRulerView document;
    std::vector<Writer> settings;
    for (const Writer& w : Writers(document)) {
        if (w.settings)
            settings.push_back(w);
    }
    // More than the room left, less than a buffer of the file: the bytes that
    // do not fit are refused only when the file is flushed.
    const QByteArray padding = "[Padding]\nkept=" + QByteArray(10000, 'p') + "\n";
    FullDisk::Options room;
    room.roomBytes = 8192;
    EachFailsAndKeepsTheOldFile(settings, room, [&padding](const Writer& w) { return w.old + padding; });
}

// A store needs no disk but the settings file's own: the system's temp folder
// (TMPDIR, and /tmp) full, as a small memory disk of a controller may be, does
// not stop one.
TEST_F(FullDiskWritesTest, AFullSystemTempFolderStopsNoStore)
{
    FullDisk::Options systemFolder;
    systemFolder.keepFiles = false;
    const FullDisk fullTmp(QStringLiteral("/tmp"), systemFolder);
    if (!fullTmp.OnlyFolder())
        GTEST_SKIP() << "no mount namespace of its own: the temp folder cannot be filled alone";
    // The settings get a disk of their own and TMPDIR a full one, both on
    // folders of the full /tmp (a folder takes no data there): the build tree,
    // the fixture's folder and TMPDIR may all lie under the /tmp now covered.
    const QString settingsFolder = QStringLiteral("/tmp/settings-disk");
    const QString namedFolder = QStringLiteral("/tmp/named-temp-folder");
    ASSERT_TRUE(QDir().mkpath(settingsFolder));
    ASSERT_TRUE(QDir().mkpath(namedFolder));
    const MemoryDisk settingsDisk(settingsFolder, 64 << 20);
    ASSERT_TRUE(settingsDisk.Mounted());
    std::unique_ptr<TempProgramDir> home;
    {
        const TempFolderAt there(settingsFolder);
        home = std::make_unique<TempProgramDir>();
    }
    ASSERT_TRUE(home->isValid());
    ProgramDir::setPath(home->path());
    ASSERT_TRUE(Put("ini/uisetting.ini", "[LOG]\nErrorLog=1\n"));
    SystemParam::Init();
    LanguageManager::InitLanInstance();

    const FullDisk fullNamed(namedFolder);
    ASSERT_TRUE(fullNamed.OnlyFolder());
    const TempFolderAt tmpdir(namedFolder);
    {
        QTemporaryFile scratch;
        EXPECT_FALSE(scratch.open() && scratch.write(QByteArray(8192, 'x')) == 8192 && scratch.flush())
            << "the system temp folder takes no data";
        QFile inTmp(QStringLiteral("/tmp/scratch"));
        EXPECT_FALSE(inTmp.open(QIODevice::WriteOnly) && inTmp.write(QByteArray(8192, 'x')) == 8192
                     && inTmp.flush())
            << "/tmp takes no data";
    }

    QRulerView document;
    const auto writers = Writers(document);
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(Put(w.file, w.old));
        EXPECT_TRUE(w.write());
        EXPECT_NE(Get(w.file), w.old);
    }
    EXPECT_FALSE(ErrorLogNow().contains("cannot be written")) << ErrorLogNow().toStdString();

    // The settings disk full as well: each store fails on its own disk.
    LanguageManager::SetCurrentLan(kChinese);
    EachFailsAndKeepsTheOldFile(writers, {}, [](const Writer& w) { return w.old; });
    ProgramDir::setPath(dir.path());
}

// A store that fails into a file that was missing leaves it missing: the next
// start must not take an empty file for settings (canvas, inverted Y, log
// switches and user management all differ between the two).
TEST_F(FullDiskWritesTest, AFailedStoreLeavesAMissingFileMissing)
{
    ASSERT_TRUE(QFile::remove(dir.filePath("ini/uisetting.ini")));
    SystemParam::Init();
    struct Case {
        const char* name;
        const char* file;
        std::function<bool()> store;
    };
    const Case cases[] = {
        {"settings save", "ini/uisetting.ini", [] { return SystemParam::Instance()->Save(); }},
        {"run counter", "ini/Marking.ini", [] {
             return ProfIniFile(ProgramDir::filePath("ini/Marking.ini")).WriteInt(QString(), "MarkCnt", 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = Listing("ini");
        {
            const FullDisk disk(dir.filePath("ini"));
            EXPECT_FALSE(c.store());
        }
        EXPECT_FALSE(QFile::exists(dir.filePath(c.file)));
        EXPECT_EQ(Listing("ini"), before);
    }

    // The next start: the settings of an installation without the file.
    SystemParam::Init();
    EXPECT_EQ(SystemParam::Instance()->GetCanvasRect(), QRectF(-30, -20, 120, 100));
    EXPECT_TRUE(SystemParam::Instance()->InvertY());
    EXPECT_FALSE(SystemParam::Instance()->IsEnableUserManager());
    EXPECT_EQ(SystemParam::Instance()->GetLogMask(), 1 << 3);
    UIConfig::g_fontSzMain = 9;
    UIConfig::Init();
    EXPECT_EQ(UIConfig::g_fontSzMain, 9);
}

TEST_F(FullDiskWritesTest, AFailedStoreLeavesOtherReadersWithTheFileAndNothingForTheNextWriter)
{
    ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", "[FLY]\nnEncRange=1000\n"));
    SystemParam::Init();
    ASSERT_EQ(CardLibraryReads("ini/REDuroRiza.cfg", "FLY/nEncRange").toInt(), 1000);
    SystemParam::Instance()->FlyMarkSetEncRange(4321);
    {
        const FullDisk disk(dir.filePath("ini"));
        EXPECT_FALSE(SystemParam::Instance()->Save());
        EXPECT_EQ(CardLibraryReads("ini/REDuroRiza.cfg", "FLY/nEncRange").toInt(), 1000);
    }
    EXPECT_EQ(CardLibraryReads("ini/REDuroRiza.cfg", "FLY/nEncRange").toInt(), 1000);

    // The next store, of another key, writes that key and nothing else.
    {
        ProfIniFile ini(dir.filePath("ini/REDuroRiza.cfg"));
        ASSERT_TRUE(ini.WriteInt("SCAN", "nScanStepLimit", 1000));
    }
    const auto disk = ParseIniText(ReadFile("ini/REDuroRiza.cfg"));
    EXPECT_EQ(disk.value("FLY/nEncRange"), "1000");
    EXPECT_EQ(disk.value("SCAN/nScanStepLimit"), "1000");
}

TEST_F(FullDiskWritesTest, ALongLivedAccessorReportsEachStoreAsItWent)
{
    ProfIniFile ini(dir.filePath("ini/Glass.ini"));
    {
        const FullDisk disk(dir.filePath("ini"));
        EXPECT_FALSE(ini.WriteInt("A", "n", 1));
        ini.Write("A", "t", "held");
        EXPECT_FALSE(ini.Flush());
    }
    EXPECT_FALSE(ini.Contains("A", "n"));
    EXPECT_TRUE(ini.Flush()) << "a failure is reported once";

    EXPECT_TRUE(ini.WriteInt("A", "n", 2));
    ini.WriteDouble("A", "d", 0.5);
    EXPECT_TRUE(ini.Flush());
    const auto disk = ParseIniText(ReadFile("ini/Glass.ini"));
    EXPECT_EQ(disk.value("A/n"), "2");
    EXPECT_EQ(disk.value("A/d"), "0.5");
    EXPECT_FALSE(disk.contains("A/t"));
}

TEST_F(FullDiskWritesTest, HeldWritesAreStoredTogetherOrNotAtAll)
{
    ASSERT_TRUE(WriteFile("ini/Record.ini", "[R]\na=1\nb=1\n"));
    {
        ProfIniFile ini(dir.filePath("ini/Record.ini"), ProfIniFile::Writes::HeldUntilFlush);
        EXPECT_TRUE(ini.WriteInt("R", "a", 2));
        EXPECT_EQ(ReadFile("ini/Record.ini"), "[R]\na=1\nb=1\n") << "nothing is stored before the flush";
        EXPECT_EQ(ini.ReadInt("R", "a", 0), 2) << "the accessor sees what it holds";
        ini.WriteInt("R", "b", 2);
        const FullDisk disk(dir.filePath("ini"));
        EXPECT_FALSE(ini.Flush());
    }
    EXPECT_EQ(ReadFile("ini/Record.ini"), "[R]\na=1\nb=1\n");
}

TEST_F(FullDiskWritesTest, UiDefaultsThatCannotBeWrittenStillApplyAndAreLogged)
{
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", "FrameLess=1\n"));
    UIConfig::g_fontSzMain = 9;
    bool onlyFolder = false;
    {
        const FullDisk disk(dir.filePath("ini"));
        onlyFolder = disk.OnlyFolder();
        UIConfig::Init();
    }
    EXPECT_EQ(UIConfig::g_fontSzMain, 8);
    EXPECT_TRUE(UIConfig::g_FrameLessWnd);
    EXPECT_EQ(ReadFile("ini/uisetting.ini"), "FrameLess=1\n");
    if (onlyFolder) {
        EXPECT_TRUE(ErrorLog().contains("uisetting.ini cannot be written")) << ErrorLog().toStdString();
    }
}

TEST_F(FullDiskWritesTest, AMissingKeyTheLanguageFileCannotTakeIsStillTranslatedAndLogged)
{
    const QByteArray before = ReadFile("Language/" + kChinese + ".lan");
    bool onlyFolder = false;
    {
        const FullDisk disk(dir.filePath("Language"));
        onlyFolder = disk.OnlyFolder();
        EXPECT_EQ(LanguageManager::GetLanText(QString::fromUtf8("从未见过")), QString::fromUtf8("从未见过"));
        QCoreApplication::processEvents(); // the turn ends: its keys are written
    }
    EXPECT_EQ(ReadFile("Language/" + kChinese + ".lan"), before);
    if (onlyFolder) {
        EXPECT_TRUE(ErrorLog().contains(".lan cannot be written")) << ErrorLog().toStdString();
    }

    EXPECT_EQ(LanguageManager::GetLanText(QString::fromUtf8("另一个")), QString::fromUtf8("另一个"));
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadFile("Language/" + kChinese + ".lan"), before + QString::fromUtf8("另一个=另一个\n").toUtf8());
}
