/*
 * Drives a TQMoveCard against the recording fixture and checks what it asks of the card. It covers
 * each operation's export call with its argument order, which results pass the card's codes
 * through, and how axis status bits are translated. It also covers failed queries, stop waits, the
 * manual-mode pairing, and that the motion side opens only with the marking card. SetUp registers
 * the fixture's card as the marking-card instance the adapter reaches. Every table case clears the
 * recorded calls before it runs, so each compares only its own.
 */
#include "AdapterFixture.h"

#include "MarkCardInstance.h"
#include "TQMoveCard.h"

#include <functional>

namespace {
class MoveCardAdapterTest : public AdapterFixture
{
protected:
    void SetUp() override
    {
        AdapterFixture::SetUp();
        // The adapter reaches the card only through this registration; with it cleared, OpenCard
        // fails, as the last test shows.
        MarkCardInstance::SetMarkCardInstance(card.get());
    }
    void TearDown() override
    {
        // Cleared before the base teardown so no later test finds this fixture's card still
        // registered.
        MarkCardInstance::SetMarkCardInstance(nullptr);
        AdapterFixture::TearDown();
    }

    TQMoveCard motion;
};
}

TEST_F(MoveCardAdapterTest, OperationsReachTheCardInItsArgumentOrder)
{
    // Each row holds the operation, its return value and the exact calls recorded. AxisMoveTo(2,
    // 50, 20, 200) becomes AxisMove(2,200,20,20,50): the fourth argument first, the third twice,
    // the second last. A jog's sign picks the direction flag: −15 gives 0 with magnitude 15, and
    // 7.5 gives 1 with 7.5.
    const struct {
        const char* name;
        std::function<int(TQMoveCard&)> operation;
        int result;
        // Empty means the card was not asked. Stopping axis n raises only flag n of StopAxis's
        // four, so axis 3 gives (0,0,1,0), and StopToHome(2) uses the same call. Axes 0 and −1
        // return 0 unasked and axis 4 returns −1, while homing beyond axis 3 and WaitToHome return
        // 0 unasked.
        QStringList calls;
    } cases[] = {
        {"move", [](TQMoveCard& m) { return m.AxisMoveTo(2, 50.0, 20.0, 200.0); }, 0,
         {"TQ_VOR_AxisMove(2,200,20,20,50)"}},
        {"move beyond axis 3", [](TQMoveCard& m) { return m.AxisMoveTo(4, 50.0, 20.0, 200.0); }, -1, {}},
        {"jog backwards", [](TQMoveCard& m) { return m.AxisJOG(1, -15.0, 100.0); }, 0,
         {"TQ_VOR_AxisMoveJOG(1,0,100,0,15)"}},
        {"jog forwards", [](TQMoveCard& m) { return m.AxisJOG(5, 7.5, 50.0); }, 0,
         {"TQ_VOR_AxisMoveJOG(5,1,50,0,7.5)"}},
        {"jog at no speed", [](TQMoveCard& m) { return m.AxisJOG(1, 0.0, 10.0); }, 0,
         {"TQ_VOR_AxisMoveJOG(1,0,10,0,0)"}},
        {"stop axis 0", [](TQMoveCard& m) { return m.AxisStop(0); }, 0, {}},
        {"stop axis -1", [](TQMoveCard& m) { return m.AxisStop(-1); }, 0, {}},
        {"stop axis 1", [](TQMoveCard& m) { return m.AxisStop(1); }, 0, {"TQ_VOR_StopAxis(1,0,0,0)"}},
        {"stop axis 3", [](TQMoveCard& m) { return m.AxisStop(3); }, 0, {"TQ_VOR_StopAxis(0,0,1,0)"}},
        {"stop axis 4", [](TQMoveCard& m) { return m.AxisStop(4); }, -1, {}},
        {"home", [](TQMoveCard& m) { return m.AxisToHome(2); }, 0, {"TQ_VOR_SearchHome(2)"}},
        {"home beyond axis 3", [](TQMoveCard& m) { return m.AxisToHome(4); }, 0, {}},
        {"wait for home", [](TQMoveCard& m) { return m.WaitToHome(9); }, 0, {}},
        {"stop homing", [](TQMoveCard& m) { return m.StopToHome(2); }, 0, {"TQ_VOR_StopAxis(0,1,0,0)"}},
        {"stop all", [](TQMoveCard& m) { return m.StopAll(); }, 0, {"TQ_VOR_StopAxis(1,1,1,1)"}},
        {"set position", [](TQMoveCard& m) { return m.SetCurPos(5, 1.5); }, 0, {"TQ_VOR_SetCurPos(5,1.5)"}},
        {"queued move", [](TQMoveCard& m) {
             // Each axis's flag and target are sent, each followed by the shared 30 and 100: axis
             // 1 (1,10), axis 2 (0,0), axis 3 (1,5), axis 4 (0,2).
             m.XYZAMoveTo_Start(1, 10.0, 0, 0.0, 1, 5.0, 0, 2.0, 30.0, 100.0);
             return m.XYZAMoveTo_End();
         },
         0,
         {"TQ_MarkMotorStart(1,10,30,100,0,0,30,100,1,5,30,100,0,2,30,100)", "TQ_MarkMotorEnd()"}},
    };
    for (const auto& c : cases) {
        // Cleared per case so each comparison sees only that operation's calls.
        CardExports::ClearCalls();
        EXPECT_EQ(c.operation(motion), c.result) << c.name;
        EXPECT_EQ(CardCalls(), c.calls) << c.name;
    }
}

