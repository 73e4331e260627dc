/*
 * Tests for SystemParam, the singleton that Init loads from uisetting.ini ("ui") and
 * REDuroRiza.cfg ("cfg") in the program folder's ini folder, and that Save writes back. The broad
 * tests are driven by the KeyCase table. FileWithStoredValues writes each file by hand from the
 * rows' stored texts. ExpectValues runs every row's getter and compares the result with one column
 * picked through a member pointer. Further tests cover derived values (canvas rectangle, DA limit,
 * log mask), the laser interval's group, failed and broken-file saves, log days read from another
 * thread, and camera positions. UsbPathTest finds a drive in a fake media folder, by board type
 * and user.
 */
#include "../../cardlib/CardLibraryDefaults.h"

#include "BoardType.h"
#include "IniText.h"
#include "ProgramDir.h"
#include "ProgramDirFixture.h"
#include "SundrelTesting.h"
#include "SystemActions.h"
#include "SystemParam.h"
#include "TestSystemActions.h"

#include <QDir>
#include <QFile>
#include <QVariant>
#include <QSet>
#include <atomic>
#include <functional>
#include <thread>

namespace {
using Getter = std::function<QVariant(const SystemParam&)>;

// One settings key: where it lives, what a fresh object holds, what Read
// takes when the file lacks it, a stored text that differs from that default,
// the value it reads as, and (when not the same text) what Save writes back.
struct KeyCase
{
    const char* file;  // "ui" or "cfg"
    const char* key;   // "Group/key"
    // Value the getter gives after Init when there is no ui file; only ui rows are checked against
    // it.
    QVariant initial;
    // Value read when the file exists but lacks the key.
    QVariant readDefault;
    // Text written under the key by FileWithStoredValues, chosen to differ from readDefault.
    const char* stored;
    // What the getter returns once the stored text has been read.
    QVariant storedValue;
    // Reads the row's value back from a SystemParam as a QVariant, so one table holds ints,
    // doubles, bools and texts.
    Getter get;
    // When set, the text Save writes back in place of stored, e.g. "LOG/SaveRunning" is stored as
    // "2", reads as true and is saved as "1".
    const char* saved = nullptr;
};

// Unpacks a getter with two out parameters so that a table row can check the X or Y part alone;
// Paste below does the same.
QVariant Fly(const SystemParam& p, bool wantX)
{
    double x = 0, y = 0;
    p.FlyMarkGetPluseQua(x, y);
    return wantX ? x : y;
}

QVariant Paste(const SystemParam& p, bool wantX)
{
    double x = 0, y = 0;
    p.GetPasteOffSet(x, y);
    return wantX ? x : y;
}

const std::vector<KeyCase>& Keys()
{
    using P = const SystemParam&;
    // Built once as a function-local static, so every caller gets the same rows. The canvas rows
    // give width, height and centre separately, and the rectangle is checked through
    // GetCanvasRect.
    static const std::vector<KeyCase> keys = {
        {"ui", "CustomParam/Type", 0, 0, "2", 2, [](P p) { return p.Type; }},
        {"ui", "CustomParam/HideMenu", 0, 0, "1", 1, [](P p) { return p.HideMenu; }},
        {"ui", "System/FirstPointDelay", false, true, "0", false, [](P p) { return p.FirstPointDelay; }},
        {"ui", "System/FirstPointDelayTime", 10, 50, "77", 77, [](P p) { return p.FirstPointDelayTime; }},
        {"ui", "CustomParam/EnableShortCut", 1, 1, "0", 0, [](P p) { return p.EnableShortCut; }},
        {"ui", "CustomParam/EnableIO", 1, 1, "0", 0, [](P p) { return p.EnableIO; }},
        {"ui", "CustomParam/EnableLaserHost_MAX", 0, 0, "1", 1, [](P p) { return p.EnableLaserHost_MAX(); }},
        {"ui", "WaveNo/WaveNo1", 11, 11, "21", 21, [](P p) { return p.GetWave1(); }},
        {"ui", "WaveNo/WaveNo2", 12, 12, "22", 22, [](P p) { return p.GetWave2(); }},
        {"ui", "WaveNo/WaveNo4", 13, 13, "23", 23, [](P p) { return p.GetWave4(); }},
        {"ui", "WaveNo/WaveNo8", 14, 14, "24", 24, [](P p) { return p.GetWave8(); }},
        {"ui", "WaveNo/UsedWave", false, true, "0", false, [](P p) { return p.UsedWave(); }},
        {"ui", "PasteOffset/X", 0.0, 0.0, "1.5", 1.5, [](P p) { return Paste(p, true); }},
        {"ui", "PasteOffset/Y", 0.0, 0.0, "-2.25", -2.25, [](P p) { return Paste(p, false); }},
        {"ui", "System/EnableLayLaser", false, false, "1", true, [](P p) { return p.GetEnableLayLaser(); }},
        {"ui", "System/LayLaserType", 0, 0, "2", 2, [](P p) { return int(p.GetLayLaserType()); }},
        {"ui", "System/EndPointType", 0, 0, "1", 1, [](P p) { return p.EndPointType; }},
        {"ui", "Authority/Enable", false, true, "0", false, [](P p) { return p.IsEnableUserManager(); }},
        {"ui", "Canvas/WIDTH", 120.0, 100.0, "90.5", 90.5, [](P p) { return p.GetCanvasRect().width(); }},
        {"ui", "Canvas/HEIGHT", 100.0, 100.0, "80", 80.0, [](P p) { return p.GetCanvasRect().height(); }},
        {"ui", "Canvas/CENTERX", 30.0, 0.0, "12.5", 12.5, [](P p) { return p.GetCanvasRect().center().x(); }},
        {"ui", "Canvas/CENTERY", 30.0, 0.0, "-40", -40.0, [](P p) { return p.GetCanvasRect().center().y(); }},
        {"ui", "Canvas/INVERTX", false, false, "1", true, [](P p) { return p.InvertX(); }},
        {"ui", "Canvas/INVERTY", true, false, "1", true, [](P p) { return p.InvertY(); }},
        {"ui", "MainParam/MaxDA", 10.0, 10.0, "7.5", 7.5, [](P p) { return p.GetMaxDA(); }},
        {"ui", "LOG/ErrorLog", true, true, "0", false, [](P p) { return p.GetSaveErrorLog(); }},
        {"ui", "LOG/SaveTriger", false, false, "1", true, [](P p) { return p.GetSaveTriger(); }},
        {"ui", "LOG/OpenCard", false, true, "0", false, [](P p) { return p.GetSaveOpenCard(); }},
        {"ui", "LOG/CloseCard", false, true, "0", false, [](P p) { return p.GetSaveCloseCard(); }},
        {"ui", "LOG/MarkData", false, true, "0", false, [](P p) { return p.GetSaveMarkData(); }},
        {"ui", "LOG/Operator", false, true, "0", false, [](P p) { return p.GetSaveOperator(); }},
        {"ui", "LOG/Debug", false, true, "0", false, [](P p) { return p.GetSaveDebug(); }},
        {"ui", "LOG/ChangeParam", false, true, "0", false, [](P p) { return p.GetSaveChangeParam(); }},
        {"ui", "LOG/SaveLogDays", 1, 1, "9", 9, [](P p) { return p.GetLogDays(); }},
        {"ui", "LOG/SaveRunning", false, false, "2", true, [](P p) { return p.GetSaveRunningLog(); }, "1"},
        {"ui", "System/StartUpMark", 0, 0, "2", 2, [](P p) { return p.GetStartUpMark(); }},
        {"ui", "CCD/TimeOut", 3000, 3000, "1500", 1500, [](P p) { return p.GetCCDTimeOut(); }},
        {"ui", "CCD/m_StaticIP", "192.168.5.200", "192.168.5.200", "10.0.0.7", "10.0.0.7",
         [](P p) { return p.GetStaticIP(); }},
        {"ui", "CCD/CircleDPI", 72, 72, "96", 96, [](P p) { return p.GetCCDCircleDPI(); }},
        {"ui", "Scribe/m_ScribePort", 10306, 10306, "10400", 10400, [](P p) { return p.GetScribePort(); }},
        {"ui", "CHECKBARCODE/ForceCheck", false, false, "1", true, [](P p) { return p.ForceCheckCodeText(); }},
        {"ui", "CHECKBARCODE/ForceCheckDays", 30, 30, "45", 45, [](P p) { return p.CheckCodeTextDays(); }},
        {"ui", "OTHER/m_CardName", "", "", "卡一", QString::fromUtf8("卡一"), [](P p) { return p.GetCardName(); }},
        {"ui", "OTHER/m_bWorkMode", 0, 0, "3", 3, [](P p) { return p.GetWorkMode(); }},
        {"ui", "OTHER/m_UseCodeTool", 1, 1, "0", 0, [](P p) { return p.EnableCodeTool(); }},
        {"ui", "OTHER/m_UseWaveFormFeature", 1, 1, "0", 0, [](P p) { return p.EnableWaveForm(); }},
        {"ui", "OTHER/m_EnableFlyMarkTool", 1, 1, "0", 0, [](P p) { return p.EnableFlyMarkTool(); }},
        {"ui", "OTHER/m_EnableCcdTool", 1, 1, "0", 0, [](P p) { return p.EnableCcdTool(); }},
        {"ui", "OTHER/m_EnableSplitLaserSet", 1, 1, "0", 0, [](P p) { return p.EnableSplitLaserSet(); }},
        {"ui", "OTHER/m_bUsedBufLoop", false, false, "1", true, [](P p) { return p.UsedBufLoop(); }},
        {"ui", "OTHER/m_EnableTriggerWhenRedLoop", false, false, "1", true,
         [](P p) { return p.EnableTriggerWhenRedLoop(); }},

        {"cfg", "LASER/ChangeWaveNoDelay_ms", 5, 90, "8", 8, [](P p) { return p.GetChangeLayerDelay(); }},
        {"cfg", "SCAN/bCloseFeedback", false, false, "1", true, [](P p) { return p.bCloseFeedback; }},
        // The group of a fibre laser, the type of a file without one.
        {"cfg", "FIBER/LASER_OFF_ON_INTEVAL", 0, 3000, "250", 250, [](P p) { return p.LASER_OFF_ON_INTEVAL; }},
        {"cfg", "Main/HowLongTimeFirstBuf", 0, 1000000, "500000", 500000,
         [](P p) { return p.HowLongTimeFirstBuf; }},
        {"cfg", "HARDWARE/dbValideBufferSpacePercent", 0.0, 0.999, "0.5", 0.5,
         [](P p) { return p.dbValideBufferSpacePercent; }},
        {"cfg", "HARDWARE/dbValideBufPercentTransThread", 0.0, 0.999, "0.75", 0.75,
         [](P p) { return p.dbValideBufPercentTransThread; }},
        {"cfg", "HARDWARE/dbCanSleepValidSpacePercent", 0.0, 0.8, "0.02", 0.02,
         [](P p) { return p.dbCanSleepValidSpacePercent; }},
        {"cfg", "Main/bRecordInThread", false, false, "1", true, [](P p) { return p.bRecordInThread; }},
        {"cfg", "FLY/FlyXTrans", 1.0, 0.65535, "1.25", 1.25, [](P p) { return Fly(p, true); }},
        {"cfg", "FLY/FlyYTrans", 1.0, 0.65535, "0.8", 0.8, [](P p) { return Fly(p, false); }},
        {"cfg", "FLY/bEncEx", true, true, "0", false, [](P p) { return p.FlyMarkIsUsedExEnc(); }},
        {"cfg", "FLY/bEnEncInner", true, false, "1", true, [](P p) { return p.FlyMarkIsEnInnerEnc(); }},
        {"cfg", "FLY/nEncInnerPeriodUS", 5, 10, "20", 20, [](P p) { return p.FlyMarkGetInnerEncPeriod(); }},
        {"cfg", "FLY/nEncInnerDirectNeg", 0, 0, "1", 1, [](P p) { return p.FlyMarkGetInnerEncDir(); }},
        {"cfg", "FLY/nEncOutnerDirectNeg", 0, 0, "1", 1, [](P p) { return p.FlyMarkGetOuterEncDir(); }},
        {"cfg", "FLY/bEncRange", true, false, "1", true, [](P p) { return p.FlyMarkIsEncRangeEn(); }},
        {"cfg", "FLY/nEncRange", 0, 1000000, "2000", 2000, [](P p) { return p.FlyMarkGetEncRange(); }},
        {"cfg", "FLY/nEncPPM", 100, 5000, "250", 250, [](P p) { return p.FlyMarkGetEncPPM(); }},
        {"cfg", "FLY/nFlyType", 0, 0, "1", 1, [](P p) { return p.FlyMarkGetType(); }},
        {"cfg", "FLY/FlyAngelTrans", 0.0, 1.0, "0.5", 0.5, [](P p) { return p.FlyAngelTrans; }},
        {"cfg", "FLY/dbFlyRotateCentX", 0.0, 10.0, "3.5", 3.5, [](P p) { return p.dbFlyRotateCentX; }},
        {"cfg", "FLY/dbFlyRotateCentY", 0.0, 10.0, "-4.5", -4.5, [](P p) { return p.dbFlyRotateCentY; }},
        {"cfg", "OTHER/bOut3IsSwClosed", false, false, "0.5", true, [](P p) { return p.EnableSoftReady(); }, "1"},
        {"cfg", "OTHER/m_bSysMode", false, false, "1", true, [](P p) { return p.GetSysMode(); }},
        {"cfg", "OTHER/m_MarkDebugMode", false, false, "1", true, [](P p) { return p.GetMarkDebugMode(); }},
        {"cfg", "OTHER/m_ZAxisnum", 3, 3, "2", 2, [](P p) { return p.GetZAxisnum(); }},
    };
    return keys;
}

// Writes an ini file by hand, holding the stored text of every key of one file.
QByteArray FileWithStoredValues(const char* file)
{
    // A QMap keeps the sections sorted by name. Each "Group/key" is split at '/', e.g.
    // "FLY/nEncPPM" with stored "250" adds "nEncPPM=250" under [FLY].
    QMap<QString, QStringList> groups;
    for (const KeyCase& c : Keys()) {
        if (QByteArray(c.file) != file)
            continue;
        const QStringList parts = QString::fromUtf8(c.key).split('/');
        groups[parts[0]].append(parts[1] + '=' + QString::fromUtf8(c.stored));
    }
    QByteArray content;
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it)
        content += ('[' + it.key() + "]\n" + it.value().join('\n') + "\n\n").toUtf8();
    return content;
}

