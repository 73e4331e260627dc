// The motion settings: the axis file written whole only by "保存", the
// speed limits, and homing from the dialog on a motion card in memory.

#include "MachineFixture.h"

#include "Class_CardPara.h"
#include "FailingWrites.h"
#include "FakeMoveCard.h"
#include "IniText.h"
#include "MachineDialogRules.h"
#include "MotionSet.h"
#include "MoveCardManager.h"
#include "WaitAxisStop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {
// Object names of the four row widgets, indexed by row. Row 1 belongs to [AXIS2], as the homing
// tests show with its axis 11.
const char* const kEnableBoxes[] = {"checkBox", "checkBox_10", "checkBox_12", "checkBox_14"};
const char* const kWaitBoxes[] = {"checkBox_9", "checkBox_11", "checkBox_13", "checkBox_15"};
const char* const kOrderBoxes[] = {"spinBox", "spinBox_9", "spinBox_10", "spinBox_11"};
const char* const kHomeButtons[] = {"pushButton", "pushButton_9", "pushButton_10", "pushButton_11"};

// Three axes on physical axes 10 to 12, every one homed without waiting;
// homing orders 5, 1 and 1.
const QByteArray kAxisFile =
    "[SYSTEM]\nEnableMove=1\nAxisCount=3\nMaxVel=200\nMaxAcc=200\nDefaultSpd=100\nDefaultACC=100\n"
    "[AXIS1]\nAxisNo=10\nPtoPMoveHVel=150\nPtoPMoveHAcc=150\n[AXIS2]\nAxisNo=11\nPtoPMoveHVel=150\n"
    "[AXIS3]\nAxisNo=12\n[AXIS4]\nAxisNo=13\nPtoPMoveHVel=150\n"
    "[SearchHome]\nSearchHomeIndex0=5\nSearchHomeIndex1=1\nSearchHomeIndex2=1\n"
    "WaitSearchHome0=0\nWaitSearchHome1=0\nWaitSearchHome2=0\n";

class MotionSetTest : public MachineFixture
{
protected:
    // The axis file is written and read into the shared Class_CardPara before the dialog is built,
    // because the dialog shows that record. The fake motion card is installed and opened, and its
    // call log is cleared so each test sees only its own calls.
    void SetUp() override
    {
        MachineFixture::SetUp();
        ASSERT_TRUE(Write("ini/Card1AxisPara.ini", kAxisFile));
        Class_CardPara::Instance()->ReadParaData(0);
        MoveCardManager::Instance()->SetMoveCardInstance(&motion);
        ASSERT_TRUE(MoveCardManager::Instance()->OpenCard());
        motion.ClearCalls();
        dialog = std::make_unique<MotionSet>();
    }
    void TearDown() override
    {
        // The dialog is destroyed first, while the fake card is still installed, so it never
        // outlives the card it was built with. The card is then opened again with openResult false
        // before the manager's instance is cleared.
        dialog.reset();
        motion.openResult = false;
        MoveCardManager::Instance()->OpenCard();
        MoveCardManager::Instance()->SetMoveCardInstance(nullptr);
        MachineFixture::TearDown();
    }

