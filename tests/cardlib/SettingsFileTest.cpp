// The settings file as the card library reads and writes it, the path
// rules, and the values derived from the card version.

#include "CardTestSupport.h"
#include "FullDisk.h"
#include "engine/CPowerFun.h"
#include "engine/CardSpace.h"
#include "motion/CFlyEncode.h"
#include "services/CardConnection.h"
#include "engine/ClaserFun.h"
#include "services/CIniCfg.h"
#include "services/FlashMap.h"
#include "services/LibPaths.h"
#include "services/MessageTable.h"
#include "services/SystemPara.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <map>

using SettingsFile_ = CardFixture;

// Numbers are read as they stand: "5368627.9" gives the int 5368627, "-3.7" gives -3, and "",
// "abc" give 0 rather than the default 99. Only a missing key, or reading switched off by the
// fourth argument, gives the default.
TEST_F(SettingsFile_, NumbersAreReadAsTheyStandWithDefaultsForMissingKeys)
{
    struct Row {
        const char* text;
        int asInt;
        double asDouble;
    };
    const Row rows[] = {{"12", 12, 12.0},          {"5368627.9", 5368627, 5368627.9},
                        {"-3.7", -3, -3.7},        {"", 0, 0.0},
                        {"abc", 0, 0.0},           {" 42 ", 42, 42.0}};
    // One reader serves every row, so each read sees the value just written by SetKey without
    // reopening the file.
    const CIniCfg cfg = SettingsFile();
    for (const Row& row : rows) {
        Env().SetKey("T", "k", row.text);
        EXPECT_EQ(cfg.GetProfileInt("T", "k", 99), row.asInt) << row.text;
        EXPECT_DOUBLE_EQ(cfg.GetProfileDouble("T", "k", 99.0), row.asDouble) << row.text;
    }
    EXPECT_EQ(cfg.GetProfileInt("T", "missing", 99), 99);
    EXPECT_EQ(cfg.GetProfileString("T", "missing", "def"), "def");
    EXPECT_EQ(cfg.GetProfileInt("T", "k", 77, false), 77) << "reading off gives the default";
}

TEST_F(SettingsFile_, WritesKeepOtherKeysAndCreateAMissingFile)
{
    Env().SetKey("Other", "Name", QString::fromUtf8("中文值"));
    const CIniCfg cfg = SettingsFile();
    cfg.SetProfileInt("Main", "bCmdWithNum", 1);
    cfg.SetProfileDouble("HARDWARE", "MarkEnd_X", 1.23456);
    EXPECT_EQ(Env().Key("Other", "Name").toString(), QString::fromUtf8("中文值"));
    // Doubles are written with three decimals: 1.23456 is stored as "1.235", while other keys,
    // including UTF-8 values, stay as they were.
    EXPECT_EQ(Env().Key("HARDWARE", "MarkEnd_X").toString(), "1.235");
    EXPECT_EQ(Env().Key("HARDWARE", "PID").toInt(), 32768);

    // With the file gone, the next write creates it again.
    QFile::remove(Env().Path("ini/REDuroRiza.cfg"));
    cfg.SetProfileInt("HARDWARE", "PID_pre", 5);
    EXPECT_TRUE(QFile::exists(Env().Path("ini/REDuroRiza.cfg")));
    EXPECT_EQ(cfg.GetProfileInt("HARDWARE", "PID_pre", 0), 5);
}

