// What the laser dialogs and windows send to the card, on the real card
// adapter and card library with the simulated card.

#include "../../cardadapter/CardOnSimFixture.h"

#include "CardMirrorStatus.h"
#include "HighSpeedSplitLaser.h"
#include "IniText.h"
#include "LaserAlarmPara.h"
#include "LaserFixture.h"
#include "MarkCardInstance.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The output the error commands are filtered by: detection records one control for it when raising
// and one when clearing.
const uint32_t kErrorOutput = 0x200000;

// Runs on the card adapter with the simulated card and without a stored beam-split group, so that
// dialog starts from its defaults. The opened card is installed as the current card, and tear-down
// uninstalls it before the base fixture's tear-down.
class LaserOnSim : public CardOnSimFixture
{
protected:
    void SetUp() override
    {
        CardOnSimFixture::SetUp();
        ForgetLaserSettings();
        QFile::remove(Env().Path("ini/GlassSystemPara.ini"));
        ASSERT_TRUE(card->OpenCard());
        MarkCardInstance::SetMarkCardInstance(card.get());
    }

    void TearDown() override
    {
        MarkCardInstance::SetMarkCardInstance(nullptr);
        ForgetLaserSettings();
        CardOnSimFixture::TearDown();
    }

    // A plain findChild by object name, without the parent/name paths of LaserDialogRules.
    template <class W>
    static W* Child(QWidget* parent, const char* name)
    {
        W* widget = parent->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // The beam-split commands sent so far, as the card numbers them.
    std::vector<SimCardCommand> Vkn(unsigned number) { return Sim().commandsNumbered(number); }

    TestSystemActions system;
};

// Type 5 with inputs 22 and 23 low raises the alarm and one control with a non-zero p1. Input 23
// high clears it with a second control whose p1 is 0. waitUntil lets the card's input cache catch
// up before each call.
TEST_F(LaserOnSim, DetectionSetsAndClearsTheErrorOutput)
{
    LaserAlarmPara* para = LaserAlarmPara::Instance();
    para->m_LaserType = 5;
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_FIBER);
    Sim().SetInputs(0);
    ASSERT_TRUE(SimCardControl::waitUntil([&] { return card->GetInput() == 0; }, 2000));
    // Drops earlier records, so the first control counted is the one DetectAlarm sends.
    Sim().ClearRecords();
    bool alarm = false;
    para->DetectAlarm(alarm);
    ASSERT_TRUE(alarm);
    std::vector<SimCardCommand> controls = Sim().controls(kErrorOutput);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_NE(controls[0].p1, 0u) << "raised";

    Sim().SetInputs(1u << 23);
    ASSERT_TRUE(SimCardControl::waitUntil([&] { return card->GetInput() == (1u << 23); }, 2000));
    para->DetectAlarm(alarm);
    EXPECT_FALSE(alarm);
    controls = Sim().controls(kErrorOutput);
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[1].p1, 0u) << "cleared";
}

TEST_F(LaserOnSim, BeamSplitOpeningReadsThePathsAndSavesTheDefaults)
{
    // Path positions 0x1234, galvo 77, version 0x2a, card 0.
    Sim().SetVkn(1, 0x1234, (0x2Au << 20) | 77u, 0);
    Sim().ClearRecords();
    HighSpeedSplitLaser dialog;
    EXPECT_FALSE(dialog.IsRefused());
    // The stored position fills the spin box, and the version above bit 19 of the word holding
    // galvo 77 is shown in hex.
    EXPECT_EQ(Child<QSpinBox>(&dialog, "spinBoxPos3")->value(), 0x1234);
    EXPECT_EQ(Child<QLabel>(&dialog, "labelCardVersion")->text(), QString::fromUtf8("卡版本号:2a"));
    EXPECT_FALSE(Child<QLabel>(&dialog, "labelConnectStatus")->property("red").toBool());

    // No stored group: the VKN system forces closed loop, which differs, so it saves at once.
    const std::vector<SimCardCommand> set = Vkn(0x148);
    ASSERT_EQ(set.size(), 1u);
    // p1 carries the stored delay of 10, and the low 16 bits of p2 carry the speed, 0x1E = 30; the
    // bits above hold the flags.
    EXPECT_EQ(set[0].p1, 10u);
    EXPECT_EQ(set[0].p2, 0x28001Eu) << "speed 30, closed loop, multi-path answer";
    const QMap<QString, QString> keys = ParseIniText(Env().Dir().readFile("ini/GlassSystemPara.ini"));
    EXPECT_EQ(keys.value("HighSPeedS/Para_GlassClosedloop"), QStringLiteral("1"));
    EXPECT_EQ(keys.value("HighSPeedS/Para_AnswerType"), QStringLiteral("1"));
    EXPECT_EQ(keys.value("HighSPeedS/Para_Delay"), QStringLiteral("10"));
    EXPECT_EQ(keys.value("HighSPeedS/Para_Vel"), QStringLiteral("30"));
    int stored = 0;
    for (auto it = keys.begin(); it != keys.end(); ++it)
        stored += it.key().startsWith(QLatin1String("HighSPeedS/"));
    // Counts every key of the group, not only the four checked above.
    EXPECT_EQ(stored, 8);
}

