// Fill groups of a tool and the reversal of its marking direction.
#include "DocumentTestSupport.h"
#include "MarkToolCircle.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

class FillTest : public DocumentFixture
{
protected:
    // Tools take three fill records. Only the one at index is set; the other two stay
    // default-constructed.
    static QVector<FillParam> OnlyRecord(int index, const FillParam& fill)
    {
        QVector<FillParam> fills(3);
        fills[index] = fill;
        return fills;
    }
    // An enabled record. The cases below use type to pick the pattern, distance as the line
    // spacing, offset as an indent and edges as the number of edge rings.
    static FillParam Fill(int type, double distance, double offset = 0, int edges = 0,
                          double angle = 0)
    {
        FillParam fill;
        fill.m_bEnable = true;
        fill.m_nFillType = type;
        fill.m_dbDistance = distance;
        fill.m_dbOffset = offset;
        fill.m_nEdgeCnt = edges;
        fill.m_dbAngle = angle;
        return fill;
    }
};

TEST_F(FillTest, EveryRecordHasAGroupAndDisabledRecordsHaveEmptyOnes)
{
    MarkToolRectangle rect(0, 0, 10, 10);
    // Three default records still give three groups, each of them empty.
    rect.SetFillParam(QVector<FillParam>(3), true, false, true);
    ASSERT_EQ(rect.GetFills().size(), 3);
    for (const PolylineSet& group : rect.GetFills())
        EXPECT_TRUE(group.isEmpty());

    EXPECT_TRUE(rect.SetFillParam(OnlyRecord(1, Fill(0, 1)), true, false, true));
    ASSERT_EQ(rect.GetFills().size(), 3);
    EXPECT_TRUE(rect.GetFills()[0].isEmpty());
    // A 10 mm square at 1 mm spacing gives 10 lines, with y running from 0.5 to 9.5.
    EXPECT_EQ(rect.GetFills()[1].size(), 10);
    EXPECT_TRUE(rect.GetFills()[2].isEmpty());
}

TEST_F(FillTest, ATenMillimetreSquareAtOneMillimetre)
{
    struct Case {
        const char* label;
        FillParam fill;
        int polylines;
        int pointsInFirst;
        double firstY;
        double firstX;
        bool alternates;
    };
    // The first line sits half a spacing in, at y 0.5. An indent of 1 moves it to y 1.5 and x 1
    // and leaves 8 lines. The bow types give one polyline of 20 points, and concentric fill gives
    // 5 rings.
    const Case cases[] = {
        {"one way", Fill(0, 1), 10, 2, 0.5, 0, false},
        {"back and forth", Fill(1, 1), 10, 2, 0.5, 0, true},
        {"whole bow", Fill(2, 1), 1, 20, 0.5, 0, false},
        {"segmented bow", Fill(3, 1), 1, 20, 0.5, 0, false},
        {"concentric", Fill(4, 1), 5, 0, 0.5, 0.5, false},
        {"indent 1", Fill(0, 1, 1), 8, 2, 1.5, 1, false},
        {"two edge rings", Fill(0, 1, 0, 2), 8, 0, 0.5, 0.5, false},
    };
    for (const Case& c : cases) {
        MarkToolRectangle rect(0, 0, 10, 10);
        rect.SetFillParam(OnlyRecord(0, c.fill), true, false, true);
        const PolylineSet& lines = rect.GetFills()[0];
        ASSERT_EQ(lines.size(), c.polylines) << c.label;
        // A zero pointsInFirst skips the point count for ring-shaped results.
        if (c.pointsInFirst > 0) {
            EXPECT_EQ(lines[0].size(), c.pointsInFirst) << c.label;
        }
        const QRectF first = IMarkToolBase::GetBoundRect(lines[0]);
        EXPECT_NEAR(first.top(), c.firstY, 1e-9) << c.label;
        EXPECT_NEAR(first.left(), c.firstX, 1e-9) << c.label;
        // Only types 0 and 1 with two-point lines get the per-line check.
        if (c.fill.m_nFillType > 1 || c.pointsInFirst != 2)
            continue;
        for (int i = 0; i < lines.size(); ++i) {
            // Each line lies 1 mm below the one before. For back-and-forth fill the odd lines run
            // right to left.
            EXPECT_NEAR(lines[i][0].y(), c.firstY + i, 1e-9) << c.label << " line " << i;
            const bool forward = lines[i][1].x() > lines[i][0].x();
            EXPECT_EQ(forward, !c.alternates || i % 2 == 0) << c.label << " line " << i;
        }
    }
}

