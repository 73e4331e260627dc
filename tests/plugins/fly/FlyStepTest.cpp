// The fly step: what it appends to the card list for each operation, in the
// absolute and the relative encoder variant and in both types, the search
// for the wait step that makes a run repeat, and its record.
#include "Conveyra.h"
#include "MarkingTestSupport.h"
#include "PluginCardCalls.h"
#include "QStringPrinter.h"
#include "SystemParam.h"
#include "ToolFactory.h"

#include <memory>

namespace {
class FlyStepTest : public MarkingFixture
{
protected:
    void SetUp() override
    {
        MarkingFixture::SetUp();
        PluginCardCalls::Reset();
    }

    // Builds a step on the stack with only operation and type set; every other field keeps its
    // constructor default. For example, Fly(WaitEncode) marks as TQ_MarkEncWait(100) because the
    // fresh record's position line is 100.
    static Conveyra Fly(int operation, int type = Conveyra::NormalFly)
    {
        Conveyra step;
        step.m_FlyOperation = operation;
        step.m_FlyType = type;
        return step;
    }

    // The calls the step makes, with the encoder range on or off.
    QStringList Calls(Conveyra& step, bool absolute, LayerParamEx* table = nullptr, MarkToolResult* result = nullptr)
    {
        // The encoder range switch is global and is read when Mark runs, so it must be set before
        // each call; true selects the absolute variant and false the relative one.
        SystemParam::Instance()->FlyMarkSetEncRangeEn(absolute);
        // Resets the recorder again so that a step reused across several Calls reports only the
        // calls from this Mark.
        PluginCardCalls::Reset();
        // Marks with an empty tool list and index 0, so operations that search the run list have
        // nothing to find.
        const MarkToolResult r = step.Mark(&card, table, {}, 0);
        if (result)
            *result = r;
        return PluginCardCalls::Calls();
    }

    // A run list of fly steps, made from (operation, type) pairs.
    void Steps(const QVector<QPair<int, int>>& steps)
    {
        // Drops the previous row's steps so each row starts from an empty run list. Each step is a
        // copy of Fly's result, owned by its MarkTool.
        doc.ReleaseData();
        for (const auto& s : steps)
            doc.AddMarkTool(new MarkTool(new Conveyra(Fly(s.first, s.second))));
    }
    // The static_cast holds only for indices filled by Steps, where every tool is a Conveyra.
    Conveyra& At(int index) { return static_cast<Conveyra&>(*doc[index]->GetTool()); }

    // A fly record after its class and module lines.
    static QStringList RecordAfterModule(const QStringList& body) { return NewToolBaseLines("FlyMark") + body; }

    // Packs status, action and target into one string so a whole result compares at once; a found
    // wait at index 2 reads "1,3,2".
    static QString Outcome(const MarkToolResult& r)
    {
        return QStringLiteral("%1,%2,%3").arg(r.m_nStatus).arg(r.m_nAction).arg(r.m_nTarget);
    }

    MarkShapeContainer doc;
};
}