    // When no child of that name and type exists, the test fails with the name but still gets
    // nullptr. T defaults to QWidget for checks that need no subtype.
    template <class T = QWidget>
    T* Widget(const char* name)
    {
        T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Runs the homing wait as it would run, until it closes itself.
    void LetTheWaitRun()
    {
        // The next modal dialog must be the homing wait. It is run with exec(), so homing goes on
        // and the wait closes itself.
        answers.AnswerNextDialog([](QDialog& wait) {
            EXPECT_NE(qobject_cast<WaitAxisStop*>(&wait), nullptr);
            return wait.exec();
        });
    }
    // The physical axes sent home, in order.
    QStringList Homed() const { return motion.Calls().filter("AxisToHomeSub"); }
    QMap<QString, QString> AxisFile() { return ParseIniText(Read("ini/Card1AxisPara.ini")); }

    FakeMoveCard motion;
    std::unique_ptr<MotionSet> dialog;
};

TEST_F(MotionSetTest, HomingRunsByOrderThenByRow)
{
    LetTheWaitRun();
    Widget<QPushButton>("pushButtonSearchHomeAll")->click();
    // Orders 5, 1 and 1 belong to axes 10, 11 and 12. The two with order 1 go first in row order
    // (11, then 12), and axis 10 with order 5 comes last.
    EXPECT_EQ(Homed(), (QStringList{"AxisToHomeSub(11)", "AxisToHomeSub(12)", "AxisToHomeSub(10)"}));

    // Unsaved edits count for homing from the dialog.
    motion.ClearCalls();
    // Row 1 (axis 11) is switched off and row 0's order is set to 0. Axis 10 now goes first, then
    // 12 with order 1, while the shared record still holds 5.
    Widget<QCheckBox>(kEnableBoxes[1])->setChecked(false);
    Widget<QSpinBox>(kOrderBoxes[0])->setValue(0);
    LetTheWaitRun();
    Widget<QPushButton>("pushButtonSearchHomeAll")->click();
    EXPECT_EQ(Homed(), (QStringList{"AxisToHomeSub(10)", "AxisToHomeSub(12)"}));
    EXPECT_EQ(Class_CardPara::Instance()->m_SearchHome.SearchHomeIndex[0], 5) << "not saved";
}

TEST_F(MotionSetTest, ARowButtonHomesItsAxisEvenWhenTheRowIsOff)
{
    Widget<QCheckBox>(kEnableBoxes[1])->setChecked(false);
    LetTheWaitRun();
    Widget<QPushButton>(kHomeButtons[1])->click();
    const QStringList calls = motion.Calls();
    EXPECT_EQ(Homed(), QStringList{"AxisToHomeSub(11)"});
    // The row button waits for its axis, so WaitToHomeSub(11) follows the homing call.
    EXPECT_TRUE(calls.contains("WaitToHomeSub(11)")) << "homed blocking: " << calls.join(' ').toStdString();
}

TEST_F(MotionSetTest, NoRowToHomeOpensAndClosesTheWait)
{
    // With AxisCount 3, only rows 0 to 2 are in use. With all three off, the wait still opens once
    // and no axis is homed.
    for (int row = 0; row < 3; ++row)
        Widget<QCheckBox>(kEnableBoxes[row])->setChecked(false);
    LetTheWaitRun();
    Widget<QPushButton>("pushButtonSearchHomeAll")->click();
    EXPECT_EQ(answers.DialogsAsked(), 1);
    EXPECT_TRUE(Homed().isEmpty());
}

TEST_F(MotionSetTest, RowsBeyondTheAxisCountAreOffButKeepTheirValues)
{
    // Rows at or beyond AxisCount 3 are disabled, so the fourth row (axis 13) is off. Dropping the
    // count to 1 disables row 2's order box, and raising it to 3 again brings back the stored 1.
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(Widget(kHomeButtons[row])->isEnabled(), row < 3) << row;
        EXPECT_EQ(Widget(kWaitBoxes[row])->isEnabled(), row < 3) << row;
    }
    Widget<QSpinBox>("spinBoxCnt")->setValue(1);
    EXPECT_FALSE(Widget(kOrderBoxes[2])->isEnabled());
    Widget<QSpinBox>("spinBoxCnt")->setValue(3);
    EXPECT_TRUE(Widget(kOrderBoxes[2])->isEnabled());
    EXPECT_EQ(Widget<QSpinBox>(kOrderBoxes[2])->value(), 1) << "the stored value comes back";
}

