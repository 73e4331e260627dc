// Camera and host corrections: the shared result buffer, the two correction
// matrices and the marking copies they produce.
#include "DocumentTestSupport.h"
#include "MarkToolLine.h"
#include "MarkToolRectangle.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The fixture clears the static CCD buffer before and after each test because it is reached
// through the class rather than a document, so an entry one test leaves behind would otherwise be
// the first thing the next test's GetCCDBuf returns.
class CameraCorrectionTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        MarkShapeContainer::ClearCCDBuf();
    }
    void TearDown() override
    {
        MarkShapeContainer::ClearCCDBuf();
        DocumentFixture::TearDown();
    }

    // A square with its second fill record enabled, so fill group 0 is empty.
    static MarkTool* FilledSquare()
    {
        // The callers hand the returned record to AddMarkTool; the three fill records give three
        // fill groups, and only index 1 (spacing 2) is enabled.
        auto* rect = new MarkToolRectangle(0, 0, 10, 10);
        QVector<FillParam> fills(3);
        fills[1].m_bEnable = true;
        fills[1].m_dbDistance = 2;
        rect->SetFillParam(fills, true, false, true);
        return new MarkTool(rect);
    }
};

// Compares x and y separately within a tolerance because a quarter turn computed from acos(0)
// leaves residues around 1e-16 instead of exact integers.
MATCHER_P2(PointNear, expected, tolerance, "")
{
    return std::abs(arg.x() - expected.x()) <= tolerance && std::abs(arg.y() - expected.y()) <= tolerance;
}

// Two entries come out in the order they went in, and the second keeps both of its shapes with
// their points, values and polylines; a third read on the empty buffer returns false.
TEST_F(CameraCorrectionTest, TheBufferIsFirstInFirstOutAndCopiesShapesWhole)
{
    CCDBufdata first;
    first.m_dbOffsetX = 1;
    CCDBufdata second;
    second.m_nKind = CCDBufdata::Shapes;
    CCDData shape;
    shape.m_nKind = CCDData::ValuePoints;
    shape.m_vValuePoints = {QPointF(1, 2), QPointF(3, 4)};
    shape.m_vValues = {0.5, 0.25};
    shape.m_vPolylines = {{QPointF(0, 0)}};
    second.m_vShapes = {shape, CCDData()};
    MarkShapeContainer::AddCCDBuf(first);
    MarkShapeContainer::AddCCDBuf(second);

    CCDBufdata out;
    ASSERT_TRUE(MarkShapeContainer::GetCCDBuf(out));
    EXPECT_DOUBLE_EQ(out.m_dbOffsetX, 1);
    ASSERT_TRUE(MarkShapeContainer::GetCCDBuf(out));
    EXPECT_EQ(out.m_nKind, CCDBufdata::Shapes);
    ASSERT_EQ(out.m_vShapes.size(), 2);
    EXPECT_EQ(out.m_vShapes[0].m_vValuePoints, shape.m_vValuePoints);
    EXPECT_EQ(out.m_vShapes[0].m_vValues, shape.m_vValues);
    EXPECT_EQ(out.m_vShapes[0].m_vPolylines, shape.m_vPolylines);
    // A sentinel shows that the failing read leaves the output as it was instead of resetting it.
    out.m_dbOffsetX = 42;
    EXPECT_FALSE(MarkShapeContainer::GetCCDBuf(out));
    EXPECT_DOUBLE_EQ(out.m_dbOffsetX, 42);
}

TEST_F(CameraCorrectionTest, WithoutCorrectionTheMarkingCopiesEqualEdgesAndFills)
{
    MarkShapeContainer doc;
    MarkTool* record = FilledSquare();
    doc.AddMarkTool(record);
    // The mirror is set and then cleared, so SetCCDOffSet must see the correction as off and copy
    // edges and fills unchanged, keeping the empty group 0.
    doc.SetCCDMirror(5, 5, 0, 0, 0);
    doc.ClearCCD();
    doc.SetCCDOffSet(record);
    IMarkToolBase* tool = record->GetTool();
    EXPECT_EQ(tool->GetMarkingEdges(), tool->GetEdges());
    EXPECT_EQ(tool->GetMarkingFills(), tool->GetFills());
    ASSERT_EQ(tool->GetMarkingFills().size(), 3);
    EXPECT_TRUE(tool->GetMarkingFills()[0].isEmpty());
    EXPECT_FALSE(tool->GetMarkingFills()[1].isEmpty());
}