// expected points at one of the QVariant columns (initial, readDefault or storedValue), so one
// loop can check any of them; onlyFile limits it to "ui" or "cfg" rows, and null checks them all.
void ExpectValues(const SystemParam& p, QVariant KeyCase::*expected, const char* onlyFile = nullptr)
{
    for (const KeyCase& c : Keys()) {
        if (onlyFile && QByteArray(c.file) != onlyFile)
            continue;
        SCOPED_TRACE(c.key);
        const QVariant want = c.*expected;
        const QVariant got = c.get(p);
        // String expectations are compared as text, so only the characters count and not the
        // variant type of the getter's result.
        if (want.type() == QVariant::String)
            EXPECT_EQ(got.toString(), want.toString());
        else
            EXPECT_EQ(got, want);
    }
}

class SystemParamTest : public ProgramDirFixture
{
protected:
    // Returns the singleton, which each test reloads through SystemParam::Init.
    SystemParam& Settings() { return *SystemParam::Instance(); }
    // Takes the program folder as an argument, because a save can target a folder other than the
    // fixture's own.
    QMap<QString, QString> OnDisk(const TempProgramDir& where, const char* file) const
    {
        return ParseIniText(where.readFile(file));
    }
};
}

// With no ui file, Init leaves the ui fields at their initial values and does not create that
// file, but it creates the cfg file, whose keys take the read defaults.
TEST_F(SystemParamTest, WithoutUiFileUiKeysKeepInitialValuesAndCfgIsCreated)
{
    SystemParam::Init();
    ExpectValues(Settings(), &KeyCase::initial, "ui");
    ExpectValues(Settings(), &KeyCase::readDefault, "cfg");
    EXPECT_FALSE(QFile::exists(dir.filePath("ini/uisetting.ini")));
    EXPECT_TRUE(QFile::exists(dir.filePath("ini/REDuroRiza.cfg")));
    // Width 120, height 100 and centre (30, 30) give left 30 - 60 = -30 and top 30 - 50 = -20.
    EXPECT_EQ(Settings().GetCanvasRect(), QRectF(-30, -20, 120, 100));
    EXPECT_EQ(Settings().GetLogMask(), 1 << 3);  // errors only
    // Forty camera positions exist even with nothing stored, all at the origin.
    EXPECT_EQ(Settings().GetCCDPos(), QVector<QPointF>(40, QPointF(0, 0)));
}