TEST_F(MotionSetTest, OnlySaveWritesTheAxisFile)
{
    const QByteArray before = Read("ini/Card1AxisPara.ini");
    // These edits are made without Save. Destroying the dialog leaves both the file bytes and the
    // shared AxisCount as they were.
    Widget<QSpinBox>("spinBoxCnt")->setValue(2);
    Widget<QSpinBox>(kOrderBoxes[1])->setValue(7);
    Widget<QDoubleSpinBox>("doubleSpinBoxLowSpd")->setValue(3.5);
    dialog.reset();
    EXPECT_EQ(Read("ini/Card1AxisPara.ini"), before) << "closing discards the edits";
    EXPECT_EQ(Class_CardPara::Instance()->m_AxisCount, 3);

    dialog = std::make_unique<MotionSet>();
    Widget<QSpinBox>("spinBoxCnt")->setValue(2);
    Widget<QSpinBox>(kOrderBoxes[1])->setValue(7);
    // Index 0 selects AXIS1, so the low-speed edit lands in AXIS1/PtoPMoveLVel.
    Widget<QComboBox>("comboBoxAxisNo")->setCurrentIndex(0);
    Widget<QDoubleSpinBox>("doubleSpinBoxLowSpd")->setValue(3.5);
    Widget<QPushButton>("pushButtonSave")->click();
    const QMap<QString, QString> file = AxisFile();
    EXPECT_EQ(file.value("SYSTEM/AxisCount"), "2");
    EXPECT_EQ(file.value("AXIS1/PtoPMoveLVel").toDouble(), 3.5);
    EXPECT_EQ(file.value("SearchHome/SearchHomeIndex1"), "7");
    // AXIS16 is written even though the file held four records and the count is 2.
    EXPECT_TRUE(file.contains("AXIS16/AxisNo")) << "all sixteen axis records are written";
    EXPECT_EQ(Class_CardPara::Instance()->m_AxisCount, 2);
}

TEST_F(MotionSetTest, AFailedSaveChangesNeitherTheSharedRecordNorTheCard)
{
    // The card is opened so a save pushes motor parameters. Pushes are counted by the 0x134
    // command that ends each one.
    OpenMarkCard();
    // Each push of the motor parameters ends with this command.
    const unsigned kMotorParamsEnd = 0x134;
    const size_t pushes = Sim().commandsNumbered(kMotorParamsEnd).size();
    const QByteArray before = Read("ini/Card1AxisPara.ini");
    Widget<QDoubleSpinBox>("doubleSpinBoxDftSpd")->setValue(77);
    Answer();
    {
        // Writes into the ini folder fail only inside this scope. The save shows its failure box
        // and leaves the file, the shared record and the card as they were.
        FailingWrites failing(Path("ini"));
        Widget<QPushButton>("pushButtonSave")->click();
    }
    EXPECT_EQ(Boxes(), QStringList{"保存 / 保存失败:Card1AxisPara.ini"});
    EXPECT_EQ(Read("ini/Card1AxisPara.ini"), before);
    EXPECT_NE(Class_CardPara::Instance()->m_DefaultSpd, 77);
    EXPECT_EQ(Sim().commandsNumbered(kMotorParamsEnd).size(), pushes) << "nothing new for the card";

    // Once `failing` is gone, the same press succeeds without another box. DefaultSpd 77 reaches
    // the file and the record, and exactly one more push reaches the card.
    Widget<QPushButton>("pushButtonSave")->click();
    EXPECT_EQ(Boxes().size(), 1) << "the second press writes";
    EXPECT_EQ(AxisFile().value("SYSTEM/DefaultSpd"), "77");
    EXPECT_EQ(Class_CardPara::Instance()->m_DefaultSpd, 77);
    EXPECT_EQ(Sim().commandsNumbered(kMotorParamsEnd).size(), pushes + 1);
}

TEST_F(MotionSetTest, ALowerTopSpeedLowersTheSpeedsOfTheAxesInUse)
{
    // Cutting the top to 100 lowers the 150 of AXIS1 and AXIS2 to 100. Raising it to 200 again
    // brings neither back, and AXIS4, beyond the count of 3, keeps its 150.
    Widget<QDoubleSpinBox>("doubleSpinBoxMaxSpd")->setValue(100);
    Widget<QDoubleSpinBox>("doubleSpinBoxMaxSpd")->setValue(200);
    Widget<QPushButton>("pushButtonSave")->click();
    const QMap<QString, QString> file = AxisFile();
    EXPECT_EQ(file.value("AXIS1/PtoPMoveHVel").toDouble(), 100) << "raising it again restores nothing";
    EXPECT_EQ(file.value("AXIS2/PtoPMoveHVel").toDouble(), 100);
    EXPECT_EQ(file.value("AXIS4/PtoPMoveHVel").toDouble(), 150) << "an axis beyond the count keeps its speed";
}

