// Motion steps through the real card adapter, motion card and card library
// onto the simulated card's axes.
#include "CardOnSimFixture.h"
#include "../cardlib/EngineTestSupport.h"

#include "Class_CardPara.h"
#include "DialogChildren.h"
#include "MarkCardInstance.h"
#include "MarkMotionSet.h"
#include "MarkShapeContainer.h"
#include "MarkToolCCD.h"
#include "MarkToolCCDSet.h"
#include "MarkToolLine.h"
#include "MarkToolMotion.h"
#include "MarkToolSetMotionPos.h"
#include "ModalSeam.h"
#include "MoveCardManager.h"
#include "TQMoveCard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>

namespace {
class StepsOnSimTest : public CardOnSimFixture
{
protected:
    void SetUp() override
    {
        CardOnSimFixture::SetUp();
        // Logical axes 0 to 3 are the card's axes 1 to 4.
        QByteArray axes = "[SYSTEM]\nEnableMove=1\nAxisCount=4\n";
        // Writes one section per card axis, each carrying its own number as its axis number.
        for (int axis = 1; axis <= 4; ++axis)
            axes += "[AXIS" + QByteArray::number(axis) + "]\nAxisNo=" + QByteArray::number(axis) + "\n";
        ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini", axes));
        // The axis file must be written before ReadParaData reads it, and both come before the
        // motion card is opened.
        Class_CardPara::Instance()->ReadParaData(0);
        SystemParam::Instance()->SetCanvas(100, 100, 0, 0);
        ASSERT_TRUE(card->OpenCard());
        MarkCardInstance::SetMarkCardInstance(card.get());
        // The manager opens the instance registered just before the call, so this order is needed.
        MoveCardManager::Instance()->SetMoveCardInstance(&motion);
        ASSERT_TRUE(MoveCardManager::Instance()->OpenCard());
        layers = OwnLayers();
    }
    void TearDown() override
    {
        // Undoes what SetUp installed, the motion card first and then the mark card, before the
        // base fixture tears down.
        ModalSeam::Install(nullptr);
        MoveCardManager::Instance()->SetMoveCardInstance(nullptr);
        MoveCardManager::Instance()->OpenCard();
        MarkCardInstance::SetMarkCardInstance(nullptr);
        CardOnSimFixture::TearDown();
    }

    bool Run() { return RunDocument(doc, layers); }

    SimCardAxis Axis(int n)
    {
        // Starts from zeros, so a failed read gives a zeroed axis rather than garbage.
        SimCardAxis axis{};
        Sim().GetAxis(n, &axis);
        return axis;
    }

    TQMoveCard motion;
    LayerParamEx layers;
    MarkShapeContainer doc;
};

// Negative starts are clamped to 0, so a -1 from an earlier failed search scans from the beginning
// rather than indexing out of range. Returns -1 when no word matches.
int FirstAfter(const std::vector<EngineWord>& words, int from, uint32_t mask, uint32_t value)
{
    for (int i = std::max(from, 0); i < static_cast<int>(words.size()); ++i)
        if ((words[i].word & mask) == value)
            return i;
    return -1;
}
}

TEST_F(StepsOnSimTest, AMotionStepMovesTheAxesAndSettlesBeforeTheNextObject)
{
    auto* step = new MarkToolMotion;
    step->m_Speed = 50;
    step->m_Acc = 500;
    step->m_DelayTime = 250;
    step->m_AxisMove[0].m_dbPos = 10;
    step->m_AxisMove[1].m_dbPos = 20;
    // Logical axis 2 is disabled, so card axis 3 must not move. Logical axes 0 and 1 are card axes
    // 1 and 2, which reach positions 10 and 20.
    step->m_AxisMove[2].m_bEnable = false;
    step->m_AxisMove[2].m_dbPos = 30;
    doc.AddMarkTool(new MarkTool(step));
    doc.AddMarkTool(new MarkTool(new MarkToolLine({QPointF(-5, 0), QPointF(5, 0)})));

    EXPECT_TRUE(Run());
    const SimCardTaskInfo task = Sim().taskInfo(Sim().CurrentTask());
    EXPECT_EQ(task.state, SIMCARD_TASK_FINISHED);
    EXPECT_EQ(task.endReport, 0x0100u);
    EXPECT_EQ(Axis(1).moves, 1u);
    EXPECT_EQ(Axis(2).moves, 1u);
    EXPECT_EQ(Axis(3).moves, 0u);
    EXPECT_NEAR(motion.GetAxisPos(1), 10.0, 0.01);
    EXPECT_NEAR(motion.GetAxisPos(2), 20.0, 0.01);

    // The start of the move, the request for the in-position wait, then the
    // line's first scanner word a quarter of a second later.
    const std::vector<EngineWord> words = TaskWords(Sim());
    const int start = FirstAfter(words, 0, 0xFF000000, 0x84000000);
    const int inPosition = FirstAfter(words, start, 0xFFFFFFFF, 0x85000001);
    const int wait = FirstAfter(words, inPosition, 0xFFF07FFF, 0x51600020);
    const int line = FirstAfter(words, wait, 0xFF000000, 0x01000000);
    ASSERT_GE(start, 0);
    ASSERT_GT(inPosition, start);
    ASSERT_GT(wait, inPosition);
    ASSERT_GT(line, wait);
    // The 250 in m_DelayTime is expected as a gap of at least 250000 and under 260000 time units
    // between the wait word and the line's first word.
    const int64_t settle = words[line].time - words[wait].time;
    EXPECT_GE(settle, 250000);
    EXPECT_LT(settle, 260000);
}