TEST_F(SystemParamTest, EmptyFilesGiveTheReadDefaults)
{
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", ""));
    ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", ""));
    SystemParam::Init();
    ExpectValues(Settings(), &KeyCase::readDefault);
    // Width and height 100 around centre (0, 0) give left and top of -50.
    EXPECT_EQ(Settings().GetCanvasRect(), QRectF(-50, -50, 100, 100));
    // Every log switch but trigger and running messages: bits 0-5 and 7.
    EXPECT_EQ(Settings().GetLogMask(), 0xBF);
}

TEST_F(SystemParamTest, EveryKeyIsReadFromItsFileAndGroup)
{
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", FileWithStoredValues("ui")));
    ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", FileWithStoredValues("cfg")));
    SystemParam::Init();
    // Every row must read its stored text from its own file and group, through the getter.
    ExpectValues(Settings(), &KeyCase::storedValue);
}

TEST_F(SystemParamTest, SaveWritesEveryKeyToItsFileAndGroupOnDisk)
{
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", FileWithStoredValues("ui")));
    ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", FileWithStoredValues("cfg")));
    SystemParam::Init();

    // Pointing the program folder at a new empty folder after Init makes Save create both files
    // there, so each file holds only what Save itself wrote.
    TempProgramDir target;
    ProgramDir::setPath(target.path());
    ASSERT_TRUE(Settings().Save());

    // Read straight from the files: what the next start would find.
    const auto ui = OnDisk(target, "ini/uisetting.ini");
    const auto cfg = OnDisk(target, "ini/REDuroRiza.cfg");
    for (const KeyCase& c : Keys()) {
        SCOPED_TRACE(c.key);
        const bool inUi = QByteArray(c.file) == "ui";
        const auto& own = inUi ? ui : cfg;
        const auto& other = inUi ? cfg : ui;
        // Each key is written in its own file only, as the saved text when a row has one, e.g.
        // "OTHER/bOut3IsSwClosed" stored as "0.5" comes back as "1".
        EXPECT_EQ(own.value(c.key), QString::fromUtf8(c.saved ? c.saved : c.stored));
        EXPECT_FALSE(other.contains(c.key));
    }
}

