// Groups and curves: grouping and ungrouping, a group's record, turn, layer,
// work flag and bounds, nesting bounds, joining points and splitting.
#include "DocumentTestSupport.h"
#include "MarkTool.h"
#include "MarkToolCombine.h"
#include "MarkToolImportVectorFile.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Helpers build documents of numbered points, groups, lines and rectangles and turn them into
// short strings and flag lists, so each case can compare a whole document with one literal.
class GroupTest : public DocumentFixture
{
protected:
    // Points at x = 0, 10, 20, ... on y = id, so each tells which it was.
    static void AddPoints(MarkShapeContainer& doc, int count)
    {
        // Point i sits at (10 * i, i), so the third point added prints as P20 and its y gives the
        // same index back.
        for (int i = 0; i < count; ++i)
            doc.AddMarkTool(new MarkTool(new MarkToolPoint(10 * i, i)));
    }
    // Gives null when the record at that index is not a group, so callers assert or already know a
    // group is there.
    static MarkToolCombine* GroupAt(MarkShapeContainer& doc, int index)
    {
        return dynamic_cast<MarkToolCombine*>(doc[index]->GetTool());
    }
    // What a list of records is, one letter per record: P(x) for a point at
    // x, G[...] for a group with its children, L for a line, R for a rectangle.
    static QString Shape(const QVector<MarkTool*>& records)
    {
        QStringList parts;
        // Groups recurse through their direct children, so nesting shows as nested brackets; any
        // tool that is none of point, group or line prints as R, not only rectangles.
        for (const MarkTool* record : records) {
            const IMarkToolBase* tool = record->GetTool();
            if (const auto* point = dynamic_cast<const MarkToolPoint*>(tool))
                parts << QString("P%1").arg(point->GetPos().x());
            else if (const auto* group = dynamic_cast<const MarkToolCombine*>(tool))
                parts << "G[" + Shape(group->GetChildren()) + "]";
            else if (dynamic_cast<const MarkToolLine*>(tool))
                parts << "L";
            else
                parts << "R";
        }
        // A group with no children therefore prints as G[] and an empty document as an empty
        // string.
        return parts.join(' ');
    }
    static QString Shape(MarkShapeContainer& doc) { return Shape(doc.GetMarkTools()); }
    static QVector<bool> Selected(MarkShapeContainer& doc)
    {
        // One flag per top-level record only; children inside a group are not listed.
        QVector<bool> flags;
        for (int i = 0; i < doc.Size(); ++i)
            flags << doc[i]->GetTool()->IsSelected();
        return flags;
    }
    // "G[R G[P0 L]] P10": a group of a rectangle and a group of a point and
    // a line, then a point.
    static void AddNestedGroups(MarkShapeContainer& doc)
    {
        doc.AddMarkTool(new MarkTool(new MarkToolRectangle(0, 0, 4, 2)));
        AddPoints(doc, 2);
        doc.AddMarkTool(new MarkTool(new MarkToolLine({QPointF(1, 1), QPointF(5, 3)})));
        // Records are R, P0, P10, L here; grouping indices 1 and 3 puts the new group where P0
        // was, giving R G[P0 L] P10, so indices 0 and 1 are then the rectangle and that group.
        doc.SelectItems({1, 3});
        doc.Combine();
        doc.SelectItems({0, 1});
        doc.Combine();
    }
    // n groups, each holding the next, the innermost holding one point.
    static QString NestedSection(int depth)
    {
        // Each level opens a group record whose base lines come from NewToolBaseLines; the one
        // point record sits innermost and depth TOOL_END lines then close every group, so depth 2
        // yields group, group, point, end, end.
        const QString head = "TOOL_BEG\nMarkToolCombine\nCordane\n" + Lines(NewToolBaseLines("x"));
        QString text = "MarkShapeBeg\n";
        for (int i = 0; i < depth; ++i)
            text += head;
        MarkToolPoint point(1, 2);
        text += SaveRecord(point);
        for (int i = 0; i < depth; ++i)
            text += "TOOL_END\n";
        return text + "MarkShapeEnd\n";
    }
    static int Depth(const IMarkToolBase* tool)
    {
        const auto* group = dynamic_cast<const MarkToolCombine*>(tool);
        // Anything that is not a group counts as depth 0; a section of 64 groups is expected to
        // report 64, so the outermost group counts itself.
        return group ? group->NestingDepth() : 0;
    }
};

