// The marking loop of a document on the recording card: the card calls of a
// run, the range check, the choice of objects, jumps, stops, previews,
// loops, waveforms and the run statistics.
#include "BoxSpliceParam.h"
#include "CardLibRecorder.h"
#include "FakeModbusLaser.h"
#include "IOOutputSet.h"
#include "MarkTool.h"
#include "MarkToolCombine.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"
#include "MarkingTestSupport.h"
#include "ModalAnswers.h"
#include "QRulerView.h"
#include "RunDataGather.h"
#include "ScriptedTool.h"
#include "SystemParam.h"
#include "WorkerThreads.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Sets only the four record fields the laser-off interval is computed from; every other field
// keeps its default. Peck is the field holding the peak power.
LYQCWWave Wave(double meanPower, double peak, double pulseWidth, double powerUsed)
{
    LYQCWWave wave;
    wave.MeanPower = meanPower;
    wave.Peck = peak;
    wave.PulseWidth = pulseWidth;
    wave.PowerUsed = powerUsed;
    return wave;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

class DocumentMarkingTest : public MarkingFixture
{
protected:
    // The document holds the MarkTool wrapper. The bare ScriptedTool is returned so the test can
    // still queue results or hooks on it after adding it. A cursor of -1 means the object carries
    // none.
    ScriptedTool* AddScripted(MarkShapeContainer& doc, int id, int cursor = -1)
    {
        auto* tool = new ScriptedTool(id, cursor);
        doc.AddMarkTool(new MarkTool(tool));
        return tool;
    }
    // The marker delays of the scripted objects in the order they marked.
    QVector<int> MarkedIds() const
    {
        // Only ids 0 to 9 are recognised, so scripted ids must stay below 10. Repeats are kept,
        // which is how jumps back show up.
        QVector<int> ids;
        for (const QString& call : card.Calls()) {
            for (int id = 0; id < 10; ++id) {
                if (call == ScriptedTool::Marker(id))
                    ids.append(id);
            }
        }
        return ids;
    }
    static void AddLine(MarkShapeContainer& doc, const QVector<QPointF>& points, int layer = 0)
    {
        // The layer is set before the wrapper is added, so the document sees the line on that
        // layer from the start.
        auto* line = new MarkToolLine(points);
        line->SetLayerNumber(layer);
        doc.AddMarkTool(new MarkTool(line));
    }
};

TEST_F(DocumentMarkingTest, AWorkRunSendsItsObjectsBetweenGasOnAndOffAndExecutesTheList)
{
    // A workcount of 2 on layer 0 makes the point and the layer-0 line go out twice each, while
    // the square on layer 1 goes out once.
    layers.m_LayerData[0].Workcount = 2;
    layers.m_LayerData[0].JumpVel = 3000;
    SetGas(3, 5);
    // With first-point delay on, a single AddBufDelaySub(100) is expected before the first marked
    // point.
    SystemParam::Instance()->FirstPointDelay = true;
    SystemParam::Instance()->FirstPointDelayTime = 100;
    MarkShapeContainer doc;
    // The point has no vector of its own, but it still gives the run its first position: the
    // mirror jumps to (-20, -20) at the layer's jump speed 3000 before the list opens.
    doc.AddMarkTool(new MarkTool(new MarkToolPoint(-20, -20)));  // no vector, but a first point
    AddLine(doc, Segment(1, 2, 10, 2));
    auto* square = new MarkToolRectangle(0, 0, 5, 5);
    square->SetLayerNumber(1);
    doc.AddMarkTool(new MarkTool(square));

    EXPECT_TRUE(Run(doc));

    // In the expected calls, SetGas(3, 5) appears as output mask 8 switched on followed by a 5000
    // delay, and as mask 8 switched off after the last object.
    const QStringList expected = {
        "MoveMirrorPosSub(-20,-20,3000,0)",
        "InitList(0,1)",
        "AddBufOutputSub(8,8,0,0)",
        "AddBufDelaySub(5000)",
        "AddBufDelaySub(100)",
        "AddMarkPointSub(0,-20,-20,0)",
        "AddMarkPointSub(0,-20,-20,0)",
        PolylineCall(0, Segment(1, 2, 10, 2)),
        PolylineCall(0, Segment(1, 2, 10, 2)),
        PolylineCall(1, {QPointF(0, 5), QPointF(5, 5), QPointF(5, 0), QPointF(0, 0), QPointF(0, 5)}),
        "AddBufOutputSub(8,0,0,0)",
        "StartMark(1)",
    };
    EXPECT_EQ(RunCalls(), expected);
    // The layer table download comes first among all card calls; RunCalls() leaves it out, as the
    // expected list shows.
    EXPECT_EQ(card.Calls().first(), "DownLayerParaSub(table,20)");
    EXPECT_FALSE(card.ListOpen());
}

TEST_F(DocumentMarkingTest, WobbleAndSpliceShapeWhatADocumentRunSends)
{
    // Layer 1 wobbles with diameter 1 and spacing 0.5. Splicing shifts everything by 10 in y.
    layers.m_LayerData[1].EnableWob = true;
    layers.m_LayerData[1].WobDiameter = 1;
    layers.m_LayerData[1].WobSpace = 0.5;
    BoxSpliceParam::m_EnableSplice = 1;
    BoxSpliceParam::m_OffsetX = 0;
    BoxSpliceParam::m_OffsetY = 10;
    BoxSpliceParam::m_OffsetA = 0;
    MarkShapeContainer doc;
    AddLine(doc, Segment(0, 0, 1, 0), 0);
    AddLine(doc, Segment(0, 0, 1, 0), 1);
    QVector<QVector<QPointF>> sent;
    card.onPolyline = [&](const QVector<QPointF>& points, int) { sent.append(points); };

    EXPECT_TRUE(Run(doc));

    ASSERT_EQ(sent.size(), 2);
    // The layer-0 line is only shifted: (0,0)-(1,0) becomes (0,10)-(1,10).
    EXPECT_EQ(sent[0], Segment(0, 10, 1, 10));
    // The wobbled line becomes 2 * 72 + 1 = 145 points. Each stays within half the wobble diameter
    // of the shifted line.
    ASSERT_EQ(sent[1].size(), 2 * 72 + 1);
    for (const QPointF& p : sent[1])
        EXPECT_NEAR(p.y(), 10, 0.5 + 1e-9);
}

TEST_F(DocumentMarkingTest, ObjectsOutsideTheCanvasRefuseTheRunWithAMessage)
{
    // Work and border runs must both refuse, before any card call and without counting a run.
    for (MarkType type : {MarkType_Work, MarkType_Border}) {
        SCOPED_TRACE(type);
        ModalAnswers answers;
        // The queued answer closes the expected error box so the run does not block.
        answers.AnswerNextBox(0);
        MarkShapeContainer doc;
        AddLine(doc, Segment(0, 0, 10, 0));
        // This second line is the one expected to lie beyond the marking range, while the first
        // stays inside it.
        AddLine(doc, Segment(40, 40, 60, 40));
        const int runs = RunDataGather::Instance()->GetRunCount();
        card.ClearCalls();

        EXPECT_FALSE(Run(doc, type));

        EXPECT_TRUE(RunCalls().isEmpty());
        EXPECT_EQ(RunDataGather::Instance()->GetRunCount(), runs);
        ASSERT_EQ(answers.AskedBoxes().size(), 1);
        const MessageBoxRequest box = answers.AskedBoxes().first().request;
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.title, QString::fromUtf8("错误"));
        EXPECT_EQ(box.text, QString::fromUtf8("有数据超出打标范围,请确认"));
    }
}