TEST_F(FlyStepTest, EveryOperationAppendsItsCommands)
{
    struct Row {
        const char* what;
        int operation;
        int type;
        bool absolute;
        QStringList calls;
    };
    const QStringList reset = {"TQ_MarkEncReset()"};
    // In these rows type 2 behaves like NormalFly. A follow-mode reset adds a scan move to the
    // jump point. Operation 9 in follow mode is expected to act like a follow-mode reset. In the
    // relative variant, reset, fly on and fly off all give the reset call, and a wait becomes
    // TQ_MarkFlyOnEnc.
    const Row rows[] = {
        {"reset", Conveyra::ResetEncoder, Conveyra::NormalFly, true, reset},
        {"reset, follow", Conveyra::ResetEncoder, Conveyra::FollowMode, true,
         {"TQ_MarkEncReset()", "TQ_MarkBufScanPos(1.5,-2,0,0)"}},
        {"reset, type 2", Conveyra::ResetEncoder, 2, true, reset},
        {"fly on", Conveyra::OpenFlyInBuf, Conveyra::NormalFly, true, {"TQ_MarkFlySwitch(1)"}},
        {"fly on, follow", Conveyra::OpenFlyInBuf, Conveyra::FollowMode, true, {"TQ_MarkLaserByEnc(0,1,10000,10,370)"}},
        {"fly on, type 2", Conveyra::OpenFlyInBuf, 2, true, {"TQ_MarkFlySwitch(1)"}},
        {"fly off", Conveyra::CloseFlyInBuf, Conveyra::NormalFly, true, {"TQ_MarkFlySwitch(0)"}},
        {"fly off, follow", Conveyra::CloseFlyInBuf, Conveyra::FollowMode, true, {"TQ_MarkFlySwitch(0)"}},
        {"wait", Conveyra::WaitEncode, Conveyra::NormalFly, true, {"TQ_MarkEncWait(100)"}},
        {"wait, follow", Conveyra::WaitEncode, Conveyra::FollowMode, true, {"TQ_MarkEncWait(100)"}},
        {"unknown operation", 9, Conveyra::FollowMode, true, {"TQ_MarkEncReset()", "TQ_MarkBufScanPos(1.5,-2,0,0)"}},
        {"relative reset, follow", Conveyra::ResetEncoder, Conveyra::FollowMode, false, reset},
        {"relative fly on", Conveyra::OpenFlyInBuf, Conveyra::FollowMode, false, reset},
        {"relative fly off", Conveyra::CloseFlyInBuf, Conveyra::NormalFly, false, reset},
        {"relative wait", Conveyra::WaitEncode, Conveyra::NormalFly, false, {"TQ_MarkFlyOnEnc(100,1,1,1)"}},
        {"relative wait, follow", Conveyra::WaitEncode, Conveyra::FollowMode, false, {"TQ_MarkFlyOnEnc(100,1,1,1)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Conveyra step = Fly(row.operation, row.type);
        // The jump point is set on every row so that a follow-mode reset shows it: 1.5 and -2
        // appear as TQ_MarkBufScanPos(1.5,-2,0,0).
        step.m_JumpX = 1.5;
        step.m_JumpY = -2;
        MarkToolResult result;
        EXPECT_EQ(Calls(step, row.absolute, nullptr, &result), row.calls);
        // No operation in this table asks the run to jump, so every row reports 0,0,0.
        EXPECT_EQ(Outcome(result), "0,0,0");
    }
    // The step never touches the card object itself.
    EXPECT_TRUE(card.Calls().isEmpty());
}

TEST_F(FlyStepTest, AbsoluteWaitsCarryTheDirectionAndKeepAPositionOfAtLeastOne)
{
    struct Row {
        int position;
        int direction;
        const char* call;
        int kept;
    };
    // In the absolute wait, directions 1 and 3 add 2^31 to the position and directions 0 and 2 add
    // nothing. For example, 500 with direction 1 gives 500 + 2147483648 = 2147484148. Positions of
    // 0 and -7 are raised to 1, both in the call and in the stored value, so -7 with direction 1
    // gives 2147483649.
    const Row rows[] = {
        {500, 1, "TQ_MarkEncWait(2147484148)", 500}, {500, 0, "TQ_MarkEncWait(500)", 500},
        {0, 0, "TQ_MarkEncWait(1)", 1},              {-7, 1, "TQ_MarkEncWait(2147483649)", 1},
        {500, 3, "TQ_MarkEncWait(2147484148)", 500}, {500, 2, "TQ_MarkEncWait(500)", 500},
    };
    for (const Row& row : rows) {
        Conveyra step = Fly(Conveyra::WaitEncode);
        step.SetEncPos(row.position);
        step.m_EncDir = row.direction;
        EXPECT_EQ(Calls(step, true), QStringList({row.call})) << row.position << " " << row.direction;
        EXPECT_EQ(step.EncPos(), row.kept);
    }
    // The raised position is what the next save writes.
    Conveyra raised = Fly(Conveyra::WaitEncode);
    raised.SetEncPos(0);
    Calls(raised, true);
    EXPECT_EQ(RecordBody(raised).value(5), "1");

    // The relative wait takes any distance as it is, without direction.
    Conveyra relative = Fly(Conveyra::WaitEncode);
    relative.SetEncPos(0);
    relative.m_EncDir = 1;
    // The relative variant neither raises the position nor applies direction, and the stored -30
    // is left as it is.
    EXPECT_EQ(Calls(relative, false), QStringList({"TQ_MarkFlyOnEnc(0,1,1,1)"}));
    relative.SetEncPos(-30);
    EXPECT_EQ(Calls(relative, false), QStringList({"TQ_MarkFlyOnEnc(-30,1,1,1)"}));
    EXPECT_EQ(relative.EncPos(), -30);
}

TEST_F(FlyStepTest, FollowModeTakesTheLaserTimeFromTheRunningDocumentsFirstLayer)
{
    Conveyra step = Fly(Conveyra::OpenFlyInBuf, Conveyra::FollowMode);
    step.m_LaserOnPos = 25;
    step.m_LaserOffPos = 480;
    LayerParamEx table;
    table.m_LayerData[0].SetPointTime = 7000;
    table.m_LayerData[1].SetPointTime = 3000;
    // The laser time comes from layer 0's SetPointTime (7000, not layer 1's 3000). With no table
    // it falls back to 10000. The on and off positions are passed through unchanged.
    EXPECT_EQ(Calls(step, true, &table), QStringList({"TQ_MarkLaserByEnc(0,1,7000,25,480)"}));
    EXPECT_EQ(Calls(step, true), QStringList({"TQ_MarkLaserByEnc(0,1,10000,25,480)"}));
}

TEST_F(FlyStepTest, AJumpFindsTheFirstWaitStepOfItsVariant)
{
    const int wait = Conveyra::WaitEncode;
    const int jump = Conveyra::JumpToEncode;
    const int normal = Conveyra::NormalFly;
    const int follow = Conveyra::FollowMode;
    struct Row {
        const char* what;
        QVector<QPair<int, int>> steps;  // operation, type
        int jumpAt;
        bool absolute;
        const char* outcome;
    };
    // A found wait gives "1,3,index" and no match gives "0,1,0". The search picks the first match
    // in list order and also looks past the jump. In these rows the absolute variant matches only
    // NormalFly waits, and the relative variant matches follow and type 2 waits but not normal
    // ones.
    const Row rows[] = {
        {"the lower of two waits", {{0, normal}, {wait, normal}, {jump, normal}, {wait, normal}}, 2, true, "1,3,1"},
        {"behind the jump too", {{jump, normal}, {0, normal}, {wait, normal}}, 0, true, "1,3,2"},
        {"absolute: follow waits are no target", {{wait, follow}, {wait, 2}, {jump, normal}}, 2, true, "0,1,0"},
        {"relative: follow waits only", {{wait, normal}, {wait, 2}, {jump, normal}}, 2, false, "1,3,1"},
        {"relative: normal waits are no target", {{wait, normal}, {jump, follow}}, 1, false, "0,1,0"},
        {"no wait step", {{0, normal}, {jump, normal}, {2, normal}}, 1, true, "0,1,0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Steps(row.steps);
        Conveyra& jumper = At(row.jumpAt);
        MarkToolResult result;
        SystemParam::Instance()->FlyMarkSetEncRangeEn(row.absolute);
        // The jump gets the whole run list and its own index in that list.
        result = jumper.Mark(&card, &layers, doc.GetMarkTools(), row.jumpAt);
        EXPECT_EQ(Outcome(result), row.outcome);
    }

    // Records without a tool and tools of other classes are passed over.
    Steps({{wait, normal}, {jump, normal}});
    QVector<MarkTool*> tools = doc.GetMarkTools();
    MarkTool empty(nullptr);
    MarkTool point(CreateToolCordane("MarkToolPoint"));
    // A tool without a step and a point tool are put in front, so the wait moves to index 2 and
    // the jump to index 3. The run list itself is unchanged, so At(1) is still the jump.
    tools.prepend(&point);
    tools.prepend(&empty);
    SystemParam::Instance()->FlyMarkSetEncRangeEn(true);
    EXPECT_EQ(Outcome(At(1).Mark(&card, &layers, tools, 3)), "1,3,2");
}

TEST_F(FlyStepTest, TheBufferCountLimitsThePassesAheadWhetherOrNotAWaitIsFound)
{
    struct Row {
        int bufferCount;
        bool withWait;
        QStringList calls;
        const char* outcome;
    };
    const Row rows[] = {
        {3, false, {"TQ_MarkSetCountAndWait(3)"}, "0,1,0"},
        {3, true, {"TQ_MarkSetCountAndWait(3)"}, "1,3,0"},
        {0, true, {}, "1,3,0"},
        {20, true, {"TQ_MarkSetCountAndWait(20)"}, "1,3,0"},
    };
    for (const Row& row : rows) {
        Steps(row.withWait ? QVector<QPair<int, int>>{{Conveyra::WaitEncode, 0}, {Conveyra::JumpToEncode, 0}}
                           : QVector<QPair<int, int>>{{0, 0}, {Conveyra::JumpToEncode, 0}});
        Conveyra& jumper = At(1);
        // In these rows the count call goes out whenever the buffer count is nonzero and is
        // skipped at 0, whether or not a wait exists.
        jumper.m_BufCnt = row.bufferCount;
        SystemParam::Instance()->FlyMarkSetEncRangeEn(true);
        // Clears the recorder so only this jump's calls are compared, not those made while
        // building the list.
        PluginCardCalls::Reset();
        EXPECT_EQ(Outcome(jumper.Mark(&card, &layers, doc.GetMarkTools(), 1)), row.outcome);
        EXPECT_EQ(PluginCardCalls::Calls(), row.calls);
    }
}

TEST_F(FlyStepTest, ADocumentOfWaitLineAndJumpRepeatsItsPassUntilStopped)
{
    Steps({{Conveyra::ResetEncoder, 0}, {Conveyra::WaitEncode, 0}, {Conveyra::JumpToEncode, 0}});
    At(1).SetEncPos(500);
    At(2).m_BufCnt = 2;
    SystemParam::Instance()->FlyMarkSetEncRangeEn(true);
    int passes = 0;
    // Every third count-and-wait call requests a stop from another thread. Run then returns false
    // after three passes.
    PluginCardCalls::OnCall("TQ_MarkSetCountAndWait", [&] {
        if (++passes == 3)
            StopFromAnotherThread();
    });
    EXPECT_FALSE(Run(doc));
    // The reset appears once and each pass repeats only the wait and the count, so the jump goes
    // back to the wait, not to the start of the run list.
    EXPECT_EQ(PluginCardCalls::Calls(),
              QStringList({"TQ_MarkEncReset()", "TQ_MarkEncWait(500)", "TQ_MarkSetCountAndWait(2)",
                           "TQ_MarkEncWait(500)", "TQ_MarkSetCountAndWait(2)", "TQ_MarkEncWait(500)",
                           "TQ_MarkSetCountAndWait(2)"}));
}

TEST_F(FlyStepTest, TheRecordHoldsTwelveLines)
{
    Conveyra fresh;
    EXPECT_EQ(fresh.GetToolClassName(), "Conveyra");
    EXPECT_EQ(fresh.GetToolModuleName(), "Conveyra");
    EXPECT_EQ(fresh.GetMarkToolName(), "FlyMark");
    EXPECT_FALSE(fresh.GetMarkToolImg().isNull());
    EXPECT_EQ(SaveRecord(fresh).split('\n').value(3), "0");
    // A fresh step has twelve body lines with defaults of position 100, laser on 10 and laser off
    // 370.
    EXPECT_EQ(RecordBody(fresh), QStringList({"0", "0", "0", "0", "0", "100", "0", "0", "0", "0", "10", "370"}));

    // The constructor arguments are the anchor. The body order is anchor x, anchor y, type,
    // operation, direction, position, layer, buffer count, jump x, jump y, laser on, laser off.
    Conveyra step(12.3456789, -4);
    step.m_FlyType = 1;
    step.m_FlyOperation = 4;
    step.m_EncDir = 1;
    step.SetEncPos(123456);
    step.m_LayerNo = 7;
    step.m_BufCnt = 20;
    step.m_JumpX = -1.25;
    step.m_JumpY = 2.5;
    step.m_LaserOnPos = 11;
    step.m_LaserOffPos = 999999;
    const QStringList body = RecordBody(step);
    EXPECT_EQ(body, QStringList({"12.3456789", "-4", "1", "4", "1", "123456", "7", "20", "-1.25", "2.5", "11", "999999"}));
    Conveyra read;
    // Reading the saved body back must give the same lines at full precision, and the anchor must
    // come back from the first two lines.
    ReadAfterModule(read, RecordAfterModule(body));
    EXPECT_EQ(RecordBody(read), body);
    EXPECT_EQ(read.Anchor(), QPointF(12.3456789, -4));

    // A line that is no number reads as 0; a clone keeps every value.
    QStringList broken = body;
    broken[5] = "many";
    Conveyra damaged;
    ReadAfterModule(damaged, RecordAfterModule(broken));
    // Only the unreadable line falls back to 0; the later lines are still read, so laser off stays
    // 999999.
    EXPECT_EQ(damaged.EncPos(), 0);
    EXPECT_EQ(damaged.m_LaserOffPos, 999999);
    std::unique_ptr<IMarkToolBase> copy(step.Clone());
    EXPECT_EQ(SaveRecord(*copy), SaveRecord(step));

    // Moving the step moves its anchor only.
    step.Transform(QMatrix(1, 0, 0, 1, 10, 0));
    // The step's bound rect has zero size at the anchor, so a translation of 10 in x only moves
    // its corner.
    EXPECT_EQ(step.BoundRect(), QRectF(12.3456789 + 10, -4, 0, 0));
}
