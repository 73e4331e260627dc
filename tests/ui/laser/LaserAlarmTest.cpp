// Laser alarm inputs: the detection rules, the stored settings and the
// settings dialog, on a card in memory.

#include "LaserFixture.h"

#include "LaserDialogRules.h"

#include "IniText.h"
#include "LaserAlarmSet.h"
#include "ShowDebugInfo.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// One row of the detection table. cardType and laserType pick which input bits DetectAlarm reads;
// alarmIn is the flag handed in by reference, and alarmOut is expected both in that flag and in
// m_LaserAlarmState afterwards. In checks and masks, bit n-1 stands for input n, so 8 selects
// input 4 only and 0xF all four.
struct DetectCase {
    const char* name;
    MarkCardType cardType;
    int laserType;
    unsigned int checks; // bit n-1: alarm input n checked
    unsigned int masks;  // bit n-1: level box of input n ticked
    bool neg;
    unsigned int inputs; // card input word
    bool alarmIn;
    bool alarmOut;
    const char* text;
};

// Card input bits the rows use. On MarkCard_FIBER custom input 1 is bit 22, and the type 5 rows
// read bits 22 and 23. On the other cards input 1 is bit 27 and input 4 is bit 5, as the dialog
// labels checked below also show.
const unsigned int kIn22 = 1u << 22, kIn23 = 1u << 23, kIn27 = 1u << 27;

class DetectAlarm : public LaserFixture, public ::testing::WithParamInterface<DetectCase>
{
};

TEST_P(DetectAlarm, JudgesTheInputsOfItsType)
{
    const DetectCase& c = GetParam();
    MarkingMParam_TQ::Instance()->SetMarkCardType(c.cardType);
    LaserAlarmPara* para = LaserAlarmPara::Instance();
    para->m_LaserType = c.laserType;
    para->m_CheckIn1 = c.checks & 1;
    para->m_CheckIn2 = c.checks & 2;
    para->m_CheckIn3 = c.checks & 4;
    para->m_CheckIn4 = c.checks & 8;
    para->m_CheckMask1 = c.masks & 1;
    para->m_CheckMask2 = c.masks & 2;
    para->m_CheckMask3 = c.masks & 4;
    para->m_CheckMask4 = c.masks & 8;
    para->m_CheckNeg = c.neg;
    // SetInputs returns only once the card's input cache holds the word, so DetectAlarm cannot
    // read the previous row's inputs.
    SetInputs(c.inputs);

    // A copy, since DetectAlarm takes the flag by reference. Rows that pass true show whether a
    // call may leave it set.
    bool alarm = c.alarmIn;
    const QString text = para->DetectAlarm(alarm);
    EXPECT_EQ(alarm, c.alarmOut);
    EXPECT_EQ(para->m_LaserAlarmState, c.alarmOut);
    EXPECT_EQ(text, QString::fromUtf8(c.text));
}

const char* const kMismatch = "激光器报警(与配置IO状态不匹配)";