// The card library takes the interval from a group of its laser type: the
// settings read it there and save it back there alone, whatever an older save
// left under [LASER]. After the type changes a save keeps to the group it
// read, until the interval is read anew from the new type's group.
TEST_F(SystemParamTest, TheLaserOffOnIntervalLivesInTheGroupOfTheLaserType)
{
    const QStringList groups = CardLibraryOffOnIntervalGroupNames();
    // Writes LASER_TYPE and gives the g-th known group the interval 1000 + g, so the value read
    // shows which group was used.
    const auto file = [&groups](int laserType) {
        QByteArray content = "[LASER]\nLASER_TYPE=" + QByteArray::number(laserType) + "\n";
        for (int g = 0; g < groups.size(); ++g)
            content += "[" + groups[g].toLatin1() + "]\nLASER_OFF_ON_INTEVAL=" + QByteArray::number(1000 + g) + "\n";
        return content;
    };
    // Reads one group's interval straight from the file on disk.
    const auto stored = [this](const QString& group) {
        return ParseIniText(ReadFile("ini/REDuroRiza.cfg")).value(group + "/LASER_OFF_ON_INTEVAL");
    };
    for (const CardLibraryLaserGroup& row : CardLibraryOffOnIntervalGroups()) {
        SCOPED_TRACE(row.laserType);
        const QString own = QString::fromLatin1(row.group);
        ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", file(row.laserType)));
        SystemParam::Init();
        EXPECT_EQ(Settings().LASER_OFF_ON_INTEVAL, 1000 + groups.indexOf(own));

        // Saving 42 must change only the group of the current type, while every other group keeps
        // its 1000 + g.
        Settings().LASER_OFF_ON_INTEVAL = 42;
        ASSERT_TRUE(Settings().Save());
        for (int g = 0; g < groups.size(); ++g)
            EXPECT_EQ(stored(groups[g]), groups[g] == own ? "42" : QString::number(1000 + g)) << groups[g].toStdString();

        // The laser type changes in the file (the laser choice, a card's own type).
        const QString next = own == "YAG" ? "FIBER" : "YAG";
        // The file is rewritten with the other type (0 for YAG and 2 for FIBER in this test)
        // without the settings reading it.
        ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", file(next == "YAG" ? 0 : 2)));
        Settings().LASER_OFF_ON_INTEVAL = 43;
        ASSERT_TRUE(Settings().Save());
        // The save after the type change still goes to the group last read and leaves the new
        // type's group untouched.
        EXPECT_EQ(stored(own), "43");
        EXPECT_EQ(stored(next), QString::number(1000 + groups.indexOf(next)));
        // Only a new read of the interval moves to the new type's group and takes its 1000 +
        // index.
        Settings().ReadLaserOffOnInterval();
        EXPECT_EQ(Settings().LASER_OFF_ON_INTEVAL, 1000 + groups.indexOf(next));
    }
}

