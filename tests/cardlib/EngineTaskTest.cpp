// Marking tasks end to end against the simulated card.

#include "EngineTestSupport.h"

using EngineTask = EngineFixture;

TEST_F(EngineTask, SquareRunsAndEnds)
{
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    DOT3 square[] = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}, {-10, -10, 0}};
    ASSERT_EQ(TQ_MarkVector(square, 5, 0), 0);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    const SimCardTaskInfo info = Sim().taskInfo(Sim().CurrentTask());
    EXPECT_EQ(info.state, SIMCARD_TASK_FINISHED);
    EXPECT_EQ(info.blockErrors, 0u);
    EXPECT_EQ(info.endReport, 0x100u);
    const auto words = TaskWords(Sim());
    EXPECT_GT(words.size(), 100u);
    for (auto& m : Messages::Texts())
        ADD_FAILURE() << m;
}

TEST_F(EngineTask, DISABLED_Dump)
{
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    DOT3 line[] = {{0, 0, 0}, {1, 0, 0}};
    ASSERT_EQ(TQ_MarkVector(line, 2, 0), 0);
    ASSERT_EQ(TQ_MarkBufIO(1, 1, 0, 0), 0);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    for (auto& w : TaskWords(Sim()))
        printf("%8lld %s\n", (long long)w.time, Hex(w.word).c_str());
}