// Type 0 rows: a checked input alarms when its level equals its level box, ticked meaning high and
// unticked low. For example, checks 2 and masks 0 with inputs 0 make input 2 low, which matches,
// so the mismatch text is returned. With no input checked, a flag already set stays set and all
// inputs high raise nothing. Type 5 ignores checks and masks: 22 and 23 both low give the
// temperature text, 22 high alone the PD text, 23 high clears, and neg reads both levels inverted.
// Type 1 keeps the flag with no text; types 2 to 4 never raise it.
INSTANTIATE_TEST_SUITE_P(
    Table, DetectAlarm,
    ::testing::Values(
        DetectCase{"CustomEqualLevelAlarms", MarkCard_FIBER, 0, 1, 1, false, kIn22, false, true, kMismatch},
        DetectCase{"CustomOtherLevelIsQuiet", MarkCard_FIBER, 0, 1, 1, false, 0, false, false, ""},
        DetectCase{"CustomUntickedLevelMatchesZero", MarkCard_FIBER, 0, 2, 0, false, 0, false, true, kMismatch},
        DetectCase{"CustomNeverClears", MarkCard_FIBER, 0, 0, 0, false, 0, true, true, kMismatch},
        DetectCase{"CustomNothingCheckedNoAlarm", MarkCard_FIBER, 0, 0, 0xF, false, 0xFFFFFFFFu, false, false, ""},
        DetectCase{"CustomOtherCardReadsInput27", MarkCard_YLR, 0, 1, 1, false, kIn27, false, true, kMismatch},
        DetectCase{"CustomOtherCardIgnores22", MarkCard_YLR, 0, 1, 1, false, kIn22, false, false, ""},
        DetectCase{"CustomInput4OnOtherCardIs5", MarkCard_YAG, 0, 8, 8, false, 1u << 5, false, true, kMismatch},
        DetectCase{"ChuangxinBothLow", MarkCard_FIBER, 5, 0xF, 0xF, false, 0, false, true, "温度超标"},
        DetectCase{"ChuangxinPd", MarkCard_FIBER, 5, 0, 0, false, kIn22, false, true, "PD报警"},
        DetectCase{"ChuangxinInput2HighClears", MarkCard_FIBER, 5, 0, 0, false, kIn23, true, false, ""},
        DetectCase{"ChuangxinInvertedBothHigh", MarkCard_FIBER, 5, 0, 0, true, kIn22 | kIn23, false, true,
                   "温度超标"},
        DetectCase{"ChuangxinInvertedPd", MarkCard_FIBER, 5, 0, 0, true, kIn23, false, true, "PD报警"},
        DetectCase{"ChuangxinInvertedQuiet", MarkCard_FIBER, 5, 0, 0, true, 0, true, false, ""},
        DetectCase{"Type1KeepsFlag", MarkCard_FIBER, 1, 0xF, 0, false, 0, true, true, ""},
        DetectCase{"Type2NeverRaises", MarkCard_FIBER, 2, 0xF, 0, false, 0, false, false, ""},
        DetectCase{"Type3NeverRaises", MarkCard_FIBER, 3, 0xF, 0, false, 0, false, false, ""},
        DetectCase{"Type4NeverRaises", MarkCard_FIBER, 4, 0xF, 0xF, false, 0xFFFFFFFFu, false, false, ""}),
    [](const ::testing::TestParamInfo<DetectCase>& info) { return std::string(info.param.name); });

using AlarmSettings = LaserFixture;

// ReadPara with no stored group leaves the defaults shown here, then reads a partial group.
// SavePara is checked for the full key list it writes and for bools written as 0 or 1.
TEST_F(AlarmSettings, ReadsDefaultsAndSavesTheElevenKeys)
{
    LaserAlarmPara* para = LaserAlarmPara::Instance();
    para->ReadPara();
    EXPECT_FALSE(para->m_EnableLaserAlarm);
    EXPECT_EQ(para->m_ResetOut, -1);
    EXPECT_EQ(para->m_LaserType, 0);

    ASSERT_TRUE(WriteFile("ini/UserINI.ini", "[LaserAlarm]\nm_EnableLaserAlarm=2\nm_LaserType=5\nm_ResetOut=6\n"
                                             "m_CheckMask3=1\nm_CheckNeg=1\n"));
    para->ReadPara();
    EXPECT_TRUE(para->m_EnableLaserAlarm) << "any non-zero value is true";
    EXPECT_EQ(para->m_LaserType, 5);
    EXPECT_EQ(para->m_ResetOut, 6);
    EXPECT_TRUE(para->m_CheckMask3);
    EXPECT_TRUE(para->m_CheckNeg);

    para->m_CheckIn2 = true;
    para->m_LaserAlarmState = true;
    EXPECT_TRUE(para->SavePara());
    // ParseIniText keys are "group/key"; mid(11) drops the 11 characters of "LaserAlarm/", and
    // keys of other groups are skipped.
    const QMap<QString, QString> keys = ParseIniText(ReadFile("ini/UserINI.ini"));
    QStringList names;
    for (auto it = keys.begin(); it != keys.end(); ++it)
        if (it.key().startsWith(QLatin1String("LaserAlarm/")))
            names << it.key().mid(11);
    // Sorted, so the order in which SavePara writes keys does not matter. m_LaserAlarmState was
    // set to true above yet must not appear, and m_EnableLaserAlarm, read from 2, comes back as 1.
    names.sort();
    EXPECT_EQ(names, QStringList({"m_CheckIn1", "m_CheckIn2", "m_CheckIn3", "m_CheckIn4", "m_CheckMask1",
                                  "m_CheckMask2", "m_CheckMask3", "m_CheckMask4", "m_CheckNeg",
                                  "m_EnableLaserAlarm", "m_LaserType", "m_ResetOut"}))
        << "eleven fields, m_LaserAlarmState not stored";
    EXPECT_EQ(keys.value("LaserAlarm/m_EnableLaserAlarm"), QStringLiteral("1"));
    EXPECT_EQ(keys.value("LaserAlarm/m_CheckIn2"), QStringLiteral("1"));
}