TEST_F(DocumentMarkingTest, FlatObjectsAndAnEmptyPickPassTheRangeCheck)
{
    ModalAnswers answers;
    MarkShapeContainer doc;
    // A vertical line has zero width but must still pass. The three calls are InitList, its
    // polyline and StartMark.
    AddLine(doc, Segment(0, -10, 0, 10));
    EXPECT_TRUE(Run(doc));
    EXPECT_EQ(RunCalls().size(), 3);

    // The one selected object does not work: nothing is marked, but the
    // list runs and the run counts.
    doc[0]->GetTool()->SetWork(false);
    const int runs = RunDataGather::Instance()->GetRunCount();
    card.ClearCalls();
    // The last added object is the selected one, so this selection run picks it. It then marks
    // nothing because the object does not work.
    EXPECT_TRUE(Run(doc, MarkType_Work, true));
    EXPECT_EQ(RunCalls(), QStringList({"InitList(0,1)", "StartMark(1)"}));
    EXPECT_EQ(RunDataGather::Instance()->GetRunCount(), runs + 1);
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
}

TEST_F(DocumentMarkingTest, ASelectionRunMarksOnlyTheSelectedObjects)
{
    MarkShapeContainer doc;
    AddScripted(doc, 0);
    AddScripted(doc, 1);
    AddScripted(doc, 2);
    doc.UnselectAll();
    // With nothing selected, a selection run fails and sends no card call at all. This differs
    // from the run above, where the selected object existed but did not work.
    EXPECT_FALSE(Run(doc, MarkType_Work, true));
    EXPECT_TRUE(RunCalls().isEmpty());

    doc.SelectItem(0);
    doc.SelectItem(2);
    EXPECT_TRUE(Run(doc, MarkType_Work, true));
    EXPECT_EQ(MarkedIds(), QVector<int>({0, 2}));
}