TEST_F(SystemParamTest, SettingsSurviveSaveAndRead)
{
    SystemParam::Init();
    Settings().SetCanvas(100, 80, 12.5, -40);
    Settings().SetMaxDA(7.5);
    Settings().FlyMarkSetInnerEncDir(1);
    // A comma and quotes in the card name check that such text survives the round trip unchanged.
    Settings().SetCardName(QString::fromUtf8("激光卡, \"A\""));
    ASSERT_TRUE(Settings().Save());

    SystemParam::Init();
    // SetCanvas(100, 80, 12.5, -40) gives left 12.5 - 50 = -37.5 and top -40 - 40 = -80.
    EXPECT_EQ(Settings().GetCanvasRect(), QRectF(-37.5, -80, 100, 80));
    EXPECT_EQ(Settings().GetMaxDA(), 7.5);
    EXPECT_EQ(Settings().FlyMarkGetInnerEncDir(), 1);
    EXPECT_EQ(Settings().GetCardName(), QString::fromUtf8("激光卡, \"A\""));
}

TEST_F(SystemParamTest, ASaveThatCannotWriteNamesItsFilesAndNotesEachOnce)
{
    SystemParam::Init();
    // A file where the folder should be: nothing can create the folder.
    ASSERT_TRUE(QDir(dir.filePath("ini")).removeRecursively());
    ASSERT_TRUE(WriteFile("ini", "in the way"));
    QStringList unwritten;
    // Save returns false and lists each unwritten file by name, ui before cfg, and the error log
    // holds exactly one line for each.
    EXPECT_FALSE(Settings().Save(&unwritten));
    EXPECT_EQ(unwritten, (QStringList{"uisetting.ini", "REDuroRiza.cfg"}));
    const QString errors = ErrorLog();
    EXPECT_EQ(errors.count("uisetting.ini cannot be written"), 1) << errors.toStdString();
    EXPECT_EQ(errors.count("REDuroRiza.cfg cannot be written"), 1) << errors.toStdString();
}

