// The motion settings: the axis file written whole only by "保存", the
// speed limits, and homing from the dialog on a motion card in memory.

#include "MachineFixture.h"

#include "Class_CardPara.h"
#include "FailingWrites.h"
#include "FakeMoveCard.h"
#include "IniText.h"
#include "MotionSet.h"
#include "MoveCardManager.h"
#include "WaitAxisStop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>

namespace {
const char* const kEnableBoxes[] = {"checkBox", "checkBox_10", "checkBox_12", "checkBox_14"};
const char* const kWaitBoxes[] = {"checkBox_9", "checkBox_11", "checkBox_13", "checkBox_15"};
const char* const kOrderBoxes[] = {"spinBox", "spinBox_9", "spinBox_10", "spinBox_11"};
const char* const kHomeButtons[] = {"pushButton", "pushButton_9", "pushButton_10", "pushButton_11"};

// Three axes on physical axes 10 to 12, every one homed without waiting;
// homing orders 5, 1 and 1.
const QByteArray kAxisFile =
    "[SYSTEM]\nEnableMove=1\nAxisCount=3\nMaxVel=200\n"
    "[AXIS1]\nAxisNo=10\nPtoPMoveHVel=150\n[AXIS2]\nAxisNo=11\nPtoPMoveHVel=150\n"
    "[AXIS3]\nAxisNo=12\n[AXIS4]\nAxisNo=13\nPtoPMoveHVel=150\n"
    "[SearchHome]\nSearchHomeIndex0=5\nSearchHomeIndex1=1\nSearchHomeIndex2=1\n"
    "WaitSearchHome0=0\nWaitSearchHome1=0\nWaitSearchHome2=0\n";

class MotionSetTest : public MachineFixture
{
protected:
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
        dialog.reset();
        motion.openResult = false;
        MoveCardManager::Instance()->OpenCard();
        MoveCardManager::Instance()->SetMoveCardInstance(nullptr);
        MachineFixture::TearDown();
    }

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
    EXPECT_EQ(Homed(), (QStringList{"AxisToHomeSub(11)", "AxisToHomeSub(12)", "AxisToHomeSub(10)"}));

    // Unsaved edits count for homing from the dialog.
    motion.ClearCalls();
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
    EXPECT_TRUE(calls.contains("WaitToHomeSub(11)")) << "homed blocking: " << calls.join(' ').toStdString();
}

TEST_F(MotionSetTest, NoRowToHomeOpensAndClosesTheWait)
{
    for (int row = 0; row < 3; ++row)
        Widget<QCheckBox>(kEnableBoxes[row])->setChecked(false);
    LetTheWaitRun();
    Widget<QPushButton>("pushButtonSearchHomeAll")->click();
    EXPECT_EQ(answers.DialogsAsked(), 1);
    EXPECT_TRUE(Homed().isEmpty());
}

TEST_F(MotionSetTest, RowsBeyondTheAxisCountAreOffButKeepTheirValues)
{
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
    Widget<QSpinBox>("spinBoxCnt")->setValue(2);
    Widget<QSpinBox>(kOrderBoxes[1])->setValue(7);
    Widget<QDoubleSpinBox>("doubleSpinBoxLowSpd")->setValue(3.5);
    dialog.reset();
    EXPECT_EQ(Read("ini/Card1AxisPara.ini"), before) << "closing discards the edits";
    EXPECT_EQ(Class_CardPara::Instance()->m_AxisCount, 3);

    dialog = std::make_unique<MotionSet>();
    Widget<QSpinBox>("spinBoxCnt")->setValue(2);
    Widget<QSpinBox>(kOrderBoxes[1])->setValue(7);
    Widget<QComboBox>("comboBoxAxisNo")->setCurrentIndex(0);
    Widget<QDoubleSpinBox>("doubleSpinBoxLowSpd")->setValue(3.5);
    Widget<QPushButton>("pushButtonSave")->click();
    const QMap<QString, QString> file = AxisFile();
    EXPECT_EQ(file.value("SYSTEM/AxisCount"), "2");
    EXPECT_EQ(file.value("AXIS1/PtoPMoveLVel").toDouble(), 3.5);
    EXPECT_EQ(file.value("SearchHome/SearchHomeIndex1"), "7");
    EXPECT_TRUE(file.contains("AXIS16/AxisNo")) << "all sixteen axis records are written";
    EXPECT_EQ(Class_CardPara::Instance()->m_AxisCount, 2);
}

TEST_F(MotionSetTest, AFailedSaveChangesNeitherTheSharedRecordNorTheCard)
{
    OpenMarkCard();
    // Each push of the motor parameters ends with this command.
    const unsigned kMotorParamsEnd = 0x134;
    const size_t pushes = Sim().commandsNumbered(kMotorParamsEnd).size();
    const QByteArray before = Read("ini/Card1AxisPara.ini");
    Widget<QDoubleSpinBox>("doubleSpinBoxDftSpd")->setValue(77);
    Answer();
    {
        FailingWrites failing(Path("ini"));
        Widget<QPushButton>("pushButtonSave")->click();
    }
    EXPECT_EQ(Boxes(), QStringList{"保存 / 保存失败:Card1AxisPara.ini"});
    EXPECT_EQ(Read("ini/Card1AxisPara.ini"), before);
    EXPECT_NE(Class_CardPara::Instance()->m_DefaultSpd, 77);
    EXPECT_EQ(Sim().commandsNumbered(kMotorParamsEnd).size(), pushes) << "nothing new for the card";

    Widget<QPushButton>("pushButtonSave")->click();
    EXPECT_EQ(Boxes().size(), 1) << "the second press writes";
    EXPECT_EQ(AxisFile().value("SYSTEM/DefaultSpd"), "77");
    EXPECT_EQ(Class_CardPara::Instance()->m_DefaultSpd, 77);
    EXPECT_EQ(Sim().commandsNumbered(kMotorParamsEnd).size(), pushes + 1);
}

TEST_F(MotionSetTest, ALowerTopSpeedLowersTheSpeedsOfTheAxesInUse)
{
    Widget<QDoubleSpinBox>("doubleSpinBoxMaxSpd")->setValue(100);
    Widget<QDoubleSpinBox>("doubleSpinBoxMaxSpd")->setValue(200);
    Widget<QPushButton>("pushButtonSave")->click();
    const QMap<QString, QString> file = AxisFile();
    EXPECT_EQ(file.value("AXIS1/PtoPMoveHVel").toDouble(), 100) << "raising it again restores nothing";
    EXPECT_EQ(file.value("AXIS2/PtoPMoveHVel").toDouble(), 100);
    EXPECT_EQ(file.value("AXIS4/PtoPMoveHVel").toDouble(), 150) << "an axis beyond the count keeps its speed";
}
}
