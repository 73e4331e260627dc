// The writers of the base library on a full disk: each says it failed, the
// old file keeps its bytes, no temporary file is left, and a failed store
// leaves no unwritten value where another reader of the file would find it.

#include "FullDisk.h"
#include "IniText.h"
#include "LanguageManager.h"
#include "MarkingMParam_TQ.h"
#include "ProfIniFile.h"
#include "ProgramDirFixture.h"
#include "QRulerView.h"
#include "StandardCalibParam.h"
#include "SystemParam.h"
#include "UIConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <functional>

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

    QStringList Listing(const QString& relativeFolder) const
    {
        return QDir(dir.filePath(relativeFolder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // What the card library reads: a settings object of its own on the file.
    QVariant CardLibraryReads(const char* file, const QString& key) const
    {
        QSettings settings(dir.filePath(file), QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        return settings.value(key);
    }
};

} // namespace

TEST_F(FullDiskWritesTest, EachWriterReportsTheFailureAndLeavesTheOldFile)
{
    struct Case {
        const char* name;
        const char* file;
        QByteArray old;
        std::function<bool()> write;
        bool logs;
    };
    QRulerView document;
    document.SetFileName("plan");
    const Case cases[] = {
        {"document", "MarkFile/plan.mkf", "MarkShapeBeg\nMarkShapeEnd\n", [&] { return document.SaveDoc(); }, false},
        {"settings store", "ini/uisetting.ini", "[LOG]\nErrorLog=1\n",
         [] { return SystemParam::Instance()->Save(); }, true},
        {"card settings file", "ini/REDuroRiza.cfg", "[LASER]\nLASER_TYPE=2\n",
         [] { return MarkingMParam_TQ::Instance()->SaveParaData(); }, true},
        {"text record", "ini/StandardBoxCalib.ini", "1\n2\n3\n", [] { return StandardCalibParam().Save(); }, true},
        {"language choice", "Language/CurentLan", kChinese.toUtf8() + "\n",
         [] { return LanguageManager::SetCurrentLan("English"); }, true},
        {"integer write of an accessor", "ini/Other.ini", "[A]\nn=1\n", [this] {
             ProfIniFile ini(dir.filePath("ini/Other.ini"));
             const bool written = ini.WriteInt("A", "n", 2);
             EXPECT_EQ(ini.ReadInt("A", "n", 0), 1) << "the accessor reads what the file holds";
             return written;
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile(c.file, c.old));
        const QString folder = QFileInfo(QString::fromUtf8(c.file)).path();
        const QStringList before = Listing(folder);
        const int errorLength = ErrorLog().size();
        bool onlyFolder = false;
        {
            const FullDisk disk(dir.filePath(folder));
            onlyFolder = disk.OnlyFolder();
            EXPECT_FALSE(c.write());
        }
        EXPECT_EQ(ReadFile(c.file), c.old);
        EXPECT_EQ(Listing(folder), before) << "no temporary file is left";
        // Where every write of the process failed, the log's line failed too.
        if (onlyFolder && c.logs) {
            const QString added = ErrorLog().mid(errorLength);
            EXPECT_EQ(added.count(QFileInfo(QString::fromUtf8(c.file)).fileName() + " cannot be written"), 1)
                << added.toStdString();
        }
    }
    EXPECT_EQ(LanguageManager::GetCurrentLan(), kChinese) << "the language in use is the one the file holds";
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
    }
    EXPECT_EQ(ReadFile("Language/" + kChinese + ".lan"), before);
    if (onlyFolder) {
        EXPECT_TRUE(ErrorLog().contains(".lan cannot be written")) << ErrorLog().toStdString();
    }

    EXPECT_EQ(LanguageManager::GetLanText(QString::fromUtf8("另一个")), QString::fromUtf8("另一个"));
    EXPECT_EQ(ReadFile("Language/" + kChinese + ".lan"), before + QString::fromUtf8("另一个=另一个\n").toUtf8());
}