TEST_F(LaserOnSim, BeamSplitParameterWords)
{
    HighSpeedSplitLaser::Settings ylr;
    ylr.Para_SelLaserType = 1;
    // Type 1 sets bit 16 above speed 30, giving 0x1001E. Type 3 with the three flags and answer
    // type 1 fills bits 16 to 21, giving 0x3F0000. A speed of 300 is 0x12C, whose low byte 0x2C
    // would be 44; the word holds 255 instead.
    EXPECT_EQ(HighSpeedSplitLaser::ParameterWord(ylr), 0x1001Eu);
    HighSpeedSplitLaser::Settings yls;
    yls.Para_SelLaserType = 3;
    yls.Para_WaitLaserEnd = yls.Para_WaitGratingRunEnd = yls.Para_GlassClosedloop = 1;
    yls.Para_AnswerType = 1;
    EXPECT_EQ(HighSpeedSplitLaser::ParameterWord(yls), 0x3F001Eu);
    yls.Para_Vel = 300;
    EXPECT_EQ(HighSpeedSplitLaser::ParameterWord(yls) & 0xFFFFu, 255u) << "never the low byte of 300";
}

// Stored values are loaded as they are or capped: speed 300 shows and is saved as 255, and stored
// type 2 selects YLS and is saved as 3. Opening sends no 0x148 command, while saving sends one
// carrying the capped speed and the YLS bits.
TEST_F(LaserOnSim, BeamSplitStoredValuesAndModes)
{
    Sim().SetVkn(1, 0, 0, 0);
    ASSERT_TRUE(Env().Dir().writeFile("ini/GlassSystemPara.ini",
                                      "[HighSPeedS]\nPara_Vel=300\nPara_SpectralMode=1\nPara_WaitLaserEnd=1\n"
                                      "Para_WaitGratingRunEnd=1\nPara_GlassClosedloop=0\nPara_SelLaserType=2\n"));
    Sim().ClearRecords();
    HighSpeedSplitLaser dialog;
    EXPECT_TRUE(Vkn(0x148).empty()) << "mode 1 with its own flags stored: nothing to send";
    EXPECT_EQ(Child<QSpinBox>(&dialog, "spinBoxPara_Vel")->value(), 255);
    EXPECT_TRUE(Child<QRadioButton>(&dialog, "radioButtonYLS")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(&dialog, "checkBoxWaitShut")->isEnabled());

    QTest::mouseClick(Child<QPushButton>(&dialog, "pushButtonSave"), Qt::LeftButton);
    const std::vector<SimCardCommand> set = Vkn(0x148);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].p2 & 0xFFu, 255u);
    EXPECT_EQ(set[0].p2 & ((1u << 16) | (1u << 20)), (1u << 16) | (1u << 20)) << "YLS";
    const QMap<QString, QString> keys = ParseIniText(Env().Dir().readFile("ini/GlassSystemPara.ini"));
    EXPECT_EQ(keys.value("HighSPeedS/Para_Vel"), QStringLiteral("255"));
    EXPECT_EQ(keys.value("HighSPeedS/Para_SelLaserType"), QStringLiteral("3"));
}

// The galvo reports 500, so teaching path 2 puts 500 in the spin box and on the card. Jogging back
// by 1000 from 500 would go below 0 and stops at 0. Jogging forward from 65000 would reach 66000
// and stops at 65535. Moving to path 2 returns to 500.
TEST_F(LaserOnSim, BeamSplitTeachesAndJogsWithinTheRange)
{
    Sim().SetVkn(1, 0, 500, 0);
    HighSpeedSplitLaser dialog;
    QTest::mouseClick(Child<QPushButton>(&dialog, "pushButtonSetPos2"), Qt::LeftButton);
    EXPECT_EQ(Child<QSpinBox>(&dialog, "spinBoxPos2")->value(), 500);
    unsigned r1 = 0, r2 = 0;
    // GetState returns path 2's position in the low 16 bits of r1.
    card->SendCtrlCmd(HighSpeedSplitLaser::GetState, 1, 0, &r1, &r2);
    EXPECT_EQ(r1 & 0xFFFFu, 500u) << "the card keeps path 2 at the galvo's position";

    Child<QSpinBox>(&dialog, "spinBoxMoveDist")->setValue(1000);
    QTest::mouseClick(Child<QPushButton>(&dialog, "pushButton"), Qt::LeftButton);
    EXPECT_EQ(Vkn(0x14A).back().p2, 0u) << "stops at 0";
    card->SendCtrlCmd(HighSpeedSplitLaser::MoveScan, 0, 65000, &r1, &r2);
    QTest::mouseClick(Child<QPushButton>(&dialog, "pushButton_2"), Qt::LeftButton);
    EXPECT_EQ(Vkn(0x14A).back().p2, 65535u) << "stops at 65535";
    QTest::mouseClick(Child<QPushButton>(&dialog, "pushButtonMovePos2"), Qt::LeftButton);
    EXPECT_EQ(Vkn(0x14A).back().p2, 500u);
}