TEST_F(SystemParamTest, CanvasRectIsCentredOnTheCanvasCentre)
{
    SystemParam::Init();
    Settings().SetCanvas(100, 80, 10, -5);
    // Width 100 and height 80 around (10, -5) give left 10 - 50 = -40 and top -5 - 40 = -45.
    EXPECT_EQ(Settings().GetCanvasRect(), QRectF(-40, -45, 100, 80));
}

TEST_F(SystemParamTest, MaxDAIsLimitedToTenVolts)
{
    SystemParam::Init();
    // Values above the limit are clamped, so 12.5 becomes 10.0, while 7.5 is kept as is.
    Settings().SetMaxDA(12.5);
    EXPECT_EQ(Settings().GetMaxDA(), 10.0);
    Settings().SetMaxDA(7.5);
    EXPECT_EQ(Settings().GetMaxDA(), 7.5);
}

TEST_F(SystemParamTest, ModeSwitchesAreOnOnlyForExactlyOne)
{
    struct Case { const char* stored; bool sysMode; };
    // Only "1" turns the two mode switches on; "2", "-1", "0" and "yes" all read as off.
    const Case cases[] = {{"1", true}, {"2", false}, {"-1", false}, {"0", false}, {"yes", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // A fresh program folder for each case keeps the previous case's file from being read.
        TempProgramDir fresh;
        ProgramDir::setPath(fresh.path());
        ASSERT_TRUE(fresh.writeFile("ini/REDuroRiza.cfg",
                              QByteArray("[OTHER]\nm_bSysMode=") + c.stored + "\nm_MarkDebugMode=" + c.stored
                                  + "\n"));
        SystemParam::Init();
        EXPECT_EQ(Settings().GetSysMode(), c.sysMode);
        EXPECT_EQ(Settings().GetMarkDebugMode(), c.sysMode);
    }
}

TEST_F(SystemParamTest, LogMaskFollowsTheNineSwitches)
{
    SystemParam::Init();
    SystemParam& p = Settings();
    for (auto set : {&SystemParam::SetSaveOpenCard, &SystemParam::SetSaveCloseCard,
                     &SystemParam::SetSaveMarkData, &SystemParam::SetSaveErrorLog,
                     &SystemParam::SetSaveOperator, &SystemParam::SetSaveDebug,
                     &SystemParam::SetSaveChangeParam, &SystemParam::SetSaveRunningLog,
                     &SystemParam::SetSaveTriger})
        (p.*set)(true);
    // The mask follows the switches only after InitSaveLogBit recomputes it. All nine on give
    // 0x3BF, bits 0-5 and 7-9, and none of these switches sets bit 6.
    p.InitSaveLogBit();
    EXPECT_EQ(p.GetLogMask(), 0x3BF);

    struct Case { void (SystemParam::*set)(bool); int bit; };
    const Case cases[] = {
        {&SystemParam::SetSaveOpenCard, 0}, {&SystemParam::SetSaveCloseCard, 1},
        {&SystemParam::SetSaveMarkData, 2}, {&SystemParam::SetSaveErrorLog, 3},
        {&SystemParam::SetSaveOperator, 4}, {&SystemParam::SetSaveDebug, 5},
        {&SystemParam::SetSaveChangeParam, 7}, {&SystemParam::SetSaveRunningLog, 8},
        {&SystemParam::SetSaveTriger, 9},
    };
    // Each case clears one switch, e.g. SetSaveChangeParam(false) gives 0x3BF & ~0x80 = 0x33F, and
    // then sets it back so the next case starts from the full mask.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        (p.*c.set)(false);
        p.InitSaveLogBit();
        EXPECT_EQ(p.GetLogMask(), 0x3BF & ~(1 << c.bit));
        (p.*c.set)(true);
    }
}

