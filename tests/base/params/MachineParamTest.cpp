/*
 * Tests the setting classes that read and save machine files in the fixture's program folder: the
 * card's laser settings, the glass settings, the splice offsets and the standard calibration
 * record. Each test writes a file with WriteFile, has a class read or save it, then checks the
 * fields or parses the written file back with ParseIniText. SetUp writes uisetting.ini with the
 * LOG group's ErrorLog switch and calls SystemParam::Init, so the calibration tests can count the
 * lines ErrorLogLines returns. BoxSpliceParam's fields are static and outlive a test, so the
 * splice tests set what they rely on and reset the enable flag at the end.
 */
#include "BoxSpliceParam.h"
#include "GlassParam.h"
#include "IniText.h"
#include "MarkingMParam_TQ.h"
#include "ProgramDirFixture.h"
#include "StandardCalibParam.h"
#include "SystemParam.h"

#include <QDir>

namespace {
class MachineParamTest : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        // The settings must be on disk before SystemParam::Init reads them; the calibration tests
        // expect error lines to appear.
        ASSERT_TRUE(WriteFile("ini/uisetting.ini", "[LOG]\nErrorLog=1\n"));
        SystemParam::Init();
    }

    // Keys in the parsed map are "Group/Key", which is why lookups read like "LASER/LASER_TYPE".
    QMap<QString, QString> Ini(const char* file) const { return ParseIniText(ReadFile(file)); }
};

// One row pairs the two codes written to the card settings file with the card type expected after
// a read.
struct LaserCodeCase
{
    int laserType;
    int ylrType;
    MarkCardType expected;
};
}

TEST_F(MachineParamTest, LaserCodeOfTheCardSettingsMapsToTheLaserType)
{
    // Code 1 splits on the YLR variant (0 gives YLR, 1 gives YLM). Code 3 with variant 1 still
    // gives SPI, so the variant matters only for code 1. Both 5 and -3 fall to MarkCard_Other.
    const LaserCodeCase cases[] = {
        {0, 0, MarkCard_YAG}, {1, 0, MarkCard_YLR}, {1, 1, MarkCard_YLM}, {2, 0, MarkCard_FIBER},
        {3, 1, MarkCard_SPI}, {4, 0, MarkCard_EP},  {5, 0, MarkCard_Other}, {-3, 0, MarkCard_Other},
    };
    int rewrites = 0;
    for (const LaserCodeCase& c : cases) {
        // Folds both codes into one number for the failure trace, e.g. laser 1 with variant 1
        // traces as 11 and laser -3 as -30.
        SCOPED_TRACE(c.laserType * 10 + c.ylrType);
        // Each rewrite changes the size: the settings backend keeps a parsed
        // file while its size and time stay the same.
        const QString text = QStringLiteral("[LASER]\nLASER_TYPE=%1\nYLR_LASER_TYPE=%2\n%3")
                                 .arg(c.laserType).arg(c.ylrType).arg(QString(++rewrites, '\n'));
        // The nth rewrite ends with n extra newlines, so the file grows by one byte per case and
        // the backend cannot reuse the previous parse.
        ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", text.toUtf8()));
        MarkingMParam_TQ::Instance()->InitParaData();
        EXPECT_EQ(MarkingMParam_TQ::Instance()->GetMarkCardType(), c.expected);
    }
}

TEST_F(MachineParamTest, LaserTypeSavesItsCodeAndTheYlrVariant)
{
    // The saved variant stays at the 3 set beforehand except for YLR and YLM, which write 0 and 1.
    // Type 9, which the table does not name, saves code 0.
    const struct {
        MarkCardType type;
        const char* code;
        const char* ylr;
    } cases[] = {
        {MarkCard_YAG, "0", "3"}, {MarkCard_YLR, "1", "0"}, {MarkCard_YLM, "1", "1"}, {MarkCard_FIBER, "2", "3"},
        {MarkCard_SPI, "3", "3"}, {MarkCard_EP, "4", "3"},  {MarkCard_Other, "5", "3"}, {MarkCardType(9), "0", "3"},
    };
    MarkingMParam_TQ* param = MarkingMParam_TQ::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        // Setting the variant before the type lets the 0 and 1 expected for YLR and YLM show the
        // type choice replacing it.
        param->SetYLRLaserType(YLRLaserType(3));
        param->SetMarkCardType(c.type);
        param->SetIPG100WType(FilberLaserType(2));
        param->SetAutoSetCardType(false);
        ASSERT_TRUE(param->SaveParaData());
        const auto ini = Ini("ini/REDuroRiza.cfg");
        EXPECT_EQ(ini.value("LASER/LASER_TYPE"), c.code);
        EXPECT_EQ(ini.value("LASER/YLR_LASER_TYPE"), c.ylr);
        // The IPG and auto-set keys are saved whatever the type, so they are checked in every
        // case.
        EXPECT_EQ(ini.value("LASER/LASER_IPG100W_TYPE"), "2");
        EXPECT_EQ(ini.value("LASER/AutoSetCardType"), "0");
    }
}

