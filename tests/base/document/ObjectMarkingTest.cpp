// The default marking of one object: edges and fills in pass order, edges
// with their own layers, wobble paths and the splice compensation.
#include "BoxSpliceParam.h"
#include "MarkTool.h"
#include "MarkToolCircle.h"
#include "MarkToolLine.h"
#include "MarkToolPointArraySpiral.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"
#include "MarkingTestSupport.h"
#include "ModalAnswers.h"
#include "ModalSeam.h"
#include "ScriptedTool.h"

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {

// Marks single tools straight onto the recording card and builds the expected card calls from the
// tools' own edge and fill sets.
class ObjectMarkingTest : public MarkingFixture
{
protected:
    // Builds the marking copies as the loop does, then marks the tool alone.
    MarkToolResult MarkAlone(IMarkToolBase& tool)
    {
        // An identity offset for both arrays, so the marking copies equal the tool's own geometry.
        const double identity[6] = {1, 0, 0, 0, 1, 0};
        tool.SetCCDOffSet(identity, false, identity, false);
        // Cleared so the recorded calls hold only this mark, not earlier marks or setup.
        card.ClearCalls();
        return tool.Mark(&card, &layers, {}, 0);
    }
    QStringList Times(const QStringList& calls, int count)
    {
        // Repeats the whole list, matching passes that send the full set again rather than each
        // polyline twice in a row.
        QStringList out;
        for (int i = 0; i < count; ++i)
            out += calls;
        return out;
    }
    QStringList Calls(int layer, const PolylineSet& lines)
    {
        QStringList out;
        for (const Polyline& line : lines)
            out << PolylineCall(layer, line);
        return out;
    }
};

// One combination of the work flag, edge marking and fill-first order.
struct PassCase {
    const char* name;
    bool work;
    bool markEdge;
    bool fillFirst;
};

class EdgeAndFillOrder : public ObjectMarkingTest, public ::testing::WithParamInterface<PassCase>
{
};

TEST_P(EdgeAndFillOrder, EachSetGoesWholeAsManyTimesAsItsLayerSays)
{
    const PassCase c = GetParam();
    // Edges sit on the tool's layer 0 with two passes; the fill is set to layer 3 with three.
    layers.m_LayerData[0].Workcount = 2;
    layers.m_LayerData[3].Workcount = 3;
    MarkToolRectangle square(0, 0, 10, 10);
    QVector<FillParam> fills(3);
    fills[1].m_bEnable = true;
    fills[1].m_dbDistance = 4;
    fills[1].m_nLayer = 3;
    square.SetFillParam(fills, c.markEdge, c.fillFirst, true);
    square.SetWork(c.work);
    // Without fill lines the expected list could match by accident.
    ASSERT_FALSE(square.GetFills()[1].isEmpty());

    const MarkToolResult result = MarkAlone(square);

    const QStringList edges = c.markEdge ? Times(Calls(0, square.GetEdges()), 2) : QStringList();
    const QStringList fill = Times(Calls(3, square.GetFills()[1]), 3);
    // With edges on and fill first off, expected is edges, edges, fill, fill, fill, each a whole
    // set; a tool that does not work queues nothing at all.
    QStringList expected = c.fillFirst ? fill + edges : edges + fill;
    if (!c.work)
        expected.clear();
    EXPECT_EQ(card.Calls(), expected);
    // Every case, the idle one included, ends with status 0 and no message.
    EXPECT_EQ(result.m_nStatus, 0);
    EXPECT_TRUE(result.m_strMessage.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Passes, EdgeAndFillOrder,
                         ::testing::Values(PassCase{"EdgesFirst", true, true, false},
                                           PassCase{"FillsFirst", true, true, true},
                                           PassCase{"FillsOnly", true, false, false},
                                           PassCase{"NotWorking", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectMarkingTest, EdgesWithTheirOwnLayersRepeatEachPolylineInARow)
{
    layers.m_LayerData[1].Workcount = 2;
    layers.m_LayerData[2].Workcount = 1;
    layers.m_LayerData[5].Workcount = 2;
    const Polyline a = Segment(0, 0, 1, 0);
    const Polyline b = Segment(0, 1, 1, 1);
    ScriptedTool tool(0);
    tool.useBaseMark = true;
    tool.SetLayerNumber(5);

    // The layer list matches the two edges: a goes twice in a row on layer 1, whose count is 2,
    // then b once on layer 2.
    tool.SetEdges({a, b}, {1, 2});
    MarkAlone(tool);
    EXPECT_EQ(card.Calls(), QStringList({PolylineCall(1, a), PolylineCall(1, a), PolylineCall(2, b)}));

    // A list of another length: the whole set with the tool's layer.
    tool.SetEdges({a, b}, {1});
    // The fallback uses layer 5's two passes, so the whole pair a, b is sent twice.
    MarkAlone(tool);
    EXPECT_EQ(card.Calls(), QStringList({PolylineCall(5, a), PolylineCall(5, b), PolylineCall(5, a),
                                         PolylineCall(5, b)}));
}

TEST_F(ObjectMarkingTest, APointMarksItsDotOncePerPass)
{
    layers.m_LayerData[0].Workcount = 3;
    MarkToolPoint point(3, 4);
    MarkAlone(point);
    // Three passes on layer 0 give three dot calls at (3, 4).
    EXPECT_EQ(card.Calls(), Times({"AddMarkPointSub(0,3,4,0)"}, 3));
}

// radius is the expected half-width of the path about the line.
struct WobbleCase {
    const char* name;
    double diameter;
    double space;
    int points;     // turns along the 1 mm line x 72 points, plus the last
    double radius;
};

class Wobble : public ObjectMarkingTest, public ::testing::WithParamInterface<WobbleCase>
{
};

TEST_P(Wobble, ALineBecomesCirclesOfHalfTheDiameterAdvancingBySpace)
{
    const WobbleCase c = GetParam();
    layers.m_LayerData[0].EnableWob = true;
    layers.m_LayerData[0].WobDiameter = c.diameter;
    layers.m_LayerData[0].WobSpace = c.space;
    MarkToolLine line(Segment(0, 0, 1, 0));
    QVector<QPointF> path;
    // Keeps the last polyline the card receives.
    card.onPolyline = [&](const QVector<QPointF>& points, int) { path = points; };

    MarkAlone(line);

    // Plain: 1 mm at 0.5 mm per turn is 2 turns, 2 * 72 + 1 = 145 points.
    ASSERT_EQ(path.size(), c.points);
    double widest = 0;
    // No point may stray past the line's ends by more than the radius, and the widest swing must
    // match it within 1 percent.
    for (const QPointF& p : path) {
        widest = std::max(widest, std::abs(p.y()));
        EXPECT_GE(p.x(), -c.radius - 1e-9);
        EXPECT_LE(p.x(), 1 + c.radius + 1e-9);
    }
    EXPECT_NEAR(widest, c.radius, c.radius * 0.01);
}

// SmallestCircle asks for a 0.005 mm diameter yet expects a 0.005 mm radius, and SmallestSpace
// gives space 0 yet expects 100 turns on 1 mm, 0.01 mm each.
INSTANTIATE_TEST_SUITE_P(Paths, Wobble,
                         ::testing::Values(WobbleCase{"Plain", 1.0, 0.5, 2 * 72 + 1, 0.5},
                                           WobbleCase{"SmallestCircle", 0.005, 0.2, 5 * 72 + 1, 0.005},
                                           WobbleCase{"SmallestSpace", 0.4, 0, 100 * 72 + 1, 0.2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectMarkingTest, WobbleIsLeftOutWhereItCannotApply)
{
    layers.m_LayerData[0].EnableWob = true;
    layers.m_LayerData[0].WobDiameter = 1;
    const Polyline segment = Segment(0, 0, 1, 0);
    const Polyline spot = Segment(2, 2, 2, 2);

    // Wobble on in the layer is not enough: this scripted tool does not allow it, so the segment
    // goes out unchanged.
    ScriptedTool noWobble(0);
    noWobble.useBaseMark = true;
    noWobble.SetEdges({segment});
    MarkAlone(noWobble);
    EXPECT_EQ(card.Calls(), QStringList{PolylineCall(0, segment)});

    // Points that all coincide have no direction to wobble along.
    ScriptedTool wobbling(1);
    wobbling.useBaseMark = true;
    wobbling.canWobble = true;
    wobbling.SetEdges({spot});
    // Allowed to wobble, yet the zero-length spot still goes out as it came.
    MarkAlone(wobbling);
    EXPECT_EQ(card.Calls(), QStringList{PolylineCall(0, spot)});
}

TEST_F(ObjectMarkingTest, AWobbleAboveThePointLimitQueuesNothingAndEndsTheRun)
{
    layers.m_LayerData[0].EnableWob = true;
    layers.m_LayerData[0].WobDiameter = 0.5;
    layers.m_LayerData[0].WobSpace = 0.01;
    // 2000 mm at 0.01 mm per turn is 14.4 million points. The fill, on a
    // layer without wobble and marked first, must not go either.
    MarkToolRectangle square(0, 0, 500, 500);
    QVector<FillParam> fills(3);
    fills[0].m_bEnable = true;
    fills[0].m_dbDistance = 100;
    fills[0].m_nLayer = 1;
    square.SetFillParam(fills, true, true, true);

    const MarkToolResult result = MarkAlone(square);

    // The limit is checked before anything is queued: no call at all, status 1, EndRun and a
    // message.
    EXPECT_TRUE(card.Calls().isEmpty());
    EXPECT_EQ(result.m_nStatus, 1);
    EXPECT_EQ(result.m_nAction, MarkToolResult::EndRun);
    EXPECT_FALSE(result.m_strMessage.isEmpty());
}

TEST_F(ObjectMarkingTest, TheSpliceCompensationMovesEveryQueuedPoint)
{
    BoxSpliceParam::m_EnableSplice = 1;
    BoxSpliceParam::m_OffsetX = 1;
    BoxSpliceParam::m_OffsetY = 2;
    BoxSpliceParam::m_OffsetA = 0;
    MarkToolRectangle square(0, 0, 10, 10);
    QVector<FillParam> fills(3);
    fills[0].m_bEnable = true;
    fills[0].m_dbDistance = 4;
    square.SetFillParam(fills, true, false, true);

    MarkAlone(square);

    // Built from copies of the tool's edges and then its first fill, fill-first being off, with
    // each point moved by the (1, 2) offset at angle 0; the loop copies each polyline so the
    // tool's sets stay unchanged.
    QStringList expected;
    for (const PolylineSet& set : {square.GetEdges(), square.GetFills()[0]}) {
        for (Polyline line : set) {
            for (QPointF& p : line)
                p += QPointF(1, 2);
            expected << PolylineCall(0, line);
        }
    }
    EXPECT_EQ(card.Calls(), expected);
}

TEST_F(ObjectMarkingTest, APointArraySendsEachDotOnceWithTheLayersDotTime)
{
    // Three passes on the layer change nothing: placing each dot is the card's.
    layers.m_LayerData[4].Workcount = 3;
    BoxSpliceParam::m_EnableSplice = 1;
    BoxSpliceParam::m_OffsetX = 1;
    BoxSpliceParam::m_OffsetY = 2;
    BoxSpliceParam::m_OffsetA = 0;
    MarkToolPointArraySpiral array({{QPointF(0, 0), QPointF(3, 0)}}, PointSprialArrayParam(),
                                   {QPointF(0, 0), QPointF(1, 0), QPointF(3, 0)});
    array.SetLayerNumber(4);

    EXPECT_EQ(MarkAlone(array).m_nStatus, 0);
    // Dots (0, 0), (1, 0) and (3, 0) shifted by (1, 2) give (1, 2), (2, 2) and (4, 2), each once
    // on layer 4.
    EXPECT_EQ(card.Calls(), QStringList({"AddMarkPointSub(4,1,2,0)", "AddMarkPointSub(4,2,2,0)",
                                         "AddMarkPointSub(4,4,2,0)"}));

    array.SetWork(false);
    // A non-working array still reports status 0 but queues no dot.
    EXPECT_EQ(MarkAlone(array).m_nStatus, 0);
    EXPECT_TRUE(card.Calls().isEmpty());
}

// A shape changed in its dialog, or given another's parameters as a
// multiple selection is, marks fill lines that lie inside its new outline.
TEST_F(ObjectMarkingTest, AShapeEditedInItsDialogMarksFillsInsideItsNewOutline)
{
    struct SeamAnswers {
        // Installs the answers for this test and removes them on leaving scope, even when an
        // ASSERT returns early.
        SeamAnswers() { ModalSeam::Install(&answers); }
        ~SeamAnswers() { ModalSeam::Install(nullptr); }
        ModalAnswers answers;
    } seam;
    ModalAnswers& answers = seam.answers;
    QVector<FillParam> fills(3);
    fills[1].m_bEnable = true;
    fills[1].m_dbDistance = 0.5;
    fills[1].m_nLayer = 3;
    // Filled as the fill panel fills an object the canvas has drawn.
    const auto withFill = [&fills](IMarkToolBase* tool) {
        // Edges are reset first, then fill 1 is set on layer 3 at 0.5 mm spacing.
        tool->ResetEdges();
        tool->SetFillParam(fills, true, false, true);
        return std::unique_ptr<IMarkToolBase>(tool);
    };
    const auto inCircle = [](QPointF p) { return std::hypot(p.x() - 5, p.y() - 5) <= 5 + 1e-9; };
    // The 10 mm square at the origin with corners rounded by 3 mm.
    const auto inRoundedSquare = [](QPointF p) {
        // Nearest point of the inner square from (3, 3) to (7, 7); within 3 mm of it counts as
        // inside, so corner (0, 0) at 4.24 mm from (3, 3) is out while (1, 1) at 2.83 mm is in.
        const QPointF corner(std::clamp(p.x(), 3.0, 7.0), std::clamp(p.y(), 3.0, 7.0));
        return std::hypot(p.x() - corner.x(), p.y() - corner.y()) <= 3 + 1e-9;
    };
    const auto radius5 = [](QDialog& d) {
        for (const char* field : {"doubleSpinBoxRX", "doubleSpinBoxRY"})
            d.findChild<QDoubleSpinBox*>(field)->setValue(5);
    };
    const auto rounded3 = [](QDialog& d) {
        d.findChild<QCheckBox*>("checkBoxRound")->setChecked(true);
        d.findChild<QDoubleSpinBox*>("doubleSpinBoxAngle")->setValue(3);
    };
    struct Case {
        const char* what;
        std::unique_ptr<IMarkToolBase> tool;
        std::function<void(QDialog&)> edit;   // none: the base circle's parameters are applied
        std::function<bool(QPointF)> inside;
    };
    // The third case takes the small circle at (-20, -20) as base, yet the fills are still checked
    // against the radius-5 circle around (5, 5).
    Case cases[] = {
        {"circle", withFill(new MarkToolCircle(QPointF(5, 5), 10, 10, 0, 360)), radius5, inCircle},
        {"rectangle", withFill(new MarkToolRectangle(0, 0, 10, 10)), rounded3, inRoundedSquare},
        {"circle applied", withFill(new MarkToolCircle(QPointF(5, 5), 10, 10, 0, 360)), nullptr, inCircle},
    };
    const MarkToolCircle base(QPointF(-20, -20), 5, 5, 0, 360);
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.edit) {
            // Queued before Set so it answers the dialog Set shows: the edit is applied, OK is
            // clicked and the dialog's result is handed back.
            answers.AnswerNextDialog([&c](QDialog& d) {
                c.edit(d);
                d.findChild<QPushButton*>("pushButtonOK")->click();
                return d.result();
            });
            ASSERT_TRUE(c.tool->Set(QPointF(), false, 0, nullptr));
        } else {
            ASSERT_TRUE(c.tool->Set(&base, nullptr, true));
        }
        int fillPoints = 0;
        // Only layer 3 carries the fill, so edges on other layers are not checked.
        card.onPolyline = [&](const QVector<QPointF>& points, int layer) {
            if (layer != 3)
                return;
            for (const QPointF& p : points) {
                ++fillPoints;
                EXPECT_TRUE(c.inside(p)) << p.x() << ", " << p.y();
            }
        };
        MarkAlone(*c.tool);
        // Cleared because the handler refers to this iteration's locals.
        card.onPolyline = nullptr;
        // At least one fill point must arrive, or the inside check proves nothing.
        EXPECT_GT(fillPoints, 0);
    }
}

} // namespace