// The disk keeper reads the log days in its own thread while the system
// settings dialog sets them, or the settings are read again, on the GUI thread.
TEST_F(SystemParamTest, TheLogDaysAreReadInAnotherThreadWhileTheyChange)
{
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", "[LOG]\nSaveLogDays=7\n"));
    SystemParam::Init();
    SystemParam& p = Settings();
    std::atomic<bool> done{false};
    QSet<int> seen;
    // The thread reads without pause until done; each value it sees must be the 7 from the file or
    // a value the loop has set, never any other.
    std::thread keeper([&] {
        while (!done.load())
            seen.insert(p.GetLogDays());
    });
    for (int days = 10; days < 400; ++days) {
        p.SetLogDays(days);
        // A read every hundredth step reloads the file, which still holds 7 because SetLogDays
        // does not save, so 7 can show up again.
        if (days % 100 == 0)
            p.Read();
    }
    done = true;
    keeper.join();
    for (int days : seen)
        EXPECT_TRUE(days == 7 || (days >= 10 && days < 400)) << days;
    // The last read comes at 300 and is followed by sets up to 399, so 399 is the final value.
    EXPECT_EQ(p.GetLogDays(), 399);
}

TEST_F(SystemParamTest, SavingFewerCameraPositionsKeepsTheOlderStoredOnes)
{
    QByteArray content = "[CCD]\n";
    for (int i = 0; i < 40; ++i)
        content += QByteArray("CCDPosX") + QByteArray::number(i) + "=" + QByteArray::number(i) + "\nCCDPosY"
            + QByteArray::number(i) + "=" + QByteArray::number(-i) + "\n";
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", content));
    SystemParam::Init();
    ASSERT_EQ(Settings().GetCCDPos().size(), 40);
    EXPECT_EQ(Settings().GetCCDPos()[39], QPointF(39, -39));

    // Saving three positions overwrites entries 0-2 only, so after the restart entry 3 still reads
    // (3, -3) from the earlier file and the count stays 40.
    Settings().SetCCDPos({QPointF(1.5, 2.5), QPointF(3, 4), QPointF(-5, 6)});
    ASSERT_TRUE(Settings().Save());
    SystemParam::Init();
    const QVector<QPointF> positions = Settings().GetCCDPos();
    ASSERT_EQ(positions.size(), 40);
    EXPECT_EQ(positions[0], QPointF(1.5, 2.5));
    EXPECT_EQ(positions[2], QPointF(-5, 6));
    EXPECT_EQ(positions[3], QPointF(3, -3));
}

TEST_F(SystemParamTest, CameraPositionsBeyondTheStoredOnesAreZero)
{
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", ""));
    SystemParam::Init();
    // From an empty file, a single saved position writes only the entries of index 0, and position
    // 1 reads back as the origin because it is absent.
    Settings().SetCCDPos({QPointF(1, 2)});
    ASSERT_TRUE(Settings().Save());
    const auto ui = ParseIniText(ReadFile("ini/uisetting.ini"));
    EXPECT_TRUE(ui.contains("CCD/CCDPosX0"));
    EXPECT_FALSE(ui.contains("CCD/CCDPosX1"));
    SystemParam::Init();
    EXPECT_EQ(Settings().GetCCDPos()[0], QPointF(1, 2));
    EXPECT_EQ(Settings().GetCCDPos()[1], QPointF(0, 0));
}

TEST_F(SystemParamTest, DuplicateCheckKeysSurviveARestart)
{
    // An older save left them in the card settings file only.
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", "[Canvas]\nWIDTH=100\n"));
    ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", "[CHECKBARCODE]\nForceCheck=1\nForceCheckDays=12\n"));
    // Keys found only in the cfg file are still read, and after a change and a save the new values
    // must win on restart over that older copy.
    SystemParam::Init();
    EXPECT_TRUE(Settings().ForceCheckCodeText());
    EXPECT_EQ(Settings().CheckCodeTextDays(), 12);

    Settings().SetForceCheckCodeText(false);
    Settings().SetCheckCodeTextDays(60);
    ASSERT_TRUE(Settings().Save());
    SystemParam::Init();
    EXPECT_FALSE(Settings().ForceCheckCodeText());
    EXPECT_EQ(Settings().CheckCodeTextDays(), 60);
}