using AlarmDialog = LaserFixture;
using LaserDialogRules::Child;

// With laser type 5 stored, the input check boxes and labelInfo start hidden. Setting the spin box
// to 0 shows the level boxes without any save. The labels name card bits: 27, 3, 4, 5 on
// MarkCard_YLR, and 22 to 25 on a dialog built after switching to MarkCard_FIBER.
TEST_F(AlarmDialog, InputColumnsShowForTheCustomTypeOnlyAndLabelsFollowTheCard)
{
    ASSERT_TRUE(WriteFile("ini/UserINI.ini", "[LaserAlarm]\nm_LaserType=5\n"));
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_YLR);
    // QPointer, since the dialog deletes itself on close. It is never shown here, so it is deleted
    // by hand and the pointer reused.
    QPointer<LaserAlarmSet> dialog = new LaserAlarmSet();
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(Child<QCheckBox>(dialog, "checkBoxIn1")->isHidden());
    EXPECT_TRUE(Child<QLabel>(dialog, "labelInfo")->isHidden());
    QStringList labels;
    for (const char* name : {"labelIn1", "labelIn2", "labelIn3", "labelIn4"})
        labels << Child<QLabel>(dialog, name)->text();
    EXPECT_EQ(labels, QStringList({"27", "3", "4", "5"}));
    Child<QSpinBox>(dialog, "spinBoxLaserType")->setValue(0);
    EXPECT_FALSE(Child<QCheckBox>(dialog, "checkBoxMask4")->isHidden());
    delete dialog;

    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_FIBER);
    dialog = new LaserAlarmSet();
    EXPECT_EQ(Child<QLabel>(dialog, "labelIn1")->text(), QStringLiteral("22"));
    EXPECT_EQ(Child<QLabel>(dialog, "labelIn4")->text(), QStringLiteral("25"));
    delete dialog;
}

// Present makes the window active so focus moves as it does for an operator. Each box starts
// unticked from the fresh folder, so one space press ticks it. The reset output is typed and left
// by moving focus to checkNeg without Enter, so the spin box must take the text on losing focus.
// An unclicked box is saved as 0.
TEST_F(AlarmDialog, SaveStoresTheWidgets)
{
    auto* dialog = new LaserAlarmSet();
    LaserDialogRules::Present(dialog);
    for (const char* box : {"checkBoxEnableLaserAlarm", "checkBoxIn3", "checkBoxMask1", "checkNeg"})
        LaserDialogRules::Click(Child<QCheckBox>(dialog, box));
    LaserDialogRules::TypeInto(Child<QSpinBox>(dialog, "spinBoxResetOut"), QStringLiteral("9"),
                               Child<QCheckBox>(dialog, "checkNeg"));
    QTest::mouseClick(Child<QPushButton>(dialog, "pushButtonSavePara"), Qt::LeftButton);
    const QMap<QString, QString> keys = ParseIniText(ReadFile("ini/UserINI.ini"));
    EXPECT_EQ(keys.value("LaserAlarm/m_EnableLaserAlarm"), QStringLiteral("1"));
    EXPECT_EQ(keys.value("LaserAlarm/m_CheckIn3"), QStringLiteral("1"));
    EXPECT_EQ(keys.value("LaserAlarm/m_CheckIn1"), QStringLiteral("0"));
    EXPECT_EQ(keys.value("LaserAlarm/m_CheckMask1"), QStringLiteral("1"));
    EXPECT_EQ(keys.value("LaserAlarm/m_ResetOut"), QStringLiteral("9"));
    EXPECT_EQ(keys.value("LaserAlarm/m_CheckNeg"), QStringLiteral("1"));
    delete dialog;
}