TEST_F(MachineParamTest, CardSettingsWithoutLaserKeysGiveTheDefaults)
{
    // The file has no LASER group at all, so every laser value must come from a default.
    ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", "[OTHER]\nm_MarkDebugMode=1\n"));
    MarkingMParam_TQ* param = MarkingMParam_TQ::Instance();
    param->InitParaData();
    EXPECT_EQ(param->GetMarkCardType(), MarkCard_FIBER) << "the card library's laser without the key";
    EXPECT_TRUE(param->IsAutoSetCardType());
    EXPECT_EQ(int(param->GetIPG100WType()), 0);
    EXPECT_EQ(int(param->GetYLRLaserType()), 0);
    // Saving must not drop groups the class does not own; the OTHER key is read back after the
    // save.
    ASSERT_TRUE(param->SaveParaData());
    EXPECT_EQ(Ini("ini/REDuroRiza.cfg").value("OTHER/m_MarkDebugMode"), "1") << "other groups stay";
}

TEST_F(MachineParamTest, GlassParamReadsAndSavesItsFourKeys)
{
    // CheckSafeInRun=2 reads as true and comes back as "1" after the save. SafeTrigerType 1 reads
    // as SafeTriger_Pause, while SafeTriger_Stop saves as "0".
    ASSERT_TRUE(WriteFile("ini/GlassParam.ini",
                          "[GlassParam]\nCheckSafeInRun=2\nSafeTrigerType=1\nShowLaserAlarm=0\nm_QpulseWidthType=1\n"));
    GlassParam* glass = GlassParam::Instance();
    glass->ReadParam();
    EXPECT_TRUE(glass->IsCheckeSafeInRun());
    EXPECT_EQ(glass->GetSafeTrigerType(), SafeTriger_Pause);
    EXPECT_FALSE(glass->IsShowLaserAlarm());
    EXPECT_EQ(glass->QPulseWidthType(), 1);
    // With these settings the power passes through unchanged: 37.5 in gives 37.5 out.
    EXPECT_DOUBLE_EQ(glass->GetPPPPower(37.5), 37.5);

    glass->SetShowLaserAlarm(true);
    glass->SetSafeTrigerType(SafeTriger_Stop);
    ASSERT_TRUE(glass->SaveParam());
    const auto ini = Ini("ini/GlassParam.ini");
    EXPECT_EQ(ini.value("GlassParam/CheckSafeInRun"), "1");
    EXPECT_EQ(ini.value("GlassParam/SafeTrigerType"), "0");
    EXPECT_EQ(ini.value("GlassParam/ShowLaserAlarm"), "1");
    EXPECT_EQ(ini.value("GlassParam/m_QpulseWidthType"), "1");
    // The save writes exactly the four keys, with no extra groups or keys.
    EXPECT_EQ(ini.size(), 4);

    // Unlike BoxSpliceParam, an unreadable file resets the flags to their defaults instead of
    // keeping the values read before.
    ASSERT_TRUE(WriteFile("ini/GlassParam.ini", "not an ini file at all\n[GlassParam\n"));
    glass->ReadParam();
    EXPECT_FALSE(glass->IsCheckeSafeInRun());
    EXPECT_EQ(glass->QPulseWidthType(), 0);
}