TEST_F(SystemParamTest, SaveLeavesOtherKeysOfTheCardSettingsFileAlone)
{
    // Main/nBufDataUs and SCAN/nScanType have no table row, so Save must leave them in the cfg
    // file as they are.
    ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg",
                          "[Main]\nnBufDataUs=600000\n[SCAN]\nnScanType=3\nbCloseFeedback=0\n"));
    SystemParam::Init();
    ASSERT_TRUE(Settings().Save());
    const auto cfg = ParseIniText(ReadFile("ini/REDuroRiza.cfg"));
    EXPECT_EQ(cfg.value("Main/nBufDataUs"), "600000");
    EXPECT_EQ(cfg.value("SCAN/nScanType"), "3");
}

TEST_F(SystemParamTest, BrokenSettingsFileIsKeptWhileTheSettingsStillLoadAndSave)
{
    // The unclosed "[LOG" header makes the file unparsable, yet Init reads WIDTH=55 from before it
    // and Save succeeds.
    const QByteArray broken = "[Canvas]\nWIDTH=55\n[LOG\nDebug=1\n";
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", broken));
    SystemParam::Init();
    EXPECT_EQ(Settings().GetCanvasRect().width(), 55);
    ASSERT_TRUE(Settings().Save());

    // Exactly one copy named uisetting.ini.broken-* must exist, holding the original bytes.
    const QStringList copies =
        QDir(dir.filePath("ini")).entryList({"uisetting.ini.broken-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(ReadFile("ini/" + copies.first()), broken);
}

namespace {
class UsbPathTest : public ProgramDirFixture
{
protected:
    // The media root must point into the temporary folder before Init, and TearDown clears the
    // board type override so that later tests see none.
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        system.mediaRoot = dir.filePath("media");
        SystemParam::Init();
    }
    void TearDown() override
    {
        SundrelTesting::ClearCMTypeOverride();
        ProgramDirFixture::TearDown();
    }
    SystemParam& Settings() { return *SystemParam::Instance(); }
    // Each folder made under the media root counts as a drive in the search.
    void MakeDrive(const QString& relative) { QDir().mkpath(system.mediaRoot + "/" + relative); }

    TestSystemActions system;
};
}

TEST_F(UsbPathTest, FirstDriveByNameUnderTheUsersMediaFolder)
{
    struct Case
    {
        int board;
        const char* login;  // empty: no login session
        const char* effectiveUser;
        QStringList drives;
        const char* expected;  // nullptr: none found
    };
    // Board 0 searches root's folder whatever the login, while board 1 searches the login user's
    // folder, or the effective user's when there is no login. Within a folder the first name in
    // sorted order wins, e.g. usb1 before usb2.
    const Case cases[] = {
        {0, "op", "op", {"root/usb2", "root/usb1"}, "root/usb1"},
        {0, "op", "op", {"op/usb1"}, nullptr},
        {1, "op", "op", {"op/usb2", "op/usb1", "root/usb0"}, "op/usb1"},
        // No login session (desktop autostart): the effective user's folder.
        {1, "", "marker", {"marker/KINGSTON"}, "marker/KINGSTON"},
        {1, "", "", {"root/usb1"}, nullptr},
        {1, "op", "op", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "board " << c.board << " login '" << c.login << "' drives "
                                        << c.drives.join(',').toStdString());
        // Clearing the media root for each case removes the previous case's drives.
        QDir(system.mediaRoot).removeRecursively();
        for (const QString& drive : c.drives)
            MakeDrive(drive);
        SundrelTesting::SetCMTypeOverride(c.board);
        system.loginName = c.login;
        system.effectiveUserName = c.effectiveUser;

        // Starting from "unchanged" shows that a failed search leaves the caller's string alone.
        QString path = "unchanged";
        const bool found = Settings().GetUsbPath(path);
        EXPECT_EQ(found, c.expected != nullptr);
        EXPECT_EQ(path, c.expected ? system.mediaRoot + "/" + c.expected : QString("unchanged"));
    }
}

TEST_F(UsbPathTest, PlainFilesInTheMediaFolderAreNotDrives)
{
    SundrelTesting::SetCMTypeOverride(0);
    ASSERT_TRUE(WriteFile("media/root/aaa.txt", "x"));
    // aaa.txt sorts before zdrive, yet only the folder may be returned.
    MakeDrive("root/zdrive");
    QString path;
    ASSERT_TRUE(Settings().GetUsbPath(path));
    EXPECT_EQ(path, system.mediaRoot + "/root/zdrive");
}

TEST(RealSystemActions, EffectiveUserIsKnownWithoutALoginSession)
{
    // Whatever getlogin() says here, the effective user always has a name.
    EXPECT_FALSE(SystemActions::Instance().EffectiveUserName().isEmpty());
}
