/*
 * Runs TQMoveCard against the simulated card, checking the counters the simulator keeps per axis
 * rather than call text. SetUp registers the marking card, opens it, then opens the motion side,
 * which succeeds only once the marking card is open. Axis() copies one axis's state from the
 * simulator.
 */
#include "CardOnSimFixture.h"

#include "MarkCardInstance.h"
#include "TQMoveCard.h"

namespace {
class MoveCardOnSimTest : public CardOnSimFixture
{
protected:
    void SetUp() override
    {
        CardOnSimFixture::SetUp();
        MarkCardInstance::SetMarkCardInstance(card.get());
        ASSERT_TRUE(card->OpenCard());
        ASSERT_TRUE(motion.OpenCard());
    }
    void TearDown() override
    {
        MarkCardInstance::SetMarkCardInstance(nullptr);
        CardOnSimFixture::TearDown();
    }

    SimCardAxis Axis(int n)
    {
        SimCardAxis axis{};
        Sim().GetAxis(n, &axis);
        return axis;
    }

    TQMoveCard motion;
};
}

TEST_F(MoveCardOnSimTest, MovesJogsHomesAndStopsAxesOnTheCard)
{
    EXPECT_EQ(motion.AxisMoveTo(1, 10.0, 20.0, 100.0), 0);
    EXPECT_EQ(Axis(1).moves, 1u);
    EXPECT_NEAR(motion.GetAxisPos(1), 10.0, 0.01);

    motion.AxisJOG(2, -5.0, 50.0);
    EXPECT_EQ(Axis(2).jogs, 1u);
    // The jog leaves the axis moving, so AxisIsStop gives 1 until the stop.
    EXPECT_EQ(motion.AxisIsStop(2), 1);
    motion.AxisStop(2);
    EXPECT_EQ(Axis(2).stops, 1u);
    EXPECT_EQ(motion.AxisIsStop(2), 0);

    motion.AxisToHome(3);
    EXPECT_EQ(Axis(3).homings, 1u);

    EXPECT_EQ(motion.StopAll(), 0);
    // StopAll reaches every axis, so axes 1 and 3, not stopped before, count one stop each.
    EXPECT_EQ(Axis(1).stops, 1u);
    EXPECT_EQ(Axis(3).stops, 1u);

    motion.SetCurPos(1, 12.5);
    double pos = 0;
    EXPECT_EQ(motion.AxisGetAltPos(1, pos), 0);
    EXPECT_NEAR(pos, 12.5, 0.01);

    // Axis 4 is beyond what the adapter moves; nothing reaches the card.
    const uint32_t commands = Sim().CommandCount();
    // Axis 4 returns −1 before any command is issued, so the simulator's count is unchanged.
    EXPECT_EQ(motion.AxisMoveTo(4, 1.0, 1.0, 1.0), -1);
    EXPECT_EQ(static_cast<uint32_t>(Sim().CommandCount()), commands);
}

TEST_F(MoveCardOnSimTest, AxisStatusIsTranslatedAndAStopEndsTheWait)
{
    Sim().SetAxisStatus(2, (1 << 0) | (1 << 2) | (1 << 4));
    double pos = -1;
    int status = 0;
    EXPECT_EQ(motion.AxisGetInfo(2, pos, status), 0);
    EXPECT_EQ(status, 0x440);
    EXPECT_EQ(motion.AxisIsStop(2), 1);

    // The axis stays busy for three status polls, so WaitAxisStop must keep polling until the
    // simulator reports it stopped.
    Sim().SetAxisStatus(2, -1);
    Sim().SetAxisBusyPolls(3);
    motion.AxisMoveTo(2, 4.0, 10.0, 100.0);
    motion.WaitAxisStop(2);
    EXPECT_EQ(motion.AxisIsStop(2), 0);
}

TEST_F(MoveCardOnSimTest, AMoveQueuedIntoAMarkingTaskReachesTheCard)
{
    // The queued move goes into a marking list and runs only when StartMark executes it. Axes
    // whose flag is 0 are not moved.
    card->InitList(0);
    motion.XYZAMoveTo_Start(1, 10.0, 1, 20.0, 0, 0.0, 0, 0.0, 50.0, 500.0);
    EXPECT_EQ(motion.XYZAMoveTo_End(), 0);
    card->StartMark();

    const SimCardTaskInfo task = Sim().taskInfo(Sim().CurrentTask());
    EXPECT_EQ(task.state, SIMCARD_TASK_FINISHED);
    EXPECT_EQ(Axis(1).moves, 1u);
    EXPECT_EQ(Axis(2).moves, 1u);
    EXPECT_EQ(Axis(3).moves, 0u);
    EXPECT_NEAR(motion.GetAxisPos(1), 10.0, 0.01);
    EXPECT_NEAR(motion.GetAxisPos(2), 20.0, 0.01);
}