TEST_F(StepsOnSimTest, ASetPositionStepSetsTheAxisRegister)
{
    // Logical axis 1 is card axis 2. Its register becomes 12.5 without a move, and card axis 1
    // stays at 0.
    auto* step = new MarkToolSetMotionPos;
    step->m_AxisEnable[1] = true;
    step->m_AxisPos[1] = 12.5;
    doc.AddMarkTool(new MarkTool(step));
    EXPECT_TRUE(Run());
    EXPECT_NEAR(motion.GetAxisPos(2), 12.5, 0.01);
    EXPECT_NEAR(motion.GetAxisPos(1), 0, 0.01);
    EXPECT_EQ(Axis(2).moves, 0u);
}

TEST_F(StepsOnSimTest, MoveToInTheMotionDialogDrivesTheEnabledAxesUnderTheWaitDialog)
{
    ModalSeam::Install(&answers);
    MarkToolMotion step;
    for (AxisMove& row : step.m_AxisMove)
        row.m_bEnable = false;
    MarkMotionSet dialog(&step, nullptr);
    // Only card axes 1 and 3 are checked, so axis 2's value of 6 is not applied.
    Child<QCheckBox>(dialog, "checkBoxEnable1")->setChecked(true);
    Child<QCheckBox>(dialog, "checkBoxEnable1_3")->setChecked(true);
    Child<QDoubleSpinBox>(dialog, "doubleSpinBoxPos1")->setValue(5);
    Child<QDoubleSpinBox>(dialog, "doubleSpinBoxPos1_2")->setValue(6);
    Child<QDoubleSpinBox>(dialog, "doubleSpinBoxPos1_3")->setValue(7);
    Child<QDoubleSpinBox>(dialog, "doubleSpinBoxSpd")->setValue(50);
    Child<QDoubleSpinBox>(dialog, "doubleSpinBoxACC")->setValue(500);
    QString title;
    // Runs the wait dialog itself and records its title, so the move completes while that dialog
    // is open.
    answers.AnswerNextDialog([&title](QDialog& wait) {
        title = wait.windowTitle();
        return wait.exec();
    });
    Click(dialog, "pushButtonMove2Dst");
    EXPECT_EQ(answers.DialogsAsked(), 1);
    EXPECT_EQ(title, QString::fromUtf8("等待运动完成"));
    EXPECT_EQ(Axis(1).moves, 1u);
    EXPECT_EQ(Axis(2).moves, 0u);
    EXPECT_EQ(Axis(3).moves, 1u);
    EXPECT_NEAR(motion.GetAxisPos(1), 5, 0.01);
    EXPECT_NEAR(motion.GetAxisPos(3), 7, 0.01);
    // Move-to uses the dialog's values only; the step's own enable flags stay false.
    EXPECT_FALSE(step.m_AxisMove[0].m_bEnable);
}

TEST_F(StepsOnSimTest, GoInTheCameraDialogMovesTheGalvoToThePhotoPosition)
{
    // Index 4 of forty photo positions is the only one set, and the combo box selects it.
    QVector<QPointF> positions(40, QPointF(0, 0));
    positions[4] = QPointF(7.5, -8.25);
    SystemParam::Instance()->SetCCDPos(positions);
    MarkToolCCD step;
    MarkToolCCDSet dialog(&step, nullptr);
    Child<QComboBox>(dialog, "comboBoxCCDPos")->setCurrentIndex(4);
    SimCardScanner before{};
    Sim().GetScanner(&before);
    Click(dialog, "pushButtonMove2");
    SimCardScanner after{};
    Sim().GetScanner(&after);
    // Go makes exactly one immediate scanner move, which ends within 2 units of the drive value of
    // the photo position.
    EXPECT_EQ(after.immediateMoves, before.immediateMoves + 1);
    EXPECT_NEAR(double(after.x), double(Drive(7.5)), 2);
    EXPECT_NEAR(double(after.y), double(Drive(-8.25)), 2);
}