TEST_F(GroupTest, GroupingPutsTheSelectionInOneGroupAtTheFirstSelectedPlace)
{
    struct Case {
        QVector<int> selected;
        const char* shape;
        QVector<bool> selectedAfter;
    };
    // With points 1 and 3 selected the group takes index 1 and P20 moves after it; one selected
    // point still becomes a group of one, and an empty selection leaves the document unchanged.
    // Only the new group ends up selected.
    const Case cases[] = {
        {{1, 3}, "P0 G[P10 P30] P20", {false, true, false}},
        {{2}, "P0 P10 G[P20] P30", {false, false, true, false}},
        {{}, "P0 P10 P20 P30", {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        MarkShapeContainer doc;
        AddPoints(doc, 4);
        doc.SelectItems(c.selected);
        // The base index is checked after grouping: it stays 3 even when the document shrinks to
        // three records.
        doc.SetBaseSelectedIndex(3);
        doc.Combine();
        EXPECT_EQ(Shape(doc), c.shape);
        EXPECT_EQ(Selected(doc), c.selectedAfter);
        EXPECT_EQ(doc.GetBaseSelectedIndex(), 3);
    }
}

TEST_F(GroupTest, UngroupingPutsTheChildrenWhereTheGroupWasAndOnlyOneGroupUngroups)
{
    struct Case {
        const char* name;
        QVector<int> grouped;  // empty: an empty group at index 1
        QVector<int> selectedBeforeUngrouping;
        const char* shape;
    };
    // Ungrouping needs exactly one selected record and it must be a group: selecting a point with
    // the group, or only a point, leaves the group whole, while an empty group ungroups into
    // nothing.
    const Case cases[] = {
        {"three", {1, 2, 3}, {1}, "P0 P10 P20 P30"},
        {"empty", {}, {1}, "P0 P10 P20 P30"},
        {"a group and a point", {1, 2, 3}, {0, 1}, "P0 G[P10 P20 P30]"},
        {"a point", {1, 2, 3}, {0}, "P0 G[P10 P20 P30]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkShapeContainer doc;
        AddPoints(doc, 4);
        if (c.grouped.isEmpty()) {
            // Built by hand because grouping an empty selection makes no group.
            auto* empty = new MarkToolCombine;
            doc.InsertMarkTool(new MarkTool(empty), 1);
        } else {
            doc.SelectItems(c.grouped);
            doc.Combine();
        }
        doc.SelectItems(c.selectedBeforeUngrouping);
        doc.UnCombine();
        EXPECT_EQ(Shape(doc), c.shape);
    }
}

TEST_F(GroupTest, NestedGroupsReadBackWholeAndAChildOfAnUnknownClassIsLeftOut)
{
    MarkShapeContainer doc;
    AddNestedGroups(doc);
    ASSERT_EQ(Shape(doc), "G[R G[P0 L]] P10");
    const QString section = SaveSection(doc);

    QString withForeign = section;
    const QString pointRecord = "TOOL_BEG\nMarkToolPoint\n";
    // The two point records are P0 inside the inner group and the top-level P10; P0 is written
    // first.
    ASSERT_EQ(withForeign.count(pointRecord), 2);
    // Inserts a record of a class the reader does not know just before P0, so it lands inside the
    // nested group and must be skipped without losing the siblings after it.
    withForeign.replace(withForeign.indexOf(pointRecord), pointRecord.size(),
                        "TOOL_BEG\nLaserPen\nPenTools\n0\n1\nTOOL_END\n" + pointRecord);
    for (QString text : {section, withForeign}) {
        MarkShapeContainer read;
        read.Read(text, 0, 0);
        EXPECT_EQ(Shape(read), "G[R G[P0 L]] P10");
        EXPECT_EQ(Selected(read), QVector<bool>({false, false}));
        // Read again as it came back: the same text as the first reading.
        MarkShapeContainer first;
        QString plain = section;
        first.Read(plain, 0, 0);
        // The foreign record leaves no trace: saving what was read gives the same text as saving a
        // reading of the plain section.
        EXPECT_EQ(SaveSection(read), SaveSection(first));
    }
}

// A file with mixed line endings: the document's own lines end in a line
// feed, every line inside its records in a carriage return and a line feed.
TEST_F(GroupTest, AGroupWhoseLinesEndInACarriageReturnReadsBackWhole)
{
    MarkShapeContainer doc;
    AddNestedGroups(doc);
    const QString section = SaveSection(doc);

    QString mixed;
    int open = 0;
    // The counter goes up before a line is classed and down after, so a top-level record's own
    // TOOL_BEG and TOOL_END count as document lines while everything between them, nested records
    // included, gets a carriage return.
    for (const QString& line : section.split('\n', Qt::SkipEmptyParts)) {
        const bool begin = line == "TOOL_BEG";
        const bool end = line == "TOOL_END";
        open += begin ? 1 : 0;
        const bool documentLine = (open == 0) || (open == 1 && (begin || end));
        open -= end ? 1 : 0;
        mixed += line + (documentLine ? "\n" : "\r\n");
    }
    // R, the inner group, P0 and L are the four records nested inside a top-level record; the
    // outer group and P10 keep plain line feeds.
    ASSERT_EQ(mixed.count("TOOL_BEG\r\n"), 4);

    MarkShapeContainer read;
    read.Read(mixed, 0, 0);
    EXPECT_EQ(Shape(read), "G[R G[P0 L]] P10");
    // Saving again gives the original line-feed text, so carriage returns from the file are not
    // kept in the records.
    EXPECT_EQ(SaveSection(read), section);
}

TEST_F(GroupTest, AGroupTurnsItsChildrenAboutItsCentreAndGivesThemItsAngle)
{
    MarkToolCombine group;
    group.AddTool(new MarkTool(new MarkToolRectangle(0, 0, 2, 2)));
    group.AddTool(new MarkTool(new MarkToolRectangle(8, 0, 2, 2)));
    // The union of the squares spans x 0 to 10 and y 0 to 2, so the group turns about (5, 1).
    ASSERT_EQ(group.BoundRect(), QRectF(0, 0, 10, 2));
    group.SetToolAngle(90);
    // Centres (1, 1) and (9, 1) lie 4 left and right of (5, 1); turning 90 degrees maps (-4, 0) to
    // (0, -4) and (4, 0) to (0, 4), giving (5, -3) and (5, 5), and the turned squares then span y
    // -4 to 6, a height of 10.
    const QPointF expected[] = {QPointF(5, -3), QPointF(5, 5)};
    for (int i = 0; i < 2; ++i) {
        IMarkToolBase* child = group.GetChildren()[i]->GetTool();
        EXPECT_NEAR(child->BoundRect().center().x(), expected[i].x(), 1e-6) << i;
        EXPECT_NEAR(child->BoundRect().center().y(), expected[i].y(), 1e-6) << i;
        EXPECT_EQ(child->GetToolAngle(), 90);
    }
    // The bounds follow the children, not a kept value.
    EXPECT_NEAR(group.BoundRect().height(), 10, 1e-6);
}

TEST_F(GroupTest, LayerAndWorkFlagReachEveryLeafOfNestedGroups)
{
    MarkShapeContainer doc;
    AddPoints(doc, 3);
    // Grouping 1 and 2, then 0 and 1, gives G[P0 G[P10 P20]] with the outer group selected.
    doc.SelectItems({1, 2});
    doc.Combine();
    doc.SelectItems({0, 1});
    doc.Combine();
    MarkToolCombine* outer = GroupAt(doc, 0);
    auto* inner = dynamic_cast<MarkToolCombine*>(outer->GetChildren()[1]->GetTool());
    ASSERT_TRUE(inner);

    // The layer goes to the selected outer group and to every leaf, yet the inner group keeps
    // layer 0; GetMarkTools lists the three leaves through both levels, unlike GetChildren.
    doc.SetSelectObjLayer(4);
    EXPECT_EQ(outer->GetLayerNumber(), 4);
    EXPECT_EQ(inner->GetLayerNumber(), 0);
    ASSERT_EQ(outer->GetMarkTools().size(), 3);
    for (MarkTool* leaf : outer->GetMarkTools())
        EXPECT_EQ(leaf->GetTool()->GetLayerNumber(), 4);

    // Work type 0 switches the group and all leaves off, and type 2 does not switch the leaves
    // back on.
    doc.SetSelectObjWorkType(0);
    EXPECT_FALSE(outer->IsWork());
    for (MarkTool* leaf : outer->GetMarkTools())
        EXPECT_FALSE(leaf->GetTool()->IsWork());
    EXPECT_EQ(doc.GetSelectedToolWorkType(), 0);
    doc.SetSelectObjWorkType(2);
    EXPECT_FALSE(outer->GetMarkTools().first()->GetTool()->IsWork());
}

TEST_F(GroupTest, AnEmptyGroupHasTheEmptyUnionForBounds)
{
    MarkToolCombine group;
    // The left edge is 100000 and the width -200000, so the right edge is -100000: an inverted
    // rectangle rather than an empty one at the origin.
    EXPECT_EQ(group.BoundRect(), QRectF(100000, 100000, -200000, -200000));
    // Name and icon are still given for a group with no children.
    EXPECT_EQ(group.GetMarkToolName(), QString::fromUtf8("组合"));
    EXPECT_FALSE(group.GetMarkToolImg().isNull());
}

TEST_F(GroupTest, GroupsDeeperThanSixtyFourLevelsAreLeftOutOnReadingWithOneNote)
{
    struct Case {
        int depth;
        int readDepth;
    };
    // 64 levels read whole; 65 and 66 are cut back to 64 with a single note each, not one per
    // dropped level.
    const Case cases[] = {{64, 64}, {65, 64}, {66, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        // The log is counted before each case, since notes from earlier cases stay in it.
        const int notesBefore = ErrorLog().count(QString::fromUtf8("组合嵌套超过64层"));
        MarkShapeContainer doc;
        QString text = NestedSection(c.depth);
        doc.Read(text, 0, 0);
        // Cutting the depth keeps the outer record, so the document still holds one.
        ASSERT_EQ(doc.Size(), 1);
        EXPECT_EQ(Depth(doc[0]->GetTool()), c.readDepth);
        EXPECT_EQ(ErrorLog().count(QString::fromUtf8("组合嵌套超过64层")) - notesBefore,
                  c.depth > 64 ? 1 : 0);
    }
}

// Each level reads its own text: ten thousand would overflow the stack.
TEST_F(GroupTest, TenThousandNestedGroupsReadWithoutOverflowingTheStack)
{
    QString text = NestedSection(10000);
    MarkShapeContainer doc;
    doc.Read(text, 0, 0);
    ASSERT_EQ(doc.Size(), 1);
    // All levels past 64 are dropped, and the 9936 of them give only one note.
    EXPECT_EQ(Depth(doc[0]->GetTool()), 64);
    EXPECT_EQ(ErrorLog().count(QString::fromUtf8("组合嵌套超过64层")), 1);
}

// Every walk over the children reaches the leaf of the deepest group that
// reads, and none holds a lock for each level on its way down: the thread
// checker stops a program that holds 64 at once.
TEST_F(GroupTest, TheDeepestGroupMovesTurnsMeasuresAndCopiesDownToItsLeaf)
{
    MarkShapeContainer doc;
    QString text = NestedSection(64);
    doc.Read(text, 0, 0);
    ASSERT_EQ(doc.Size(), 1);
    IMarkToolBase* outer = doc[0]->GetTool();
    // GetMarkTools walks all 64 levels and finds the single point.
    const QVector<MarkTool*> leaves = GroupAt(doc, 0)->GetMarkTools();
    ASSERT_EQ(leaves.size(), 1);
    const auto* leaf = dynamic_cast<const MarkToolPoint*>(leaves.first()->GetTool());
    ASSERT_NE(leaf, nullptr);

    // A QMatrix of (1, 0, 0, 1, 10, 20) is a pure shift by (10, 20), so the point at (1, 2) goes
    // to (11, 22) and so does the group's centre.
    outer->Transform(QMatrix(1, 0, 0, 1, 10, 20));
    EXPECT_EQ(leaf->GetPos(), QPointF(11, 22));
    EXPECT_EQ(outer->BoundRect().center(), QPointF(11, 22));
    // The angle passes down every level to the point, and a turn about the bounds' centre leaves a
    // lone point where it was.
    outer->SetToolAngle(30);
    EXPECT_EQ(leaf->GetToolAngle(), 30);
    EXPECT_EQ(leaf->GetPos(), QPointF(11, 22)) << "a single point turns about itself";

    // The copy is owned here; it must keep all 64 levels and save to the same record text as the
    // original.
    std::unique_ptr<IMarkToolBase> copy(outer->CloneExact());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Depth(copy.get()), 64);
    EXPECT_EQ(SaveRecord(*copy), SaveRecord(*outer));
}

TEST_F(GroupTest, GroupingRefusesASixtyFifthLevel)
{
    MarkShapeContainer doc;
    QString text = NestedSection(64);
    doc.Read(text, 0, 0);
    AddPoints(doc, 1);
    doc.SelectItems({0, 1});
    // Grouping the 64-deep group with a point would need 65 levels, so both records stay apart;
    // reading 64 levels logs no note, so the one note comes from grouping.
    doc.Combine();
    EXPECT_EQ(doc.Size(), 2);
    EXPECT_EQ(Depth(doc[0]->GetTool()), 64);
    EXPECT_EQ(ErrorLog().count(QString::fromUtf8("组合嵌套超过64层")), 1);

    // One level less groups, and what it writes reads back whole.
    MarkShapeContainer shallow;
    text = NestedSection(63);
    shallow.Read(text, 0, 0);
    AddPoints(shallow, 1);
    shallow.SelectItems({0, 1});
    // A 63-deep group gains one level and becomes 64 deep, the most allowed, and must survive
    // saving and reading again.
    shallow.Combine();
    ASSERT_EQ(shallow.Size(), 1);
    EXPECT_EQ(Depth(shallow[0]->GetTool()), 64);
    MarkShapeContainer again;
    text = SaveSection(shallow);
    again.Read(text, 0, 0);
    EXPECT_EQ(SaveSection(again), SaveSection(shallow));
}

TEST_F(GroupTest, PointsJoinIntoALineOrADrawingButNotWithOtherKinds)
{
    struct Case {
        const char* name;
        QVector<int> selected;
        bool canJoin;
    };
    // 0..2 points, 3 a line, 4 a group of a point.
    const Case cases[] = {
        {"one point", {0}, false},
        {"three points", {0, 1, 2}, true},
        {"points and a line", {0, 1, 3}, false},
        {"points and a group", {0, 4}, false},
        {"nothing", {}, false},
    };
    // Only two or more points and nothing else may join: one point, a line or a group among them,
    // or an empty selection all refuse.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkShapeContainer doc;
        AddPoints(doc, 3);
        doc.AddMarkTool(new MarkTool(new MarkToolLine({QPointF(0, 0), QPointF(1, 1)})));
        AddPoints(doc, 1);
        // The extra point lands at index 4 as P0 and is grouped alone, making the G[P0] the cases
        // name.
        doc.SelectItems({4});
        doc.Combine();
        doc.SelectItems(c.selected);
        EXPECT_EQ(doc.CanCombineCurve(), c.canJoin);
    }

    MarkShapeContainer doc;
    doc.AddMarkTool(new MarkTool(new MarkToolRectangle(0, 0, 1, 1)));
    AddPoints(doc, 3);
    for (int i = 1; i <= 3; ++i)
        doc[i]->GetTool()->SetLayerNumber(5);
    // Selected out of order on purpose: the line's points follow document order, (0, 0), (10, 1),
    // (20, 2), not selection order.
    doc.SelectItems({3, 1, 2});
    doc.CombineCurve(true);
    ASSERT_EQ(Shape(doc), "R L");
    auto* line = dynamic_cast<MarkToolLine*>(doc[1]->GetTool());
    EXPECT_EQ(line->GetPoints(), QVector<QPointF>({QPointF(0, 0), QPointF(10, 1), QPointF(20, 2)}));
    // The points sat on layer 5, yet the new line takes layer 0 and stands selected after the
    // untouched rectangle.
    EXPECT_EQ(line->GetLayerNumber(), 0);
    EXPECT_TRUE(line->IsSelected());

    // Without the flag the points join into one drawing of one-point polylines.
    MarkShapeContainer drawing;
    AddPoints(drawing, 3);
    drawing.SelectAll();
    // No flag: the result is one imported drawing holding each point as a polyline of one point.
    drawing.CombineCurve();
    ASSERT_EQ(drawing.Size(), 1);
    auto* joined = dynamic_cast<MarkToolImportVectorFile*>(drawing[0]->GetTool());
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->GetPolylines(),
              PolylineSet({{QPointF(0, 0)}, {QPointF(10, 1)}, {QPointF(20, 2)}}));

    // A polygon among the points: the line would lose it, so nothing joins.
    MarkShapeContainer mixed;
    AddPoints(mixed, 2);
    mixed.AddMarkTool(new MarkTool(new MarkToolRectangle(0, 0, 1, 1)));
    mixed.SelectAll();
    // With the rectangle selected as well, even the flagged join leaves all three records as they
    // were.
    mixed.CombineCurve(true);
    EXPECT_EQ(Shape(mixed), "P0 P10 R");
}

}