// Enable and type 5 come from the file, and input 22 is high before the dialog exists, so the open
// dialog reports the PD alarm; raising input 23 turns the label back to normal. qWaitFor keeps the
// event loop running for up to 2000 ms, so updates made from the event loop and the deletion
// WA_DeleteOnClose defers can happen.
TEST_F(AlarmDialog, LiveViewShowsTheAlarmWhileOpen)
{
    ASSERT_TRUE(WriteFile("ini/UserINI.ini", "[LaserAlarm]\nm_EnableLaserAlarm=1\nm_LaserType=5\n"));
    SetInputs(kIn22);
    QPointer<LaserAlarmSet> dialog = new LaserAlarmSet();
    dialog->show();
    QLabel* info = Child<QLabel>(dialog, "labelAlarmInfo");
    EXPECT_TRUE(QTest::qWaitFor([&] { return info->text() == QString::fromUtf8("激光器报警"); }, 2000));
    EXPECT_EQ(Child<QTextEdit>(dialog, "textEditShowInfo")->toPlainText(), QString::fromUtf8("PD报警"));
    SetInputs(kIn23);
    EXPECT_TRUE(QTest::qWaitFor([&] { return info->text() == QString::fromUtf8("激光器正常"); }, 2000));
    dialog->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 2000)) << "deletes itself when closed";
}

// Output 5 comes from m_ResetOut. The click clears the alarm state and sets bit 5 before it
// returns, and the button stays disabled while the pulse runs. The pulse still ends after the
// dialog has closed and deleted itself. ShowDebugInfo gets one line at the rising edge and one at
// the falling edge.
TEST_F(AlarmDialog, ResetPulsesTheOutputWithoutBlockingAndEndsItAfterTheDialogWent)
{
    ASSERT_TRUE(WriteFile("ini/UserINI.ini", "[LaserAlarm]\nm_ResetOut=5\n"));
    QPointer<LaserAlarmSet> dialog = new LaserAlarmSet();
    dialog->show();
    LaserAlarmPara::Instance()->m_LaserAlarmState = true;
    QSignalSpy lines(ShowDebugInfo::Instance(), SIGNAL(AddShowTextSignal(QString)));
    auto* reset = Child<QPushButton>(dialog, "pushButtonReset");
    QTest::mouseClick(reset, Qt::LeftButton);

    EXPECT_FALSE(LaserAlarmPara::Instance()->m_LaserAlarmState);
    EXPECT_TRUE(card.OutputWord() & (1u << 5)) << "on at once, the click returned";
    EXPECT_FALSE(reset->isEnabled()) << "one pulse at a time";
    dialog->close();
    // Waiting here also runs the deferred deletion, which is why the pointer is already null on
    // the next line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(card.OutputWord() & (1u << 5)); }, 2000));
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(lines.size(), 2) << "a time line at each edge";
}

// With no m_ResetOut in the file, the default -1 applies. The click only clears the state, the
// button stays enabled, and 250 ms later neither a SetOutputSubBit call nor a debug line has
// appeared.
TEST_F(AlarmDialog, ResetWithoutOutputOnlyClearsTheState)
{
    QPointer<LaserAlarmSet> dialog = new LaserAlarmSet();
    LaserAlarmPara::Instance()->m_LaserAlarmState = true;
    QSignalSpy lines(ShowDebugInfo::Instance(), SIGNAL(AddShowTextSignal(QString)));
    // Drops the calls made while building the dialog, so the filter below sees only what the click
    // caused.
    card.ClearCalls();
    QTest::mouseClick(Child<QPushButton>(dialog, "pushButtonReset"), Qt::LeftButton);
    EXPECT_FALSE(LaserAlarmPara::Instance()->m_LaserAlarmState);
    EXPECT_TRUE(Child<QPushButton>(dialog, "pushButtonReset")->isEnabled());
    QTest::qWait(250);
    EXPECT_TRUE(card.Calls().filter(QStringLiteral("SetOutputSubBit")).isEmpty());
    EXPECT_EQ(lines.size(), 0);
    delete dialog;
}

} // namespace