// The top speed and acceleration count once the operator has finished them:
// the digits on the way (3 and 30 of 300) never cut the other values.
struct TopCase {
    // Each case names the box typed into, the text typed, the keys of the top, an axis value under
    // it and the default, and the three values expected in the saved file.
    const char* box;
    const char* typed;
    const char* key;
    const char* axisKey;
    const char* defaultKey;
    double top;
    double axis;
    double byDefault;
};

class MotionTopTest : public MotionSetTest, public ::testing::WithParamInterface<TopCase>
{
};

// Typing "300" key by key passes through 3 and 30. If each step cut the other values, AXIS1's 150
// and the default 100 would end at 3 rather than staying as they are.
TEST_P(MotionTopTest, ATypedTopCutsOnlyWhatLiesAboveIt)
{
    const TopCase& run = GetParam();
    ASSERT_TRUE(Activate(*dialog));
    // TypeInto leaves the field by moving focus to Save, so the value is committed before the
    // click.
    TypeInto(Widget(run.box), QString::fromLatin1(run.typed), Widget("pushButtonSave"));
    Widget<QPushButton>("pushButtonSave")->click();
    const QMap<QString, QString> file = AxisFile();
    EXPECT_EQ(file.value(run.key).toDouble(), run.top);
    EXPECT_EQ(file.value(run.axisKey).toDouble(), run.axis);
    EXPECT_EQ(file.value(run.defaultKey).toDouble(), run.byDefault);
}

// With 300, nothing lies above the top, so 150 and 100 stay. With a speed of 120, AXIS1's 150
// drops to 120 while the default 100 stays. With an acceleration of 60, both 150 and 100 drop to
// 60.
INSTANTIATE_TEST_SUITE_P(
    Tops, MotionTopTest,
    ::testing::Values(TopCase{"doubleSpinBoxMaxSpd", "300", "SYSTEM/MaxVel", "AXIS1/PtoPMoveHVel", "SYSTEM/DefaultSpd",
                              300, 150, 100},
                      TopCase{"doubleSpinBoxMaxACC", "300", "SYSTEM/MaxAcc", "AXIS1/PtoPMoveHAcc", "SYSTEM/DefaultACC",
                              300, 150, 100},
                      TopCase{"doubleSpinBoxMaxSpd", "120", "SYSTEM/MaxVel", "AXIS1/PtoPMoveHVel", "SYSTEM/DefaultSpd",
                              120, 120, 100},
                      TopCase{"doubleSpinBoxMaxACC", "60", "SYSTEM/MaxAcc", "AXIS1/PtoPMoveHAcc", "SYSTEM/DefaultACC",
                              60, 60, 60}));

// Stored values off their defaults, some of which the widgets cannot show:
// more decimals, a speed above the top, a homing mode and a motor without an
// entry, an axis count beyond the counter and an end time below its range.
const QByteArray kOddAxisFile =
    "[SYSTEM]\nEnableMove=1\nAxisCount=4\nMaxVel=200\nMaxAcc=300\nDefaultSpd=55.5\nAXISDELAY=12\n"
    "[AXIS1]\nName=Lift\nAxisNo=12\nScrew=2.125\nPtoPMoveHVel=250\nHomeMode=9\nHomeCNT=3\nIsSoftLimit=1\nLimitRigh=10.0625\n"
    "[AXIS2]\nAxisNo=2\nReduce=3.333\n"
    "[SearchHome]\nSearchHomeEndSignal=1\nSearchHomeEndTime=0\nSearchHomeIndex0=5\n";