// The marked field gives the scripted ids in marking order, and runOk is Run's expected return
// value.
struct JumpCase {
    const char* name;
    int from;                 // the object whose first marking asks
    MarkToolResult result;
    QVector<int> marked;
    bool runOk;
};

class Jumps : public DocumentMarkingTest, public ::testing::WithParamInterface<JumpCase>
{
};

TEST_P(Jumps, TheLoopFollowsWhatAnObjectAsks)
{
    const JumpCase c = GetParam();
    MarkShapeContainer doc;
    QVector<ScriptedTool*> tools;
    // Only object 2 carries a cursor, and its value is 5; jumps by cursor can land only on it.
    for (int id = 0; id < 4; ++id)
        tools << AddScripted(doc, id, id == 2 ? 5 : -1);
    // The queued result is returned by that object's first Mark call; later calls use the default
    // and the pass goes on. A result lists its action first and its target second. Action 0 with
    // target 5 continues after the object with cursor 5, so 0 jumps to 3. Target 9 matches no
    // cursor and ends the pass. Action 3 jumps to an index, and a negative index ends the pass.
    // Action 1 ends the run as failed, and the unknown action 7 is ignored.
    tools[c.from]->results.enqueue(c.result);

    EXPECT_EQ(Run(doc), c.runOk);

    EXPECT_EQ(MarkedIds(), c.marked);
    // Whatever the jump, the list is still started at the end.
    EXPECT_EQ(card.Calls().last(), "StartMark(1)");
    // The run messages reach the status view only when the run failed.
    const QVector<QString> shown = status.Lines();
    if (c.runOk)
        EXPECT_TRUE(shown.isEmpty());
    else
        EXPECT_EQ(shown, QVector<QString>{QStringLiteral("%1.S%2：asked").arg(c.from + 1).arg(c.from)});
}