// A card number of 2, taken from bits 16 up of the third word, refuses editing. The title says so,
// the listed controls are disabled, the test button stays usable, and nothing is saved.
TEST_F(LaserOnSim, BeamSplitOnAnotherCardNumberIsRefused)
{
    Sim().SetVkn(1, 0, 2u << 16, 0);
    Sim().ClearRecords();
    HighSpeedSplitLaser dialog;
    EXPECT_TRUE(dialog.IsRefused());
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("----非0号主卡,不能设置分光参数"));
    for (const char* name : {"groupBoxParam", "groupBox", "groupBox_4", "groupBoxTypeSelect", "pushButtonSave",
                             "pushButton", "pushButton_2", "spinBoxMoveDist", "pushButtonShutTimeTest"})
        EXPECT_FALSE(Child<QWidget>(&dialog, name)->isEnabled()) << name;
    EXPECT_TRUE(Child<QPushButton>(&dialog, "pushButtonTest")->isEnabled());
    EXPECT_EQ(Child<QSpinBox>(&dialog, "spinBoxCurrentIndex")->value(), 2);
    EXPECT_TRUE(Vkn(0x148).empty()) << "a refused dialog saves nothing";
}

// The pulse is over before the click returns: bit 30 is off again, and two output commands
// numbered 34 carried it, one on and one off.
TEST_F(LaserOnSim, BeamSplitTestPulsesOutput30)
{
    Sim().SetVkn(1, 0, 0, 0);
    HighSpeedSplitLaser dialog;
    QTest::mouseClick(Child<QPushButton>(&dialog, "pushButtonTest"), Qt::LeftButton);
    EXPECT_EQ(Sim().Outputs() & (1ull << 30), 0u);
    std::vector<SimCardCommand> outputs = Sim().commandsNumbered(34);
    int edges = 0;
    for (const SimCardCommand& c : outputs)
        edges += (c.p1 & (1u << 30)) != 0;
    EXPECT_EQ(edges, 2) << "on, then off";
}

// With the card closed, the dialog is not refused but shows zero positions and a red connection
// lamp.
TEST_F(LaserOnSim, BeamSplitWithoutTheCardShowsZerosAndARedLamp)
{
    card->CloseCard();
    HighSpeedSplitLaser dialog;
    EXPECT_FALSE(dialog.IsRefused());
    EXPECT_EQ(Child<QSpinBox>(&dialog, "spinBoxPos1")->value(), 0);
    EXPECT_TRUE(Child<QLabel>(&dialog, "labelConnectStatus")->property("red").toBool());
}

// Once shown, the window fills its status text within 2 s. Clearing the alarm sends command 82
// with 1024 for indices 0 and 1; filtering on p2 leaves out other 82 commands. Saving writes the
// spin box to HARDWARE/OverTimeAlarm.
TEST_F(LaserOnSim, CardStatusWindowShowsTheCardAndClearsItsAlarm)
{
    CardMirrorStatus window;
    Sim().SetScannerWords(0, 0);
    window.show();
    // Wait code 2 (expansion motion), running, stopped run.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !Child<QPlainTextEdit>(&window, "plainTextEditMirrorStatus")->toPlainText().isEmpty(); },
        2000));
    Sim().ClearRecords();
    QTest::mouseClick(Child<QPushButton>(&window, "pushButtonClearAlarm"), Qt::LeftButton);
    const std::vector<SimCardCommand> controls = Sim().commandsNumbered(82);
    std::vector<std::pair<uint32_t, uint32_t>> sent;
    for (const SimCardCommand& c : controls)
        if (c.p2 == 1024)
            sent.emplace_back(c.p1, c.p2);
    EXPECT_EQ(sent, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1024}, {1, 1024}}));

    Child<QSpinBox>(&window, "spinBox")->setValue(4321);
    QTest::mouseClick(Child<QPushButton>(&window, "pushButtonSave"), Qt::LeftButton);
    EXPECT_EQ(ParseIniText(Env().Dir().readFile("ini/REDuroRiza.cfg")).value("HARDWARE/OverTimeAlarm"),
              QStringLiteral("4321"));
}

// The window is never shown, so over 350 ms none of the recorded commands may be the
// mark-information read, number 85.
TEST_F(LaserOnSim, HiddenCardStatusWindowSendsNothing)
{
    CardMirrorStatus window;
    Sim().ClearRecords();
    QTest::qWait(350);
    for (const SimCardCommand& c : MyCommands())
        EXPECT_NE(c.number, 85u) << "no mark information read while hidden";
}

} // namespace