TEST_F(MoveCardAdapterTest, CardCodesComeBackWhereTheOperationReportsThem)
{
    // The card's answers are arranged so the results show which operations return the code (move,
    // stop-all, queued end, parameter update) and which return 0 regardless (homing, single-axis
    // stop).
    CardExports::SetResults("TQ_VOR_AxisMove", {12});
    CardExports::SetResults("TQ_VOR_StopAxis", {1});
    CardExports::SetResults("TQ_MarkMotorEnd", {19});
    CardExports::SetResults("TQ_VOR_SearchHome", {3});
    CardLibRecorder::SetMotorParaResult(7);
    EXPECT_EQ(motion.AxisMoveTo(1, 1, 1, 1), 12);
    EXPECT_EQ(motion.StopAll(), 1);
    EXPECT_EQ(motion.XYZAMoveTo_End(), 19);
    EXPECT_EQ(motion.UpdateCardParam(), 7);
    EXPECT_EQ(motion.AxisToHome(1), 0);
    EXPECT_EQ(motion.AxisStop(1), 0);
}

TEST_F(MoveCardAdapterTest, StatusBitsAreTranslatedForTheMotionInterface)
{
    // Axis 2 reports bits 0, 2, 4 and 10, and axis 3 reports bits 3 and 10. The adapter's status
    // uses a different layout, 0x440 and 0x80, which IMoveCardBase's helpers read.
    CardExports::SetAxis(2, (1u << 0) | (1u << 2) | (1u << 4) | (1u << 10), 12.5);
    CardExports::SetAxis(3, (1u << 3) | (1u << 10), -4);

    double pos = 0;
    int status = 0;
    EXPECT_EQ(motion.AxisGetInfo(2, pos, status), 0);
    EXPECT_EQ(status, 0x440);
    EXPECT_EQ(pos, 12.5);
    EXPECT_TRUE(IMoveCardBase::IsPositiveLimit(status));
    EXPECT_TRUE(IMoveCardBase::IsDriverAlarm(status));
    // AxisIsStop gives 1 for the status with bit 4, and 0 for axis 3 without it.
    EXPECT_EQ(motion.AxisIsStop(2), 1);

    EXPECT_EQ(motion.AxisGetInfo(3, pos, status), 0);
    EXPECT_EQ(status, 0x80);
    EXPECT_EQ(motion.AxisIsStop(3), 0);
    EXPECT_EQ(motion.GetAxisPos(3), -4);
    EXPECT_EQ(motion.AxisGetAltPos(3, pos), 0);
    EXPECT_EQ(pos, -4);

    // Beyond axis 3 nothing is asked and the outputs stay as they were.
    CardExports::ClearCalls();
    // Sentinel values show that axis 4 writes neither output.
    pos = 99;
    status = 77;
    EXPECT_EQ(motion.AxisGetInfo(4, pos, status), 0);
    EXPECT_EQ(motion.AxisGetAltPos(4, pos), 0);
    EXPECT_EQ(motion.GetAxisPos(4), 0.0);
    EXPECT_EQ(motion.AxisIsStop(4), 0);
    EXPECT_EQ(pos, 99);
    EXPECT_EQ(status, 77);
    EXPECT_TRUE(CardCalls().isEmpty());
}