TEST_F(MachineParamTest, SpliceSaveWritesTheGivenValuesAndLeavesMemory)
{
    BoxSpliceParam::m_EnableSplice = 0;
    BoxSpliceParam::m_OffsetX = 0;
    // Save writes its arguments to the file, not the static fields; the next line checks that
    // memory still holds 0.
    ASSERT_TRUE(BoxSpliceParam::Save(1, 1.25, -2.5, 90));
    EXPECT_EQ(BoxSpliceParam::m_EnableSplice, 0);
    const auto ini = Ini("ini/BoxSpliceCalib.ini");
    EXPECT_EQ(ini.value("System/m_EnableSplice"), "1");
    // Doubles are written in their shortest form, e.g. 1.25 and -2.5, and 90 without a decimal
    // point.
    EXPECT_EQ(ini.value("System/m_OffsetX"), "1.25");
    EXPECT_EQ(ini.value("System/m_OffsetY"), "-2.5");
    EXPECT_EQ(ini.value("System/m_OffsetA"), "90");

    BoxSpliceParam::Read();
    EXPECT_EQ(BoxSpliceParam::m_EnableSplice, 1);
    EXPECT_DOUBLE_EQ(BoxSpliceParam::m_OffsetX, 1.25);
    EXPECT_DOUBLE_EQ(BoxSpliceParam::m_OffsetY, -2.5);
    EXPECT_DOUBLE_EQ(BoxSpliceParam::m_OffsetA, 90);

    // Keys missing from the file keep what memory holds.
    ASSERT_TRUE(WriteFile("ini/BoxSpliceCalib.ini", "[System]\nm_OffsetY=4\n"));
    // Only m_OffsetY is in the file, so it alone changes: 4 replaces -2.5 while the enable flag
    // and m_OffsetX keep 1 and 1.25.
    BoxSpliceParam::Read();
    EXPECT_EQ(BoxSpliceParam::m_EnableSplice, 1);
    EXPECT_DOUBLE_EQ(BoxSpliceParam::m_OffsetX, 1.25);
    EXPECT_DOUBLE_EQ(BoxSpliceParam::m_OffsetY, 4);
}

TEST_F(MachineParamTest, SpliceShiftsThenTurnsEveryFormAndOnlyWhenEnabledIsOne)
{
    // The shift is applied first and the 90 degree turn second; the expected point below traces
    // this order.
    BoxSpliceParam::m_OffsetX = 1;
    BoxSpliceParam::m_OffsetY = 2;
    BoxSpliceParam::m_OffsetA = 90;
    const QPointF turned(-2, 1 + 1);  // (1, 0) shifted to (2, 2), turned a quarter about the origin

    BoxSpliceParam::m_EnableSplice = 1;
    const QPointF point = BoxSpliceParam::ChangeManualBox(QPointF(1, 0));
    EXPECT_NEAR(point.x(), turned.x(), 1e-9);
    EXPECT_NEAR(point.y(), turned.y(), 1e-9);
    // The array overload converts each element in place and leaves z alone (7.5 stays 7.5).
    DOT3 dots[2] = {{1, 0, 7.5}, {1, 0, -1}};
    BoxSpliceParam::ChangeManualBox(dots, 2);
    EXPECT_NEAR(dots[1].x, turned.x(), 1e-9);
    EXPECT_NEAR(dots[0].y, turned.y(), 1e-9);
    EXPECT_DOUBLE_EQ(dots[0].z, 7.5);
    // The outer vector keeps its size, and an empty inner line stays empty.
    const auto lines = BoxSpliceParam::ChangeManualBox(QVector<QVector<QPointF>>{{QPointF(1, 0)}, {}});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_NEAR(lines[0][0].x(), turned.x(), 1e-9);
    EXPECT_TRUE(lines[1].isEmpty());

    // Only the value 1 enables the splice; 0, 2 and -1 each leave the point, the dot and the
    // vector unchanged.
    for (int off : {0, 2, -1}) {
        SCOPED_TRACE(off);
        BoxSpliceParam::m_EnableSplice = off;
        EXPECT_EQ(BoxSpliceParam::ChangeManualBox(QPointF(1, 0)), QPointF(1, 0));
        DOT3 dot{1, 0, 3};
        BoxSpliceParam::ChangeManualBox(dot);
        EXPECT_EQ(dot.x, 1);
        EXPECT_EQ(BoxSpliceParam::ChangeManualBox(QVector<QPointF>{QPointF(3, 4)}), QVector<QPointF>{QPointF(3, 4)});
    }
    // Reset so later tests see the splice disabled.
    BoxSpliceParam::m_EnableSplice = 0;
}