// The arguments are shift x, shift y, angle, centre x, centre y; for example, (2,1) about (1,1) is
// (1,0) from the centre, and a quarter turn makes that (0,1), which lands at (1,2).
TEST_F(CameraCorrectionTest, TheGalvoCorrectionShiftsAndTurnsEveryMarkedPoint)
{
    struct Case {
        const char* label;
        double dx, dy, angle, cx, cy;
        QPointF in, out;
    };
    const double quarter = std::acos(0.0);
    const Case cases[] = {
        {"shift", 1, 2, 0, 0, 0, QPointF(10, 0), QPointF(11, 2)},
        {"centre stays", 0, 0, 0.7, 3, -4, QPointF(3, -4), QPointF(3, -4)},
        {"quarter turn about the centre", 0, 0, quarter, 1, 1, QPointF(2, 1), QPointF(1, 2)},
        {"turn then shift", 1, 0, quarter, 0, 0, QPointF(1, 0), QPointF(1, 1)},
    };
    for (const Case& c : cases) {
        MarkShapeContainer doc;
        auto* record = new MarkTool(new MarkToolLine({c.in, c.in + QPointF(1, 0)}));
        doc.AddMarkTool(record);
        doc.ClearCCD();
        doc.SetCCDMirror(c.dx, c.dy, c.angle, c.cx, c.cy);
        EXPECT_TRUE(doc.IsCCDMirrorOn());
        doc.SetCCDOffSet(record);
        EXPECT_THAT(record->GetTool()->GetMarkingEdges()[0][0], PointNear(c.out, 1e-9)) << c.label;
        // Only the marking copy moves; the shape's own edges keep the input point.
        EXPECT_EQ(record->GetTool()->GetEdges()[0][0], c.in) << c.label;
    }
}

TEST_F(CameraCorrectionTest, FillGroupsAreCorrectedGroupByGroupKeepingEmptyOnes)
{
    MarkShapeContainer doc;
    MarkTool* record = FilledSquare();
    doc.AddMarkTool(record);
    doc.ClearCCD();
    // Half a unit in x only: group 0 stays empty, group 1 keeps its count, and each point gains
    // (0.5,0).
    doc.SetCCDMirror(0.5, 0, 0, 0, 0);
    doc.SetCCDOffSet(record);
    const FillGroups& fills = record->GetTool()->GetFills();
    const FillGroups& marked = record->GetTool()->GetMarkingFills();
    ASSERT_EQ(marked.size(), fills.size());
    EXPECT_TRUE(marked[0].isEmpty());
    ASSERT_EQ(marked[1].size(), fills[1].size());
    EXPECT_EQ(marked[1][0][0], fills[1][0][0] + QPointF(0.5, 0));
}

TEST_F(CameraCorrectionTest, TheMotionCorrectionTravelsButMovesNothing)
{
    MarkShapeContainer doc;
    auto* record = new MarkTool(new MarkToolLine({QPointF(1, 1), QPointF(2, 2)}));
    doc.AddMarkTool(record);
    doc.ClearCCD();
    // The test reads the last two arguments back at indices 2 and 5, the same places where
    // GetCCDMirror holds its first two.
    doc.SetCCDMotion(99, 99, 0, 0, 0, 3, 4);
    doc.SetCCDOffSet(record);
    IMarkToolBase* tool = record->GetTool();
    EXPECT_TRUE(tool->IsCCDMotionOn());
    EXPECT_FALSE(tool->IsCCDMirrorOn());
    EXPECT_DOUBLE_EQ(tool->GetCCDMotion()[2], 3);
    EXPECT_DOUBLE_EQ(tool->GetCCDMotion()[5], 4);
    EXPECT_EQ(tool->GetMarkingEdges(), tool->GetEdges());
}

// Each call with a NaN or infinity is dropped whole and writes one log line, so the earlier finite
// mirror (1,2) stays in force and the motion stays off; three rejected calls give three lines.
TEST_F(CameraCorrectionTest, NonFiniteCorrectionsAreIgnoredAndLogged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    MarkShapeContainer doc;
    doc.ClearCCD();
    doc.SetCCDMirror(1, 2, 0, 0, 0);
    doc.SetCCDMirror(nan, 0, 0, 0, 0);
    doc.SetCCDMirror(0, 0, inf, 0, 0);
    EXPECT_TRUE(doc.IsCCDMirrorOn());
    EXPECT_DOUBLE_EQ(doc.GetCCDMirror()[2], 1);
    EXPECT_DOUBLE_EQ(doc.GetCCDMirror()[5], 2);

    doc.SetCCDMotion(0, 0, 0, 0, -inf, 0, 0);
    EXPECT_FALSE(doc.IsCCDMotionOn());
    // Index 0 reads 1, a value none of the calls passed.
    EXPECT_DOUBLE_EQ(doc.GetCCDMotion()[0], 1);

    const QString errors = ErrorLog();
    EXPECT_EQ(errors.count('\n'), 3) << errors.toStdString();
    EXPECT_TRUE(errors.contains("nan")) << errors.toStdString();
}

} // namespace