TEST_F(MoveCardAdapterTest, AFailedQueryIsReportedAndLeavesThePositionAlone)
{
    const struct {
        const char* name;
        const char* failing;
        std::function<int(TQMoveCard&, double&)> read;
    } cases[] = {
        {"info, status unanswered", "TQ_VOR_GetAxisSts",
         [](TQMoveCard& m, double& pos) {
             // Starts nonzero to show that a failed status query zeroes the status but not the
             // position.
             int status = 5;
             const int result = m.AxisGetInfo(1, pos, status);
             EXPECT_EQ(status, 0);
             return result;
         }},
        {"info, position unanswered", "TQ_VOR_GetAxisPos",
         [](TQMoveCard& m, double& pos) {
             int status = 0;
             return m.AxisGetInfo(1, pos, status);
         }},
        {"encoder position unanswered", "TQ_VOR_GetAxisPos",
         [](TQMoveCard& m, double& pos) { return m.AxisGetAltPos(1, pos); }},
    };
    for (const auto& c : cases) {
        // Reset for each case so only the named query fails with 1 while the other answers 0.
        CardExports::SetAxis(1, 1u << 4, 8);
        for (const char* query : {"TQ_VOR_GetAxisSts", "TQ_VOR_GetAxisPos"})
            CardExports::SetResults(query, {qstrcmp(query, c.failing) == 0 ? 1 : 0});
        double pos = 5;
        EXPECT_EQ(c.read(motion, pos), 1) << c.name;
        EXPECT_EQ(pos, 5) << c.name;
    }

    // The stop wait and the plain position read take a failure as standing at 0.
    CardExports::SetResults("TQ_VOR_GetAxisSts", {1});
    CardExports::SetResults("TQ_VOR_GetAxisPos", {1});
    EXPECT_EQ(motion.AxisIsStop(1), 0);
    EXPECT_EQ(motion.GetAxisPos(1), 0.0);
}

TEST_F(MoveCardAdapterTest, WaitingForAStopPollsUntilTheAxisStands)
{
    CardExports::SetAxis(2, 1u << 4, 0);
    int polls = 0;
    // The third status read switches the axis to bit 10 alone, so the wait returns after exactly
    // three polls.
    CardExports::OnCall("TQ_VOR_GetAxisSts", [&] {
        if (++polls == 3)
            CardExports::SetAxis(2, 1u << 10, 0);
    });
    motion.WaitAxisStop(2);
    EXPECT_EQ(polls, 3);

    // A card that stops answering ends the wait too.
    polls = 0;
    CardExports::OnCall("TQ_VOR_GetAxisSts", [&] { ++polls; });
    CardExports::SetAxis(2, 1u << 4, 0);
    // The first read answers 0 with bit 4 still set and the second fails with 1, which ends the
    // wait at two polls.
    CardExports::SetResults("TQ_VOR_GetAxisSts", {0, 1});
    motion.WaitAxisStop(2);
    EXPECT_EQ(polls, 2);
}

TEST_F(MoveCardAdapterTest, ManualModeOneReturnsOnlyTheAxisLastPutIntoModeZero)
{
    // G sends mode 0 with the axis and a fourth value (1 for 0.3, 2 for 2.7). T sends mode 1 with
    // the same values, but only for the axis last sent to G, so T(1) here records nothing.
    EXPECT_EQ(motion.AxisChangeToG(2, 0.3), 0);
    EXPECT_EQ(motion.AxisChangeToT(1), 0);
    EXPECT_EQ(motion.AxisChangeToT(2), 0);
    motion.AxisChangeToG(1, 2.7);
    motion.AxisChangeToT(1);
    EXPECT_EQ(CardCalls(), (QStringList{"TQ_VOR_SetSTKManualMode(0,1,2,1)", "TQ_VOR_SetSTKManualMode(1,1,2,1)",
                                        "TQ_VOR_SetSTKManualMode(0,1,1,2)", "TQ_VOR_SetSTKManualMode(1,1,1,2)"}));
}

TEST_F(MoveCardAdapterTest, TheMotionCardIsOpenExactlyWhenTheMarkingCardWas)
{
    EXPECT_FALSE(motion.OpenCard());
    EXPECT_FALSE(motion.IsCardOpen());
    // The motor parameters are read even when the open fails.
    EXPECT_EQ(CardLibRecorder::MotorParaCalls(), 1);

    ASSERT_TRUE(card->OpenCard());
    EXPECT_TRUE(motion.OpenCard());
    EXPECT_TRUE(motion.IsCardOpen());
    EXPECT_EQ(CardLibRecorder::MotorParaCalls(), 2);

    // Neither close clears the motion side's open state.
    card->CloseCard();
    motion.CloseCard();
    EXPECT_TRUE(motion.IsCardOpen());

    MarkCardInstance::SetMarkCardInstance(nullptr);
    EXPECT_FALSE(motion.OpenCard());
}