class MotionRulesTest : public MotionSetTest
{
protected:
    // The card is opened before the odd file is written, and the dialog built by the base SetUp is
    // dropped, so a fresh dialog shows the odd values.
    void SetUp() override
    {
        MotionSetTest::SetUp();
        OpenMarkCard();
        dialog.reset();
        // The file as the program writes it, so that bytes can be compared.
        ASSERT_TRUE(Write("ini/Card1AxisPara.ini", kOddAxisFile));
        Class_CardPara::Instance()->ReadParaData(0);
        ASSERT_TRUE(Class_CardPara::Instance()->SaveParaData());
        dialog = std::make_unique<MotionSet>();
    }
};

TEST_F(MotionRulesTest, AnUntouchedSaveChangesNoByteAndNothingOnTheCard)
{
    const FileBytes files({Path("ini/Card1AxisPara.ini")});
    // The baseline is the set of commands a direct motor-parameter push sends. An untouched save
    // must send the same commands and change no byte, even with values the widgets cannot show.
    const auto before = CommandsSentBy([] { TQ_VOR_SetMotorPara(); });
    ASSERT_FALSE(before.empty());
    const auto after = CommandsSentBy([this] { Widget<QPushButton>("pushButtonSave")->click(); });
    EXPECT_EQ(files.Changed(), QStringList());
    EXPECT_EQ(after, before);
}

// `name` becomes the test's suffix. `used` reads the saved value back from the shared record as
// text, for comparison with `stored`.
struct TypedCase {
    const char* name;
    const char* field;
    const char* typed; // the text shown among them
    const char* key;
    QString stored;
    std::function<QString(const Class_CardPara&)> used;
};

class MotionTypedTest : public MotionRulesTest, public ::testing::WithParamInterface<TypedCase>
{
};

// There are three rounds. Typing and then Escape writes nothing; typing and then Save puts
// `stored` into the file and the record; a new dialog shows `typed` again. For example, Screw
// 2.125 is shown as 2.13, and typing 2.13 stores "2.13".
TEST_P(MotionTypedTest, WhatIsTypedIsStoredReadBackAndUsed)
{
    const TypedCase& run = GetParam();
    const FileBytes files({Path("ini/Card1AxisPara.ini")});
    ASSERT_TRUE(Activate(*dialog));
    TypeInto(Widget(run.field), QString::fromUtf8(run.typed), Widget("pushButtonSave"));
    // Escape closes the dialog without a save, as the byte check on the next line confirms.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(files.Changed(), QStringList()) << "closed without saving";

    dialog = std::make_unique<MotionSet>();
    ASSERT_TRUE(Activate(*dialog));
    TypeInto(Widget(run.field), QString::fromUtf8(run.typed), Widget("pushButtonSave"));
    Widget<QPushButton>("pushButtonSave")->click();
    EXPECT_EQ(AxisFile().value(run.key), run.stored);
    EXPECT_EQ(run.used(*Class_CardPara::Instance()), run.stored);

    dialog = std::make_unique<MotionSet>();
    EXPECT_EQ(ShownText(Widget(run.field)), QString::fromUtf8(run.typed));
}

// QString::number drops trailing zeros: 200.0 gives "200" and -7.5 gives "-7.5", matching the
// stored strings.
QString Number(double value)
{
    return QString::number(value);
}

