// The motion and set-axis-position steps on the recording cards: what
// reaches the motion card, and where that falls among the list operations.
#include "StepsTestSupport.h"

#include "MarkToolMotion.h"
#include "MarkToolSetMotionPos.h"
#include "MoveCardManager.h"

namespace {
// Notes how many marking-card calls had been made when a position was set.
class PositionWatch : public FakeMoveCard
{
public:
    // Keeps a reference to the fixture's marking card. That card is built before this watch, which
    // is a member of the derived fixture, so it is never read before it exists.
    explicit PositionWatch(FakeMarkCard& card) : m_card(card) {}
    int SetCurPos(int axis, double pos) override
    {
        // The marking-card call count is taken before the position is passed on. In the first
        // test, {1, 1} means both positions were set after exactly one marking call, the
        // StartMark(1) flush.
        setAfter.append(m_card.Calls().size());
        return FakeMoveCard::SetCurPos(axis, pos);
    }
    // One entry per SetCurPos call, in call order.
    QVector<int> setAfter;

private:
    FakeMarkCard& m_card;
};

class MotionStepTest : public StepFixture
{
protected:
    void SetUp() override
    {
        StepFixture::SetUp();
        // Puts the watch in place of the motion card the base SetUp installed. OpenCard then opens
        // the watch, so every motion call of a step lands in its log.
        MoveCardManager::Instance()->SetMoveCardInstance(&watch);
        watch.EnableMove(true);
        ASSERT_TRUE(MoveCardManager::Instance()->OpenCard());
        // Opening the card leaves calls of its own. Clearing them and the position entries leaves
        // only the step's calls for the checks.
        watch.ClearCalls();
        watch.setAfter.clear();
        // Comes last because it clears the marking card's log after putting the run in progress
        // with its list open.
        BeginRun();
    }

    // Builds a motion step with speed 50, acceleration 500 and row positions 10, 20, …, 80. The
    // expected StartSub strings read these back: 1,10,1,20,1,30 are the first three rows, and
    // 50,500 close the call.
    static MarkToolMotion Motion(int mode, int delayMs)
    {
        MarkToolMotion step;
        step.m_MotionType = MotionType(mode);
        step.m_DelayTime = delayMs;
        step.m_Speed = 50;
        step.m_Acc = 500;
        for (int row = 0; row < 8; ++row)
            step.m_AxisMove[row].m_dbPos = 10 * (row + 1);
        return step;
    }

    PositionWatch watch{card};
};
}

TEST_F(MotionStepTest, SetAxisPositionSetsTheFirstThreeAxesAfterTheQueuedMarking)
{
    MarkToolSetMotionPos step;
    // Axis 0 and axes 2 to 7 are enabled and axis 1 is not. Only the two enabled axes among the
    // first three are expected to be set: 0 and 2, as physical 1 and 3.
    bool enable[8] = {true, false, true, true, true, true, true, true};
    double pos[8] = {1.5, 2, 12.5, 4, 5, 6, 7, 8};
    step.SetParam(enable, pos);
    EXPECT_EQ(Outcome(Mark(step)), "0,0,0");
    // One flush per axis handled; after the first no list is open.
    EXPECT_EQ(card.Calls(), QStringList({"StartMark(1)", "InitList(0,1)"}));
    EXPECT_EQ(watch.Calls(), QStringList({"SetCurPos(1,1.5)", "SetCurPos(3,12.5)"}));
    EXPECT_EQ(watch.setAfter, QVector<int>({1, 1}));

    struct Row {
        int axisCount;
        QStringList positions;
    };
    // Two configured axes leave only the first position. Nine give the same result as the default
    // four, since only the first three axes are handled.
    for (const Row& row : {Row{2, {"SetCurPos(1,1.5)"}}, Row{9, {"SetCurPos(1,1.5)", "SetCurPos(3,12.5)"}}}) {
        SCOPED_TRACE(row.axisCount);
        ConfigureAxes(row.axisCount);
        BeginRun();
        watch.ClearCalls();
        Mark(step);
        EXPECT_EQ(watch.Calls(), row.positions);
        EXPECT_EQ(card.Calls(), QStringList({"StartMark(1)", "InitList(0,1)"}));
    }

    // No axis: nothing is flushed or set, and the list is opened all the
    // same (shown here with the list closed before; an open one stays).
    ConfigureAxes(0);
    BeginRun();
    // StartMark closes the list BeginRun opened, and the log is then cleared. InitList alone can
    // then appear, with no flush before it.
    card.StartMark();
    card.ClearCalls();
    watch.ClearCalls();
    Mark(step);
    EXPECT_TRUE(watch.Calls().isEmpty());
    EXPECT_EQ(card.Calls(), QStringList({"InitList(0,1)"}));

    ConfigureAxes(3);
    BeginRun();
    watch.ClearCalls();
    // A default step enables no axis. With three axes configured, the flush and the reopened list
    // still appear while no position is set.
    MarkToolSetMotionPos none;
    Mark(none);
    EXPECT_TRUE(watch.Calls().isEmpty());
    EXPECT_EQ(card.Calls(), QStringList({"StartMark(1)", "InitList(0,1)"}));
}