TEST_F(FillTest, UnusableRecordsGiveNoLinesAndHugeOnesAreLogged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, negative and NaN spacings give no lines, and none of them is logged.
    for (double distance : {0.0, -1.0, nan}) {
        MarkToolRectangle rect(0, 0, 10, 10);
        rect.SetFillParam(OnlyRecord(0, Fill(0, distance)), true, false, true);
        EXPECT_TRUE(rect.GetFills()[0].isEmpty()) << distance;
    }
    EXPECT_TRUE(ErrorLog().isEmpty());

    MarkToolRectangle rect(0, 0, 10, 10);
    rect.SetMarkToolName("huge");
    // At 1e-6 spacing a 10 mm square would need about 10 / 1e-6 = ten million lines. The group
    // stays empty and the log names the tool.
    rect.SetFillParam(OnlyRecord(0, Fill(0, 1e-6)), true, false, true);
    EXPECT_TRUE(rect.GetFills()[0].isEmpty());
    const QString errors = ErrorLog();
    EXPECT_TRUE(errors.contains("huge")) << errors.toStdString();
}

TEST_F(FillTest, SettingFillsOnAToolThatCannotFillStoresThemOnly)
{
    MarkToolPoint point(1, 1);
    // A point cannot fill. SetFillParam returns false and builds no groups, but the records and
    // flags are still stored for GetFillParam.
    EXPECT_FALSE(point.SetFillParam(OnlyRecord(0, Fill(0, 1)), false, true, false));
    EXPECT_TRUE(point.GetFills().isEmpty());
    bool markEdge, fillFirst, showSimple;
    EXPECT_TRUE(point.GetFillParam(markEdge, fillFirst, showSimple)[0].m_bEnable);
    EXPECT_FALSE(markEdge);
    EXPECT_TRUE(fillFirst);
}

TEST_F(FillTest, LineInvertReversesShapeOutlinesUntilTheyAreRebuilt)
{
    MarkToolLine line({QPointF(0, 0), QPointF(5, 0), QPointF(5, 5)});
    // The reversal works on the stored outline, and a second call restores the first point.
    line.LineInvert();
    EXPECT_EQ(line.GetEdges()[0], (Polyline{QPointF(5, 5), QPointF(5, 0), QPointF(0, 0)}));
    line.LineInvert();
    EXPECT_EQ(line.GetEdges()[0].first(), QPointF(0, 0));
    // Transform rebuilds the outline, so the third reversal is lost: the outline starts at (0,0)
    // shifted by 1, which is (1,0).
    line.LineInvert();
    line.Transform(QMatrix(1, 0, 0, 1, 1, 0));
    EXPECT_EQ(line.GetEdges()[0].first(), QPointF(1, 0));

    MarkToolRectangle rect(0, 0, 2, 1);
    const Polyline before = rect.GetEdges()[0];
    rect.LineInvert();
    // A closed rectangle reversed starts at its old last point and runs next through its old
    // second-to-last point.
    EXPECT_EQ(rect.GetEdges()[0].first(), before.last());
    EXPECT_EQ(rect.GetEdges()[0][1], before[before.size() - 2]);

    MarkToolCircle circle(QPointF(0, 0), 1, 1, 0, 90);
    circle.BoundRect();
    const Polyline arc = circle.GetEdges()[0];
    circle.LineInvert();
    EXPECT_EQ(circle.GetEdges()[0].first(), arc.last());

    MarkToolPoint point(1, 2);
    point.LineInvert();
    // A single point is unchanged by reversal.
    EXPECT_EQ(point.GetEdges(), PolylineSet{Polyline{QPointF(1, 2)}});
}

} // namespace