// Where the file holds a value the widget cannot show, such as end time 0 or axis count 4, the
// case types what the widget shows and expects exactly that to be stored.
INSTANTIATE_TEST_SUITE_P(
    Fields, MotionTypedTest,
    ::testing::Values(
        TypedCase{"ScrewAsShown", "doubleSpinBoxScrew", "2.13", "AXIS1/Screw", "2.13",
                  [](const Class_CardPara& c) { return Number(c.m_AxisPara[0].Screw); }},
        TypedCase{"JogSpeedAtTheTop", "doubleSpinBoxHighSpd", "200.00", "AXIS1/PtoPMoveHVel", "200",
                  [](const Class_CardPara& c) { return Number(c.m_AxisPara[0].PtoPMoveHVel); }},
        TypedCase{"TopSpeedAsShown", "doubleSpinBoxMaxSpd", "200.00", "SYSTEM/MaxVel", "200",
                  [](const Class_CardPara& c) { return Number(c.m_MaxVel); }},
        TypedCase{"AxisCountAsShown", "spinBoxCnt", "3", "SYSTEM/AxisCount", "3",
                  [](const Class_CardPara& c) { return Number(c.m_AxisCount); }},
        TypedCase{"RightLimit", "doubleSpinBoxMaxLimit", "-7.50", "AXIS1/LimitRigh", "-7.5",
                  [](const Class_CardPara& c) { return Number(c.m_AxisPara[0].LimitRigh); }},
        TypedCase{"HomingCount", "doubleSpinBoxSearchHomeCnt", "8", "AXIS1/HomeCNT", "8",
                  [](const Class_CardPara& c) { return Number(c.m_AxisPara[0].HomeCNT); }},
        TypedCase{"SettleTime", "doubleSpinBoxDftDelay", "40", "SYSTEM/AXISDELAY", "40",
                  [](const Class_CardPara& c) { return Number(c.m_AXISDELAY); }},
        TypedCase{"PulsesPerTurn", "spinBoxPulse", "2500", "AXIS1/PulsePreScrew", "2500",
                  [](const Class_CardPara& c) { return Number(c.m_AxisPara[0].PulsePreScrew); }},
        TypedCase{"EndTimeAsShown", "spinBoxEndDelayTime", "1", "SearchHome/SearchHomeEndTime", "1",
                  [](const Class_CardPara& c) { return Number(c.m_SearchHome.SearchHomeEndTime); }},
        TypedCase{"HomingOrder", "spinBox", "5", "SearchHome/SearchHomeIndex0", "5",
                  [](const Class_CardPara& c) { return Number(c.m_SearchHome.SearchHomeIndex[0]); }},
        TypedCase{"AxisName", "lineEditAxisName", "Z axis", "AXIS1/Name", "Z axis",
                  [](const Class_CardPara& c) { return c.m_AxisPara[0].Name; }}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

TEST_F(MotionRulesTest, APastedLineBreakInTheAxisNameBecomesABlank)
{
    // insert() puts in the line break that typing could not, and the save turns it into a blank.
    auto* name = Widget<QLineEdit>("lineEditAxisName");
    name->selectAll();
    name->insert("Lift\nline 2");
    Widget<QPushButton>("pushButtonSave")->click();
    EXPECT_EQ(AxisFile().value("AXIS1/Name"), "Lift line 2");
}

TEST_F(MotionRulesTest, EnterSavesOnEitherTabAndNeverHomes)
{
    // Enter on the homing-order box on tab 1 saves and opens no homing wait. Enter on the screw
    // box on tab 0 saves 7.5 to both the file and the record.
    ASSERT_TRUE(Activate(*dialog));
    auto* order = Widget<QSpinBox>("spinBox");
    Widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
    order->setFocus();
    // Focus arrives only through event processing once the window is active, so it is awaited
    // before typing.
    ASSERT_TRUE(WaitFor([order] { return order->hasFocus(); }));
    order->selectAll();
    QTest::keyClicks(order, "6");
    QTest::keyClick(order, Qt::Key_Return);
    EXPECT_EQ(answers.DialogsAsked(), 0) << "no homing run";
    EXPECT_EQ(AxisFile().value("SearchHome/SearchHomeIndex0"), "6");

    Widget<QTabWidget>("tabWidget")->setCurrentIndex(0);
    auto* screw = Widget<QDoubleSpinBox>("doubleSpinBoxScrew");
    screw->setFocus();
    ASSERT_TRUE(WaitFor([screw] { return screw->hasFocus(); }));
    screw->selectAll();
    QTest::keyClicks(screw, "7.5");
    QTest::keyClick(screw, Qt::Key_Return);
    EXPECT_EQ(AxisFile().value("AXIS1/Screw"), "7.5");
    EXPECT_EQ(Class_CardPara::Instance()->m_AxisPara[0].Screw, 7.5);
}
}