TEST_F(MotionStepTest, MotionQueuesTheStartTheWaitAndTheSettleByMode)
{
    const QString start3 = "XYZAMoveTo_StartSub(1,10,1,20,1,30,0,0,50,500)";
    struct Row {
        const char* what;
        int mode;
        int axisCount;
        int delayMs;
        QStringList motionCalls;
        QStringList cardCalls;
    };
    const Row rows[] = {
        {"blocking", 0, 4, 250, {start3, "XYZAMoveTo_EndSub"}, {"AddBufDelaySub(250000)"}},
        {"start only", 1, 4, 250, {start3}, {}},
        {"wait only", 2, 4, 250, {"XYZAMoveTo_EndSub"}, {"AddBufDelaySub(250000)"}},
        {"no settle", 0, 4, 0, {start3, "XYZAMoveTo_EndSub"}, {}},
        {"negative settle", 0, 4, -5, {start3, "XYZAMoveTo_EndSub"}, {}},
        {"two axes", 1, 2, 0, {"XYZAMoveTo_StartSub(1,10,1,20,0,0,0,0,50,500)"}, {}},
        {"no axes", 0, 0, 0, {"XYZAMoveTo_StartSub(0,0,0,0,0,0,0,0,50,500)", "XYZAMoveTo_EndSub"}, {}},
        {"unknown mode", 5, 4, 250, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ConfigureAxes(row.axisCount);
        BeginRun();
        watch.ClearCalls();
        MarkToolMotion step = Motion(row.mode, row.delayMs);
        EXPECT_EQ(Outcome(Mark(step)), "0,0,0");
        EXPECT_EQ(watch.Calls(), row.motionCalls);
        EXPECT_EQ(card.Calls(), row.cardCalls);
    }
}

TEST_F(MotionStepTest, DisabledRowsStayPutAndSavingTakesTheStepsSpeed)
{
    MarkToolMotion step = Motion(1, 0);
    // A disabled row goes out as 0,0 in its slot, even though its position is 20.
    step.m_AxisMove[1].m_bEnable = false;
    step.m_AxisMove[1].m_dbSpeed = 999;
    Mark(step);
    EXPECT_EQ(watch.Calls(), QStringList({"XYZAMoveTo_StartSub(1,10,0,0,1,30,0,0,50,500)"}));
    // Saving writes the step's speed of 50 into every row. The 999 set on the disabled row does
    // not survive.
    RecordBody(step);
    EXPECT_EQ(step.m_AxisMove[1].m_dbSpeed, 50);

    // A copy keeps the mode; the settle time comes from the settings.
    std::unique_ptr<IMarkToolBase> copy(step.Clone());
    EXPECT_EQ(int(dynamic_cast<MarkToolMotion&>(*copy).m_MotionType), 1);
    EXPECT_EQ(RecordBody(*copy), RecordBody(step));
}