TEST_F(SettingsFile_, AKeyTheDiskRefusesIsLoggedAndLeavesNothingForOtherReaders)
{
    // The card is opened first because the error log is kept by the open card.
    ASSERT_EQ(Open(), 0) << "the open card keeps the error log";
    Env().SetKey("HARDWARE", "PID_pre", 32768);
    const QByteArray before = Env().Dir().readFile("ini/REDuroRiza.cfg");
    // Hidden files are listed too, so a leftover temporary file would show up in the comparison.
    const QStringList files = QDir(Env().Path("ini")).entryList(QDir::Files | QDir::Hidden);
    const CIniCfg cfg = SettingsFile();
    bool onlyFolder = false;
    {
        const FullDisk disk(Env().Path("ini"));
        onlyFolder = disk.OnlyFolder();
        // On the refusing disk both writes return false, and a read still returns the old 32768.
        EXPECT_FALSE(cfg.SetProfileInt("HARDWARE", "PID_pre", 77));
        EXPECT_FALSE(cfg.SetProfileDouble("HARDWARE", "MarkEnd_X", 1.5));
        EXPECT_EQ(cfg.GetProfileInt("HARDWARE", "PID_pre", 0), 32768);
    }
    EXPECT_EQ(Env().Dir().readFile("ini/REDuroRiza.cfg"), before);
    EXPECT_EQ(QDir(Env().Path("ini")).entryList(QDir::Files | QDir::Hidden), files) << "no temporary file is left";
    // The error-log entry is checked only when FullDisk reports that it could block just the
    // folder.
    if (onlyFolder) {
        EXPECT_TRUE(Env().ErrorLog().contains("HARDWARE/PID_pre=77")) << Env().ErrorLog().toStdString();
    }

    // The next write, of another key, carries nothing of the refused ones.
    EXPECT_TRUE(cfg.SetProfileInt("Main", "bCmdWithNum", 1));
    // PID_pre keeps its old value and MarkEnd_X stays absent, so nothing refused is stored by the
    // later write.
    EXPECT_EQ(Env().Key("HARDWARE", "PID_pre").toInt(), 32768);
    EXPECT_FALSE(Env().Key("HARDWARE", "MarkEnd_X").isValid());
    EXPECT_EQ(Env().Key("Main", "bCmdWithNum").toInt(), 1);
}

TEST(LibPathRules, MultiCardFolderMovesSettingsLogsAndAxisFile)
{
    QTemporaryDir root;
    // The expected base keeps the "app\\" segment exactly as written. Settings go under
    // ini/ZCard2, logs under 板卡2, and the axis file under MoveCardPara as Card3AxisPara.ini.
    const QString inner = root.filePath(QStringLiteral("app\\ZCardDLL2/x"));
    ASSERT_TRUE(QDir().mkpath(inner));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(inner));
    const std::string base = root.path().toStdString() + "/app\\";
    bool axis = false;
    EXPECT_EQ(GetIniFileFullName("REDuroRiza.cfg"), base + "ini/ZCard2/REDuroRiza.cfg");
    EXPECT_EQ(GetLogPath(), base + "日志文件/板卡2/");
    EXPECT_EQ(GetExtIniFileFullName("DeviceVOR.ini", axis), base + "ini/MoveCardPara/Card3AxisPara.ini");
    EXPECT_TRUE(axis);
    // The working folder is restored before the temporary root is removed; after that, the plain
    // rules give ini/ and 板卡/ under the current folder.
    QDir::setCurrent(previous);

    const std::string plain = QDir::currentPath().toStdString() + "/";
    EXPECT_EQ(GetIniFileFullName("a.cfg"), plain + "ini/a.cfg");
    EXPECT_EQ(GetLogFileFullName("x.log"), plain + "日志文件/板卡/x.log");
}