INSTANTIATE_TEST_SUITE_P(
    Results, Jumps,
    ::testing::Values(
        JumpCase{"BehindTheCursorObject", 0, ScriptedTool::Result(0, 5, "asked"), {0, 3}, true},
        JumpCase{"NoCursorEndsThePass", 0, ScriptedTool::Result(0, 9, "asked"), {0}, true},
        JumpCase{"BackToTheFirstObject", 1, ScriptedTool::Result(3, 0, "asked"), {0, 1, 0, 1, 2, 3}, true},
        JumpCase{"ForwardToAnIndex", 0, ScriptedTool::Result(3, 3, "asked"), {0, 3}, true},
        JumpCase{"NegativeIndexEndsThePass", 1, ScriptedTool::Result(3, -1, "asked"), {0, 1}, true},
        JumpCase{"EndOfRun", 1, ScriptedTool::Result(1, 0, "asked"), {0, 1}, false},
        JumpCase{"UnknownActionGoesOn", 1, ScriptedTool::Result(7, 0, "asked"), {0, 1, 2, 3}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentMarkingTest, JumpingBackToTheFirstObjectWaitsOnTheFirstPointAgain)
{
    SystemParam::Instance()->FirstPointDelay = true;
    SystemParam::Instance()->FirstPointDelayTime = 100;
    MarkShapeContainer doc;
    // Object 0 has data, so it gets the first-point delay.
    AddScripted(doc, 0)->hasData = true;
    // Object 1 sends the run back to index 0 once. The expected calls show the 100 delay again
    // before object 0's second marking.
    AddScripted(doc, 1)->results.enqueue(ScriptedTool::Result(3, 0));

    EXPECT_TRUE(Run(doc));

    EXPECT_EQ(RunCalls(), QStringList({"MoveMirrorPosSub(0,0,4000,0)", "InitList(0,1)",
                                       "AddBufDelaySub(100)", ScriptedTool::Marker(0),
                                       ScriptedTool::Marker(1), "AddBufDelaySub(100)",
                                       ScriptedTool::Marker(0), ScriptedTool::Marker(1),
                                       "StartMark(1)"}));
}

TEST_F(DocumentMarkingTest, AStopFromAnotherThreadEndsTheLoopAndTheRunReportsStopped)
{
    SetGas(3, 0);
    MarkShapeContainer doc;
    AddScripted(doc, 0);
    // The stop arrives while object 1 marks, so object 2 is never reached.
    AddScripted(doc, 1)->onMark = [this](int) { StopFromAnotherThread(); };
    AddScripted(doc, 2);
    const int runs = RunDataGather::Instance()->GetRunCount();

    EXPECT_FALSE(Run(doc));

    EXPECT_EQ(MarkedIds(), QVector<int>({0, 1}));
    // The gas goes off at once; the list still runs, the card having been told to stop.
    EXPECT_EQ(RunCalls().mid(RunCalls().indexOf("StopMark")),
              QStringList({"StopMark", "SetOutputSub(0x8,0x0)", "StartMark(1)"}));
    EXPECT_EQ(RunDataGather::Instance()->GetRunCount(), runs + 1);
    // A stopped run still counts as a run, and is recorded as failed.
    EXPECT_FALSE(RunDataGather::Instance()->GetRunResult());
}

TEST_F(DocumentMarkingTest, AWorkRunCanBeStoppedFromAnotherThreadWhileItRuns)
{
    MarkShapeContainer doc;
    std::atomic<bool> marking{false};
    ScriptedTool* waiting = AddScripted(doc, 0);
    // The first worker blocks inside object 0's marking until the second worker stops the card.
    // The marking flag tells the second worker that the run has reached that point.
    waiting->onMark = [&](int) {
        marking = true;
        card.WaitTime(0);  // until stopped
    };
    AddScripted(doc, 1);
    bool result = true;

    RunInWorkers({[&] { result = Run(doc); },
                  [&] {
                      // Stopping only once marking has begun makes sure the stop lands inside the
                      // loop and not before it.
                      while (!marking)
                          QThread::msleep(1);
                      card.SetMarkStaus(MarkStatus_Stop);
                      card.StopMark();
                  }});

    EXPECT_FALSE(result);
    // Object 1 is never marked, so the stop ended the loop and not just the wait.
    EXPECT_EQ(MarkedIds(), QVector<int>({0}));
}

struct PreviewCase {
    const char* name;
    MarkType type;
    bool selectedOnly;
    QVector<QPointF> frame;  // empty: the objects themselves
};

class Previews : public DocumentMarkingTest, public ::testing::WithParamInterface<PreviewCase>
{
};

TEST_P(Previews, RunWithTheLaserOffAndWithoutMachineSignals)
{
    const PreviewCase c = GetParam();
    FakeModbusLaser laser;
    // Laser, first-point delay, gas and end signal are all enabled. The expected calls below must
    // contain none of their outputs, delays or laser commands.
    SystemParam::Instance()->SetEnableLayLaser(true);
    SystemParam::Instance()->FirstPointDelay = true;
    SetGas(3, 5);
    IOOutputSet::Instance()->SetEndSignal(true, 5, 1, 1, 0, 0, 0, 0, false);
    MarkShapeContainer doc;
    AddLine(doc, Segment(0, 0, 10, 0));
    AddLine(doc, Segment(2, 4, 6, 4));
    // Only the second line, from (2,4) to (6,4), is selected.
    doc.UnselectAll();
    doc.SelectItem(1);

    EXPECT_TRUE(Run(doc, c.type, c.selectedOnly));

    // The first InitList argument is the mark type, so previews open a different list than work
    // runs.
    QStringList expected = {QStringLiteral("InitList(%1,1)").arg(c.type)};
    if (c.frame.isEmpty())
        expected << PolylineCall(0, Segment(2, 4, 6, 4));
    else
        expected << PolylineCall(0, c.frame);
    // A full red-light preview sends both lines, the first one ahead of the selected one.
    if (c.frame.isEmpty() && !c.selectedOnly)
        expected.insert(1, PolylineCall(0, Segment(0, 0, 10, 0)));
    expected << "StartMark(1)";
    EXPECT_EQ(RunCalls(), expected);
    EXPECT_TRUE(laser.Calls().isEmpty());
    // No waveform reaches the Modbus laser, and no laser-off interval is set in a preview.
    EXPECT_TRUE(CardLibRecorder::LaserOffOnIntervals().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Previews,
    ::testing::Values(
        PreviewCase{"RedLight", MarkType_RedLight, false, {}},
        PreviewCase{"RedLightSelection", MarkType_RedLight, true, {}},
        PreviewCase{"Border",
                    MarkType_Border,
                    false,
                    {QPointF(0, 4), QPointF(10, 4), QPointF(10, 0), QPointF(0, 0), QPointF(0, 4)}},
        // A flat selection still gets a frame 0.2 mm high.
        PreviewCase{"FlatBorder",
                    MarkType_Border,
                    true,
                    {QPointF(2, 4.1), QPointF(6, 4.1), QPointF(6, 3.9), QPointF(2, 3.9), QPointF(2, 4.1)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentMarkingTest, ALoopingPreviewRepeatsUntilStopped)
{
    QRulerView view;
    MarkShapeContainer& doc = *view.GetMarkTools();
    AddScripted(doc, 0);
    // The stop comes at object 1's third marking. Three full passes are therefore expected, and
    // the run reports false.
    AddScripted(doc, 1)->onMark = [this](int call) {
        if (call == 3)
            StopFromAnotherThread();
    };

    EXPECT_FALSE(Run(doc, MarkType_RedLight, false, true));

    EXPECT_EQ(MarkedIds(), QVector<int>({0, 1, 0, 1, 0, 1}));
}

TEST_F(DocumentMarkingTest, AWorkRunLoopsOnlyWithBufferedLooping)
{
    MarkShapeContainer doc;
    // Without buffered looping, a work run asked to loop marks its objects once and succeeds.
    AddScripted(doc, 0);
    EXPECT_TRUE(Run(doc, MarkType_Work, false, true));
    EXPECT_EQ(MarkedIds(), QVector<int>({0}));

    SystemParam::Instance()->SetBufLoop(true);
    // The expected calls show the 50.7 loop delay as AddBufDelaySub(50000).
    SystemParam::Instance()->LoopMarkDelay(50.7);
    SetGas(3, 5);
    AddScripted(doc, 1)->onMark = [this](int call) {
        if (call == 2)
            StopFromAnotherThread();
    };
    card.ClearCalls();

    EXPECT_FALSE(Run(doc, MarkType_Work, false, true));

    // Between passes the gas goes off, the loop delay runs, and the gas comes back on with its
    // 5000 delay. The stop at object 1's second marking then clears the gas at once.
    EXPECT_EQ(RunCalls(),
              QStringList({"InitList(0,1)", "AddBufOutputSub(8,8,0,0)", "AddBufDelaySub(5000)",
                           ScriptedTool::Marker(0), ScriptedTool::Marker(1), "AddBufOutputSub(8,0,0,0)",
                           "AddBufDelaySub(50000)", "AddBufOutputSub(8,8,0,0)", "AddBufDelaySub(5000)",
                           ScriptedTool::Marker(0), ScriptedTool::Marker(1), "StopMark",
                           "SetOutputSub(0x8,0x0)", "StartMark(1)"}));
}

TEST_F(DocumentMarkingTest, MovedObjectsMakeARunningPreviewReopenItsList)
{
    MarkShapeContainer doc;
    // Updating the preview tools during object 0's first marking stops the current list and starts
    // it. A new list then opens.
    AddScripted(doc, 0)->onMark = [&doc](int call) {
        if (call == 1)
            doc.UpdateRedViewTools();
    };
    AddScripted(doc, 1)->onMark = [this](int call) {
        if (call == 2)
            StopFromAnotherThread();
    };

    EXPECT_FALSE(Run(doc, MarkType_RedLight, false, true));

    // After the reopened list, marking resumes with object 1 rather than restarting at object 0.
    // Object 1's second marking brings the stop.
    EXPECT_EQ(RunCalls(),
              QStringList({"InitList(1,1)", ScriptedTool::Marker(0), "StopMark", "StartMark(1)",
                           "InitList(1,1)", ScriptedTool::Marker(1), ScriptedTool::Marker(0),
                           ScriptedTool::Marker(1), "StopMark", "StartMark(1)"}));
}

TEST_F(DocumentMarkingTest, ARunThatCannotBuildAWobbleEndsWithAMessage)
{
    SystemParam::Instance()->SetCanvas(5000, 5000, 0, 0);
    layers.m_LayerData[1].EnableWob = true;
    // A 0.5 diameter at 0.01 spacing along a 2000 long line is the wobble this run cannot build.
    // The canvas is enlarged first so the line passes the range check.
    layers.m_LayerData[1].WobDiameter = 0.5;
    layers.m_LayerData[1].WobSpace = 0.01;
    MarkShapeContainer doc;
    AddScripted(doc, 0);
    AddLine(doc, Segment(0, 0, 2000, 0), 1);
    AddScripted(doc, 2);

    EXPECT_FALSE(Run(doc));

    // The run ends at the line: object 2 is never marked, but the list is still started.
    EXPECT_EQ(RunCalls(), QStringList({"InitList(0,1)", ScriptedTool::Marker(0), "StartMark(1)"}));
    const QVector<QString> shown = status.Lines();
    ASSERT_EQ(shown.size(), 1);
    // The single status line names the failing object by its one-based position 2.
    EXPECT_TRUE(shown.first().startsWith(QString::fromUtf8("2.曲线：")));
}

TEST_F(DocumentMarkingTest, TheRunStatisticsRecordEachRun)
{
    RunDataGather* stats = RunDataGather::Instance();
    QRulerView view;
    view.SetFileName("job");
    LayerParamEx& table = *view.GetLayerParams();
    for (int n = 0; n < LayerParamEx::LayerCount; ++n)
        table.m_LayerData[n].Name = QStringLiteral("L%1").arg(n);
    MarkShapeContainer& doc = *view.GetMarkTools();
    auto* square = new MarkToolRectangle(0, 0, 5, 5);
    square->SetLayerNumber(2);
    // Fill 1 adds layer 4. Fill 3 on layer 9 is ignored because only the first three fill entries
    // count.
    QVector<FillParam> fills(4);
    fills[1].m_bEnable = true;
    fills[1].m_nLayer = 4;
    fills[3].m_bEnable = true;  // only the first three count
    fills[3].m_nLayer = 9;
    square->SetFillParam(fills, true, false, true);
    doc.AddMarkTool(new MarkTool(square));
    doc.AddMarkTool(new MarkTool(new MarkToolPoint(1, 1)));
    // The scripted object sits on layer 7 but marks nothing, so layer 7 is missing from the
    // recorded layers.
    AddScripted(doc, 0)->SetLayerNumber(7);  // marks nothing of its own
    const int runs = stats->GetRunCount();

    EXPECT_TRUE(Run(doc, table, MarkType_Work, false, false));

    EXPECT_EQ(stats->GetRunCount(), runs + 1);
    EXPECT_TRUE(stats->GetRunResult());
    EXPECT_EQ(stats->GetRunStatus(), RunStatus_Idle);
    EXPECT_EQ(stats->GetDocName(), "job");
    // The recorded layers are the fill layer 4, the square's own layer 2 and the point's layer 0,
    // with names taken from the view's table.
    EXPECT_EQ(stats->GetLayerNums(), QVector<int>({4, 2, 0}));
    QStringList names;
    for (const LayerData& layer : stats->GetLayerList())
        names << layer.Name;
    EXPECT_EQ(names, QStringList({"L4", "L2", "L0"}));
    EXPECT_LE(stats->GetStartTimeStamp(), stats->GetEndTimeStamp());
    // The run time is exactly the span between the recorded start and end stamps.
    EXPECT_EQ(stats->GetRunTime(), stats->GetStartTimeStamp().msecsTo(stats->GetEndTimeStamp()));

    // A document without a view records no name; nothing marked counts as layer 0.
    MarkShapeContainer plain;
    AddScripted(plain, 1);
    EXPECT_TRUE(Run(plain));
    EXPECT_EQ(stats->GetDocName(), QString());
    EXPECT_EQ(stats->GetLayerNums(), QVector<int>({0}));
}

TEST_F(DocumentMarkingTest, EachWaveformOfTheRunGoesToTheModbusLaserOnce)
{
    FakeModbusLaser laser;
    // Layers 0 and 1 share wave 3, layer 2 uses wave 20 and layer 3 uses wave 1. The repeated 3
    // must be sent once. Wave 20, like the out-of-table 16 below, is not sent.
    const int waves[] = {3, 3, 20, 1};
    MarkShapeContainer doc;
    for (int n = 0; n < 4; ++n) {
        layers.m_LayerData[n].Waveform = waves[n];
        AddScripted(doc, n)->SetLayerNumber(n);
    }
    // Positional initialisation; the expected second call shows which of these values are sent.
    layers.m_QCWWave[1] = LYQCWWave{1, 60, 400, 3, 90, 300, 100, 50, 10, 11};

    EXPECT_TRUE(Run(doc));

    const LYQCWWave d;
    // Wave 3 goes out with default record values, then wave 1 with its record, in the order the
    // layers are first used.
    EXPECT_EQ(laser.Calls(),
              QStringList({QStringLiteral("SetQCWParam(0,3,%1,%2,%3,%4,%5,%6,%7)")
                               .arg(d.Peck).arg(d.PulseWidth).arg(d.PWMPeak).arg(d.PWMFRE)
                               .arg(d.PWM).arg(d.GasDelay).arg(d.EyeDelay),
                           "SetQCWParam(1,1,400,3,300,100,50,10,11)"}));
}

struct IntervalCase {
    const char* name;
    int wave;
    LYQCWWave record;
    QVector<int> intervals;
};

class LaserOffInterval : public DocumentMarkingTest, public ::testing::WithParamInterface<IntervalCase>
{
};

TEST_P(LaserOffInterval, FollowsTheWaveformRecordAndNeverPassesABrokenValue)
{
    // The interval must be a whole, in-range value. Zero, NaN, infinite and too-short-period
    // records give 0, and an out-of-table wave number gives 0 too. A negative gap sets no interval
    // at all, and a huge interval is clamped to INT_MAX.
    const IntervalCase c = GetParam();
    SystemParam::Instance()->SetEnableLayLaser(true);
    layers.m_LayerData[0].Waveform = c.wave;
    layers.m_QCWWave[0] = c.record;
    MarkShapeContainer doc;
    AddScripted(doc, 0);

    EXPECT_TRUE(Run(doc));

    EXPECT_EQ(CardLibRecorder::LaserOffOnIntervals(), c.intervals);
    // Only the interval changes: the run's card calls stay those of a plain one-object run.
    EXPECT_EQ(RunCalls(), QStringList({"InitList(0,1)", ScriptedTool::Marker(0), "StartMark(1)"}));
}

// 60 W at 500 W peak and 2 ms: 60 Hz, a period of 16667 µs, at 95 % used
// 17544 µs, less the 2000 µs pulse.
INSTANTIATE_TEST_SUITE_P(
    Records, LaserOffInterval,
    ::testing::Values(IntervalCase{"Default", 0, Wave(60, 500, 2, 95), {15543}},
                      IntervalCase{"NoMeanPower", 0, Wave(0, 500, 2, 95), {0}},
                      IntervalCase{"PeriodNotLongerThanThePulse", 0, Wave(500, 500, 2, 95), {0}},
                      IntervalCase{"ZeroPulseWidth", 0, Wave(60, 500, 0, 95), {0}},
                      IntervalCase{"NoPowerUsed", 0, Wave(60, 500, 2, 0), {0}},
                      IntervalCase{"NotANumber", 0, Wave(kNaN, 500, 2, 95), {0}},
                      IntervalCase{"InfinitePeak", 0, Wave(60, HUGE_VAL, 2, 95), {0}},
                      IntervalCase{"NegativeGapSetsNothing", 0, Wave(60, 500, 2, 1000), {}},
                      IntervalCase{"ClampedToTheCardRange", 0, Wave(1e-9, 500, 2, 95), {INT_MAX}},
                      IntervalCase{"WaveNumberOutsideTheTable", 16, Wave(60, 500, 2, 95), {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentMarkingTest, ANewWaveformWaitsOutThePreviousOnesOffTime)
{
    SystemParam::Instance()->SetEnableLayLaser(true);
    layers.m_QCWWave[0] = Wave(60, 500, 2, 95);  // 15543 µs
    // 6 W at 500 W peak and 2 ms gives 6 Hz, a period of 166667 µs, and at 50 % used 333333 µs.
    // Less the 2000 µs pulse, that is 331333.
    layers.m_QCWWave[1] = Wave(6, 500, 2, 50);   // 6 Hz at half power: 331333 µs
    layers.m_LayerData[1].Waveform = 1;
    MarkShapeContainer doc;
    AddScripted(doc, 0);
    AddScripted(doc, 1);
    AddScripted(doc, 2)->SetLayerNumber(1);

    EXPECT_TRUE(Run(doc));

    // Both intervals are set in order of use. The delay buffered before object 2 is the off time
    // of the waveform used before it.
    EXPECT_EQ(CardLibRecorder::LaserOffOnIntervals(), QVector<int>({15543, 331333}));
    EXPECT_EQ(RunCalls(), QStringList({"InitList(0,1)", ScriptedTool::Marker(0), ScriptedTool::Marker(1),
                                       "AddBufDelaySub(15543)", ScriptedTool::Marker(2),
                                       "StartMark(1)"}));
}

} // namespace

namespace {

class GroupMarkingTest : public DocumentMarkingTest
{
protected:
    // Keeps only the polyline list calls, whose first argument is the layer they are sent on.
    QStringList ListCalls() const
    {
        QStringList lines;
        for (const QString& call : RunCalls()) {
            if (call.startsWith("AddListSub"))
                lines << call;
        }
        return lines;
    }
};

// A run takes a group apart: its leaves mark one after the other, each on
// its own layer, between the objects around the group.
TEST_F(GroupMarkingTest, ADocumentRunMarksAGroupsLeavesInOrderEachOnItsLayer)
{
    MarkShapeContainer doc;
    AddLine(doc, Segment(0, 0, 1, 0), 1);
    AddLine(doc, Segment(0, 1, 1, 1), 2);
    AddLine(doc, Segment(0, 2, 1, 2), 3);
    AddLine(doc, Segment(0, 3, 1, 3), 4);
    AddLine(doc, Segment(0, 4, 1, 4), 5);
    // Combining items 2 and 3 and then items 1 and the new group nests one group inside another,
    // leaving three top-level objects.
    doc.SelectItems({2, 3});
    doc.Combine();
    doc.SelectItems({1, 2});
    doc.Combine();
    ASSERT_EQ(doc.Size(), 3);

    EXPECT_TRUE(Run(doc));

    const QStringList lines = ListCalls();
    const QStringList expected = {
        PolylineCall(1, Segment(0, 0, 1, 0)), PolylineCall(2, Segment(0, 1, 1, 1)),
        PolylineCall(3, Segment(0, 2, 1, 2)), PolylineCall(4, Segment(0, 3, 1, 3)),
        PolylineCall(5, Segment(0, 4, 1, 4)),
    };
    // Leaves of the nested groups mark in document order, each on its own layer 1 to 5.
    EXPECT_EQ(lines, expected);
}

TEST_F(GroupMarkingTest, AGroupMarkedDirectlyStopsAtTheFirstChildThatEndsTheRun)
{
    MarkToolCombine group;
    ScriptedTool* children[3];
    for (int id = 0; id < 3; ++id) {
        children[id] = new ScriptedTool(id);
        group.AddTool(new MarkTool(children[id]));
    }
    // Action 2 from child 1 ends the group pass, so child 2 is never marked.
    children[1]->results.enqueue(ScriptedTool::Result(2, 7, "stop"));

    // The index 4 passed to the group reaches its first child unchanged.
    const MarkToolResult result = group.Mark(&card, &layers, {}, 4);
    EXPECT_EQ(MarkedIds(), QVector<int>({0, 1}));
    // The ending child's status, action, target and message come back as the group's result.
    EXPECT_EQ(result.m_nStatus, 1);
    EXPECT_EQ(result.m_nAction, 2);
    EXPECT_EQ(result.m_nTarget, 7);
    EXPECT_EQ(result.m_strMessage, "stop");
    EXPECT_EQ(children[0]->indexes, QVector<int>({4}));

    card.ClearCalls();
    // A group that does not work returns status 0 and marks none of its children.
    group.SetWork(false);
    const MarkToolResult off = group.Mark(&card, &layers, {}, 4);
    EXPECT_EQ(off.m_nStatus, 0);
    EXPECT_TRUE(MarkedIds().isEmpty());
}

// An array copy marks as its original does: here only the fill, on its
// own layer, and never the edge.
TEST_F(GroupMarkingTest, ArrayCopiesOfAToolThatMarksOnlyItsFillMarkNoEdge)
{
    ModalAnswers answers;
    MarkShapeContainer doc;
    auto* square = new MarkToolRectangle(0, 0, 2, 2);
    QVector<FillParam> fills(3);
    fills[0].m_bEnable = true;
    fills[0].m_dbDistance = 0.5;
    fills[0].m_nLayer = 3;
    // Only fill 0 is enabled, on layer 3, spaced 0.5.
    square->SetFillParam(fills, false, true, false);
    doc.AddMarkTool(new MarkTool(square));
    EXPECT_TRUE(Run(doc));
    const QStringList single = ListCalls();
    ASSERT_FALSE(single.isEmpty());

    // The array dialog is answered with 1 row and 3 columns, then OK; the original is one of the
    // three cells.
    answers.AnswerNextDialog([](QDialog& d) {
        d.findChild<QSpinBox*>("spinBoxRowCnt")->setValue(1);
        d.findChild<QSpinBox*>("spinBoxColCnt")->setValue(3);
        QTest::mouseClick(d.findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
        return d.result();
    });
    QVector<MarkTool*> copies;
    ASSERT_TRUE(doc.ArraySelectObj(copies));
    // Only the two new cells are returned, and the test adds them to the document itself.
    ASSERT_EQ(copies.size(), 2);
    for (MarkTool* copy : copies)
        doc.AddMarkTool(copy);
    card.ClearCalls();
    EXPECT_TRUE(Run(doc));
    const QStringList arrayed = ListCalls();
    // Each copy sends exactly what the original sends, and every call is on fill layer 3, so no
    // edge call appears.
    EXPECT_EQ(arrayed.size(), 3 * single.size());
    for (const QString& call : single + arrayed)
        EXPECT_TRUE(call.startsWith("AddListSub(3,")) << call.toStdString();
}

}