TEST_F(MachineParamTest, StandardCalibrationFileHoldsTwentyLinesInFileOrder)
{
    StandardCalibParam calib;
    ASSERT_TRUE(calib.Save());
    // The default record is twenty newline-ended numbers. The test maps the positions: 1 MaxArea,
    // 5 Angle, 8 bInvMirror2, 9 Scale1, 13 Scale2, 16 Trape2, and 17 to 20 the light scales and
    // offsets.
    EXPECT_EQ(ReadFile("ini/StandardBoxCalib.ini"), "100\n80\n0\n0\n0\n1\n0\n0\n1\n0\n0\n0\n1\n0\n0\n0\n1\n0\n1\n0\n");

    calib.MaxArea = 5368627.2;
    calib.Angle = -0.0000001;
    calib.bInvMirror2 = true;
    calib.Scale1 = 1.000123;
    calib.Scale2 = 2;
    calib.Trape2 = 1.0000123;
    calib.LightScaleX = 3;
    calib.LightOffsetX = 0.5;
    calib.LightScaleY = 4;
    calib.LightOffsetY = -0.5;
    ASSERT_TRUE(calib.Save());
    // Numbers are written with six significant digits, so 5368627.2 becomes 5.36863e+06 and
    // 1.000123 becomes 1.00012. The reads below get the rounded values back, not what was set.
    EXPECT_EQ(ReadFile("ini/StandardBoxCalib.ini"),
              "5.36863e+06\n80\n0\n0\n-1e-07\n1\n0\n1\n1.00012\n0\n0\n0\n2\n0\n0\n1.00001\n3\n0.5\n4\n-0.5\n");

    StandardCalibParam back;
    back.Read();
    EXPECT_DOUBLE_EQ(back.Scale1, 1.00012);
    EXPECT_DOUBLE_EQ(back.Scale2, 2);
    EXPECT_DOUBLE_EQ(back.Trape2, 1.00001);
    EXPECT_DOUBLE_EQ(back.LightScaleX, 3);
    EXPECT_DOUBLE_EQ(back.LightOffsetY, -0.5);
    EXPECT_TRUE(back.bInvMirror2);
    // A full, well-formed file adds nothing to the error log.
    EXPECT_TRUE(ErrorLogLines().isEmpty());
}

TEST_F(MachineParamTest, ShortOrDamagedCalibrationFileReadsZerosAndIsNoted)
{
    ASSERT_TRUE(WriteFile("ini/StandardBoxCalib.ini", " 120 \nwide\n1.5\n-2\n30\n"));
    StandardCalibParam calib;
    calib.Read();
    EXPECT_DOUBLE_EQ(calib.MaxArea, 120);
    EXPECT_DOUBLE_EQ(calib.BoxSize, 0);
    EXPECT_DOUBLE_EQ(calib.OffsetX, 1.5);
    EXPECT_DOUBLE_EQ(calib.Angle, 30);
    EXPECT_FALSE(calib.bMirror1X);
    EXPECT_FALSE(calib.bInvMirror1);
    EXPECT_DOUBLE_EQ(calib.Scale1, 0);
    EXPECT_DOUBLE_EQ(calib.LightScaleY, 0);
    const QStringList errors = ErrorLogLines();
    ASSERT_EQ(errors.size(), 1);
    // For this five-line file, the one logged line names the file and "15 of 20".
    EXPECT_TRUE(errors[0].contains("StandardBoxCalib.ini is short: 15 of 20")) << errors[0].toStdString();

    // Text after line 20 means nothing.
    ASSERT_TRUE(WriteFile("ini/StandardBoxCalib.ini",
                          "1\n2\n3\n4\n5\n0\n1\n1\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n21\nleft over\n"));
    calib.Read();
    EXPECT_DOUBLE_EQ(calib.Scale2, 13);
    EXPECT_DOUBLE_EQ(calib.LightScaleX, 17);
    EXPECT_DOUBLE_EQ(calib.LightOffsetY, 20);
    EXPECT_EQ(ErrorLogLines().size(), 1);
}

TEST_F(MachineParamTest, MissingCalibrationFileKeepsTheRecordAndAFailedSaveIsReported)
{
    StandardCalibParam calib;
    calib.Scale1 = 1.5;
    // With no file present, Read leaves every field as it was: the changed Scale1 and the default
    // MaxArea of 100.
    calib.Read();
    EXPECT_DOUBLE_EQ(calib.Scale1, 1.5);
    EXPECT_DOUBLE_EQ(calib.MaxArea, 100);

    // The folder does not exist, so the save fails and reports false; the record in memory is
    // kept.
    calib.FileName = QStringLiteral("no/such/folder.ini");
    EXPECT_FALSE(calib.Save());
    EXPECT_DOUBLE_EQ(calib.Scale1, 1.5);
}