// bYLS is taken only for type 1. The interval comes from FIBER for types 2 and 6, from YLR for
// type 1, and is 3000 otherwise. Every call writes LASER_TYPE_pre back.
TEST_F(SettingsFile_, LaserFamilyChoosesGroupsCountsAndWaveformOutputs)
{
    struct Row {
        int type;
        int yls;
        int lasers;
        int waveMode, waveMask, waveFirstBit;
        int interval;      // LASER_OFF_ON_INTEVAL as read from the family's group
        int markEndReset;  // from [FIBER] for type 2, [Main] otherwise
    };
    Env().SetKey("FIBER", "LASER_OFF_ON_INTEVAL", 111);
    Env().SetKey("YLR", "LASER_OFF_ON_INTEVAL", 222);
    Env().SetKey("FIBER", "MarkEndResetDaToZero", 1);
    Env().SetKey("LASER", "bYLS", 4);
    const Row rows[] = {
        {2, 0, 1, 2, 0xFFFF, -99, 111, 1},
        {6, 0, 2, -1, -99, -99, 111, 0},
        {1, 4, 1, 1, 15, 24, 222, 0}, // YLS 4 puts the waveform on outputs from bit 24
        {3, 0, 1, 1, 63, 23, 3000, 0},
        {12, 0, 1, -1, -99, -99, 3000, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        Env().SetKey("LASER", "LASER_TYPE", row.type);
        // The -99 values are set for each row, so a field the call leaves unwritten reads -99
        // instead of the previous row's value.
        g_Sys.nWaveNoMask = -99;
        g_Sys.nWaveNoFirstBit = -99;
        g_Sys.InitParaLaser(true);
        EXPECT_EQ(g_Sys.bYLS, row.yls);
        EXPECT_EQ(g_Sys.nLaserCount, row.lasers);
        EXPECT_EQ(g_Sys.nWaveNoMode, row.waveMode);
        EXPECT_EQ(g_Sys.nWaveNoMask, row.waveMask);
        EXPECT_EQ(g_Sys.nWaveNoFirstBit, row.waveFirstBit);
        EXPECT_EQ(g_Sys.LASER_OFF_ON_INTEVAL, row.interval);
        EXPECT_EQ(g_Sys.MarkEndResetDaToZero, row.markEndReset);
        EXPECT_EQ(Env().Key("LASER", "LASER_TYPE_pre").toInt(), row.type);
    }
}

TEST_F(SettingsFile_, ScanAndBufferValuesAreNormalised)
{
    Env().SetKey("SCAN", "dbPolygonBreakAng", 90);
    Env().SetKey("SCAN", "nScanType", 1);
    Env().SetKey("SCAN", "nScanFeedbackDisLimit", 50);
    Env().SetKey("LASER", "nLaserDelayZoom", -2);
    Env().SetKey("Main", "HowLongTimeFirstBuf", 500000);
    Env().SetKey("Main", "nBufDataUs", 600000);
    g_Sys.InitParaScan(true);
    g_Sys.InitParaLaser(true);
    g_Sys.InitParaOther(true);
    // The angle is converted from degrees: 90 × 0.0174532922… radians.
    EXPECT_DOUBLE_EQ(g_Sys.dbPolygonBreakAng, 90 * 0.017453292222222222);
    EXPECT_EQ(g_Sys.nScanFeedbackDisLimit, 0);
    EXPECT_EQ(g_Sys.nLaserDelayZoom, 1);
    // A first-buffer time below nBufDataUs, 500000 against 600000, is raised to match nBufDataUs,
    // and no message is given.
    EXPECT_EQ(g_Sys.HowLongTimeFirstBuf, 600000);
    EXPECT_EQ(g_Sys.nBufDataUs, 600000);
    EXPECT_TRUE(Messages::All().empty());

    // Above 30000000 a message is raised, but the value is kept as read.
    Env().SetKey("Main", "nBufDataUs", 40000000);
    g_Sys.InitParaOther(true);
    EXPECT_TRUE(Messages::Contains("参数nHowLongTimeFirstBuf,nBufDataUs设置不能大于30000000"));
    EXPECT_EQ(g_Sys.nBufDataUs, 40000000) << "the value stays as read";
}

TEST_F(SettingsFile_, SerialGroupFollowsWhatThePortServes)
{
    Env().SetKey("Uart", "BAUD", 1);
    Env().SetKey("UartCW", "BAUD", 3);
    Env().SetKey("UartRed", "BAUD", 2);
    // Values 1 and 3 read UartCW's BAUD, 2 reads UartRed's, and 0 and 7 read the Uart group.
    const std::pair<int, int> rows[] = {{0, 1}, {1, 3}, {2, 2}, {3, 3}, {7, 1}};
    for (const auto& row : rows) {
        Env().SetKey("Uart", "nSerialFor3YLPN2Red1CW0none", row.first);
        g_Sys.ReadSerialKeys(true);
        EXPECT_EQ(g_Sys.UART_BAUD, row.second) << row.first;
    }
}

TEST_F(SettingsFile_, NamedWaitsFollowTheLaserIdleSettings)
{
    g_Sys.InitParaMain(true);
    g_Sys.InitParaLaser(true);
    // Called after the main and laser settings are read, because the masks follow them.
    g_Sys.SetWaitMasks();
    SWaitCondition wait{};
    ASSERT_TRUE(FindWaitByName("等待激光器空闲", wait));
    EXPECT_EQ(wait.kind, 1u);
    EXPECT_EQ(wait.mask, 1u << 23);
    EXPECT_EQ(wait.value, 1u << 23);
    ASSERT_TRUE(FindWaitByName("等待平台到位", wait));
    EXPECT_EQ(wait.mask, 17u);

    Env().SetKey("LASER", "bVknCusApplyAckIO", 0);
    Env().SetKey("Main", "nHardWareVertionK", 1);
    Env().SetKey("LASER", "VKN_TYPE", 5); // energy master with two slaves
    g_Sys.InitParaMain(true);
    g_Sys.InitParaLaser(true);
    g_Sys.SetWaitMasks();
    ASSERT_TRUE(FindWaitByName("等待激光器响应", wait));
    EXPECT_EQ(wait.mask, 0x6000000u);
    EXPECT_EQ(wait.value, 0u);
    ASSERT_TRUE(FindWaitByName("等待能分从卡就绪释放", wait));
    EXPECT_EQ(wait.mask, 3u << 12);
    EXPECT_EQ(wait.value, 3u << 12);
    // The reverse lookup with value 0 finds the entry whose name lacks 释放; it shares kind and mask
    // with the release entry.
    EXPECT_EQ(FindWaitName(1, 3u << 12, 0), "等待能分从卡就绪");
}

TEST_F(SettingsFile_, VersionByteDecidesTheDerivedFlags)
{
    struct Row {
        uint32_t word;
        int version, nor, numbered, newBox, checkType;
    };
    // 0x37 sets none of the flags, 0x3F sets only the NOR flag, and 0x50 and 0x60 set all three,
    // with check types 1 and 2. The flash addresses switch with the NOR flag.
    const Row rows[] = {{0x210, 0x50, 1, 1, 1, 1}, {0x300, 0x60, 1, 1, 1, 2}, {0x11F, 0x3F, 1, 0, 0, 0},
                        {0x117, 0x37, 0, 0, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        // Each row starts from bConfiguration 0, and the second call for the same version must
        // also succeed.
        Env().SetKey("Main", "bConfiguration", 0);
        EXPECT_EQ(CardVersionByte(row.word), row.version);
        ASSERT_TRUE(g_Sys.ConformConfigByVer(row.version));
        EXPECT_EQ(g_Sys.bJustM25p64, row.nor);
        EXPECT_EQ(g_Sys.bCmdWithNum, row.numbered);
        EXPECT_EQ(g_Sys.bNewBoxCali, row.newBox);
        EXPECT_EQ(g_Sys.nBufDataCheckType, row.checkType);
        EXPECT_EQ(PAEG_MCS2, row.nor ? 0x800000u : 121856u);
        EXPECT_EQ(PAEG_INIT_CMD, row.nor ? 0x120000u : 115200u);
        // A second open of the same card agrees with what was written.
        EXPECT_TRUE(g_Sys.ConformConfigByVer(row.version));
    }
}

TEST_F(SettingsFile_, ZPositionsMapOntoSixteenBits)
{
    g_Sys.dbZBox = 100.0;
    // With dbZBox 100, the range -50 to 50 maps onto 0 to 65535 with 0 at 32767, and values beyond
    // either end are clamped.
    const std::pair<double, unsigned> rows[] = {{-50, 0}, {-80, 0}, {0, 32767}, {50, 65535}, {90, 65535}};
    for (const auto& row : rows)
        EXPECT_EQ(g_Sys.ScanMmToBit(row.first), row.second) << row.first;
}

TEST_F(SettingsFile_, LaserFeaturesFollowTheFamily)
{
    struct Row {
        int type, yls;
        int idle, moTask, moSwitch, moOut, paSwitched, red;
        double readyMs;
    };
    const Row rows[] = {
        {2, 0, 1, 1, 0, 21, 1, 19, 10.0},
        {4, 0, 0, 0, 0, 0, 1, 19, 10.0},
        {5, 0, 0, 0, 1, 25, 0, 28, 6.0},
        {1, 1, 0, 0, 1, 25, 0, 28, 6.0},
        {1, 3, 0, 1, 0, 23, 0, kNoOutput, 200.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type * 10 + row.yls);
        g_Sys.LASER_TYPE = row.type;
        ClaserFun laser;
        // Preset to 0, so a family that leaves the output alone reads 0.
        laser.nMoOutput = 0;
        laser.SetLaserFeature(true, 0, row.yls, 0);
        EXPECT_EQ(laser.bIdlePwm, row.idle);
        EXPECT_EQ(laser.bMoPerTask, row.moTask);
        EXPECT_EQ(laser.bMoPerSwitch, row.moSwitch);
        EXPECT_EQ(laser.nMoOutput, row.moOut);
        EXPECT_EQ(laser.bPaSwitched, row.paSwitched);
        EXPECT_EQ(laser.nRedOutput, row.red);
        EXPECT_DOUBLE_EQ(laser.dbReadyTimeMs, row.readyMs);
    }
    // The second laser, index 1, of type 6 gets its own outputs and DA channel 2.
    g_Sys.LASER_TYPE = 6;
    ClaserFun second;
    second.SetLaserFeature(true, 1, 0, 0);
    EXPECT_EQ(second.nMoOutput, 28);
    EXPECT_EQ(second.nRedOutput, 26);
    EXPECT_EQ(second.pPower->nDaChannel, 2u);
}

TEST_F(SettingsFile_, CardSpaceThresholdsAreClampedAndDerived)
{
    struct Row {
        double transfer, valid, sleep;
        int wob;
        int ring;
        double pages;
        uint32_t full, sleepLevel;
    };
    // The expected values fit a level of 98 % of the pages for the full level and a sleep fraction
    // of the pages for the sleep level: 32735 × 0.98 truncates to 32080 and 32735 × 0.8 to 26188.
    // A valid share of 0.001 is raised so that it gives 327, and a sleep share of 2.0 is capped at
    // the pages.
    const Row rows[] = {
        {0.999, 0.999, 0.8, 0, 2045, 32735, 32080, 26188},
        {5.0, 0.001, 2.0, 0, 2045, 327, 320, 327},
        {0.005, 0.5, 0.5, 1, 20, 26214, 25689, 13107},
        {0.5, 0.999, 0.8, 0, 1024, 32735, 32080, 26188},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.transfer);
        Env().SetKey("HARDWARE", "dbValideBufPercentTransThread", row.transfer);
        Env().SetKey("HARDWARE", "dbValideBufferSpacePercent", row.valid);
        Env().SetKey("HARDWARE", "dbCanSleepValidSpacePercent", row.sleep);
        g_Sys.wob = row.wob;
        EXPECT_EQ(g_cardSpace.Config(true), row.pages);
        EXPECT_EQ(g_cardSpace.nRingSize, row.ring);
        EXPECT_EQ(g_cardSpace.nFullLevel, row.full);
        EXPECT_EQ(g_cardSpace.nSleepLevel, row.sleepLevel);
    }
    g_Sys.wob = 0;
    // Without reading the file, the defaults give 32735 pages and 15 ms of empty sleep.
    EXPECT_EQ(g_cardSpace.Config(false), 32735.0) << "defaults without reading";
    EXPECT_EQ(g_cardSpace.nEmptySleepMs, 15u);
}

TEST_F(SettingsFile_, FlySettingsAndTheEncoderModel)
{
    g_Sys.InitParaFly(true);
    EXPECT_DOUBLE_EQ(g_Sys.FlyXTrans, 0.65535);
    EXPECT_EQ(g_Sys.nEncRange, 1000000);
    EXPECT_EQ(g_Sys.bEncIsAdd, 1);
    Env().SetKey("FLY", "bFlyMarkRangeEn", 1);
    g_Sys.InitParaFly(true);
    // With equal shifts on both axes, Y is chosen.
    EXPECT_EQ(g_Sys.nFlyRangeAxis, 1) << "a tie goes to Y";
    EXPECT_EQ(g_Sys.nFlyRangeDir, 0);
    Env().SetKey("FLY", "FlyXTrans", -2.0);
    g_Sys.InitParaFly(true);
    EXPECT_EQ(g_Sys.nFlyRangeAxis, 0);
    EXPECT_EQ(g_Sys.nFlyRangeDir, 1) << "a negative dominant shift keeps the direction";

    Env().SetKey("FLY", "nEncRange", 1003);
    Env().SetKey("FLY", "nEncPPM", 40);
    Env().SetKey("FLY", "dbMeasMarkDisMM", 2.5);
    g_Sys.InitParaFly(true);
    g_FlyEncode.Configure();
    EXPECT_EQ(g_FlyEncode.nRange, 1003);
    // The halves are integer divisions: 1003 gives 501 and then 250. The measuring distance 2.5 mm
    // × 40 pulses per mm gives 100 pulses.
    EXPECT_EQ(g_FlyEncode.nRangeHalf, 501);
    EXPECT_EQ(g_FlyEncode.nRangeHalf2, 250);
    EXPECT_EQ(g_FlyEncode.nEmptyStep, 200);
    EXPECT_DOUBLE_EQ(g_FlyEncode.dbMeasMarkDisPulse, 100.0);
    EXPECT_DOUBLE_EQ(g_FlyEncode.dbEncMaxSpeedPulse, 8000.0);
}

TEST_F(SettingsFile_, StoredCommandListCarriesTheSettingsWords)
{
    Env().SetKey("OTHER", "scanAdSampleFre10us", 0x3F);
    Env().SetKey("OTHER", "nOutRev", 0x1AB);
    Env().SetKey("CCDCOMM", "EParity", 0);
    Env().SetKey("CCDCOMM", "BAUD", 70);
    Env().SetKey("CCDCOMM", "MODE", 9);
    Env().SetKey("SCAN", "bScanSpiClose", 1);
    Env().SetKey("SCAN", "nArriveNear", 0x12345);
    g_Sys.InitParaMain(true);
    g_Sys.InitParaScan(true);
    g_Sys.InitParaLaser(true);
    g_Sys.ReadSerialKeys(true);
    g_Sys.InitParaOther(true);
    g_Sys.InitParaFly(true);
    // Every group is read before SetPara2Card, because the list is built from the values already
    // in g_Sys.
    g_Sys.ReadParaDependsOnOther(true);
    std::vector<tagOffCMD> list;
    SetPara2Card(list);
    std::map<int, std::vector<tagOffCMD>> byCode;
    for (const tagOffCMD& c : list) {
        // Every entry carries the same two fixed marks; the entries are grouped by code, and code
        // 10 appears twice.
        EXPECT_EQ(c.mark1, 0xA5A5A5A5u);
        EXPECT_EQ(c.mark2, 0xA5A5);
        byCode[c.code].push_back(c);
    }
    EXPECT_EQ(byCode[36][0].p2, (0xABu << 16) | 0x2F00u | 4u) << "mask 0x2F00, filter 4";
    EXPECT_EQ(byCode[49][0].p1, 1000u * 48000u);
    EXPECT_EQ(byCode[49][0].p2, (1u << 28) | 6u | 0x80000000u);
    // Only the low 16 bits of 0x12345 survive, with 0x10000 added.
    EXPECT_EQ(byCode[5][0].p2, 0x2345u + 0x10000u);
    // Multiplication binds tighter than the shift, so this is 1000 << 16, which is 65536000.
    EXPECT_EQ(byCode[1][0].p1, 10u * 100u << 16);
    // 0.65535 × 2^24 is 10994948.5, which truncates to 10994948.
    EXPECT_EQ(byCode[97][0].p1, 10994948u) << "0.65535 in 8.24 fixed point";
    EXPECT_EQ(byCode[98][0].p2, 30u << 4);
    EXPECT_EQ(byCode[99][0].p2, 0x1000000u);
    ASSERT_EQ(byCode[10].size(), 2u);
    EXPECT_EQ(byCode[10][0].p1, 1u);
    EXPECT_EQ(byCode[10][1].p1, 2u);
    EXPECT_EQ(byCode[9][0].p1, 0xFFFFFFFFu) << "limits beyond the box are clamped";
    EXPECT_EQ(byCode[9][0].p2, 0u);
}
