// Imported drawings and the generated path objects: their records, splitting,
// turning, transforms and parameter copies.
#include "DimitionSet.h"
#include "DissimilationGen.h"
#include "DocumentTestSupport.h"
#include "MarkTool.h"
#include "MarkToolImportVectorFile.h"
#include "MarkToolLemniscate.h"
#include "MarkToolLine.h"
#include "MarkToolLineSpiral.h"
#include "MarkToolPoint.h"
#include "MarkToolPointArraySpiral.h"
#include "MarkToolPointSpiral.h"
#include "ModalAnswers.h"
#include "ToolFactory.h"

#include <QDoubleSpinBox>
#include <QTextStream>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class PathPatternToolTest : public DocumentFixture
{
protected:
    // Saves the record and drops the empty piece after the final line feed. It then skips the
    // common head (begin marker, class name, module name and the base lines NewToolBaseLines gives
    // for this tool's name) and the closing TOOL_END, so only the class's own lines remain.
    static QStringList BodyOf(IMarkToolBase& tool)
    {
        QStringList lines = SaveRecord(tool).split('\n');
        lines.removeLast(); // after the last line feed
        const int common = 3 + NewToolBaseLines(tool.GetMarkToolName()).size();
        return lines.mid(common, lines.size() - common - 1);
    }
    // Strips the begin and end markers so ReadRecord gets the record starting at the class name,
    // the same shape as the hand-built records below.
    static std::unique_ptr<IMarkToolBase> ReadBack(IMarkToolBase& tool)
    {
        QString text = SaveRecord(tool);
        text.remove(QRegExp("^TOOL_BEG\\n"));
        text.remove(QRegExp("TOOL_END\\n$"));
        return ReadRecord(text);
    }
    struct Part {
        QString className;
        int layer;
        Polyline points;
    };
    // Reads each split record and deletes it, so the caller must not touch the records afterwards.
    // Every part must come out at angle 0, with any turn already applied to its points; a tool
    // without edges gives an empty polyline through value(0).
    static QVector<Part> Parts(const QVector<MarkTool*>& records)
    {
        QVector<Part> parts;
        for (MarkTool* record : records) {
            IMarkToolBase* tool = record->GetTool();
            EXPECT_EQ(tool->GetToolAngle(), 0);
            parts.append({tool->GetToolClassName(), tool->GetLayerNumber(), tool->GetEdges().value(0)});
            delete record;
        }
        return parts;
    }
};

// A size mismatch stops only this helper, because a failed ASSERT returns from the function it is
// in.
void ExpectNear(const Polyline& actual, const Polyline& expected, double tolerance = 1e-9)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x(), expected[i].x(), tolerance) << "point " << i;
        EXPECT_NEAR(actual[i].y(), expected[i].y(), tolerance) << "point " << i;
    }
}

// --- imported drawings ---

TEST_F(PathPatternToolTest, AnImportedDrawingWritesEachPolylineWithItsLayer)
{
    MarkToolImportVectorFile drawing({{QPointF(0, 0), QPointF(1.5, -2)}, {QPointF(3, 4)}}, {2, 7});
    // The body gives the polyline count, then for each polyline its point count, its layer and its
    // coordinates. Here that is 2 polylines: 2 points on layer 2 at (0, 0) and (1.5, -2), then 1
    // point on layer 7 at (3, 4).
    EXPECT_EQ(SaveRecord(drawing),
              Lines(QStringList{"TOOL_BEG", "MarkToolImportVectorFile", "Cordane"}
                    + NewToolBaseLines("CAD")
                    + QStringList{"2", "2", "2", "0", "0", "1.5", "-2", "1", "7", "3", "4", "TOOL_END"}));

    // A list an importer left short pairs the missing entries with layer 0.
    MarkToolImportVectorFile shortList({{QPointF(0, 0), QPointF(1, 0)}, {QPointF(5, 5)}}, {3});
    // The second polyline is written as 1 point on layer 0 at (5, 5), and both polylines stay as
    // edges.
    EXPECT_EQ(BodyOf(shortList), QStringList({"2", "2", "3", "0", "0", "1", "0", "1", "0", "5", "5"}));
    EXPECT_EQ(shortList.GetEdges().size(), 2);

    // A body holding only a zero polyline count reads into an object with no edges. Splitting it
    // succeeds with no parts, and Set reports no change.
    auto empty = ReadRecord(Lines(QStringList{"MarkToolImportVectorFile", "Cordane"}
                                  + NewToolBaseLines("CAD") + QStringList{"0"}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->GetEdges().isEmpty());
    QVector<MarkTool*> parts;
    EXPECT_TRUE(empty->Split(parts));
    EXPECT_TRUE(parts.isEmpty());
    EXPECT_FALSE(empty->Set(QPointF(0, 0), false, 0, nullptr));
}

TEST_F(PathPatternToolTest, GivingTheObjectALayerGivesItToEveryPolylineAndReadingKeepsThem)
{
    MarkToolImportVectorFile drawing({{QPointF(0, 0), QPointF(1, 0)}, {QPointF(0, 1), QPointF(1, 1)}},
                                     {1, 2});
    auto read = ReadBack(drawing);
    ASSERT_TRUE(read);
    PolylineSet edges;
    QVector<int> layers;
    read->GetMarkEdges(edges, layers);
    // Reading back keeps one layer per polyline, 1 and 2, rather than a single object layer.
    EXPECT_EQ(layers, QVector<int>({1, 2}));

    // Setting the object's layer overwrites every entry of the layer list.
    drawing.SetLayerNumber(5);
    EXPECT_EQ(drawing.GetLayers(), QVector<int>({5, 5}));
    layers.clear();
    drawing.GetMarkEdges(edges, layers);
    EXPECT_EQ(layers, QVector<int>({5, 5}));
}

TEST_F(PathPatternToolTest, SplittingJoinsTouchingRunsOfOneLayer)
{
    struct Case {
        const char* label;
        PolylineSet polylines;
        QVector<int> layers;
        QVector<Part> parts;
    };
    const Polyline a{{0, 0}, {1, 0}};
    // Runs of one layer join when a polyline starts close enough to the previous end, and the
    // joined line drops that start point. (0,0)-(1,0) then (1.04,0)-(2,0) becomes
    // (0,0),(1,0),(2,0), while the 0.06 gap to (2.06,0) starts a new line. A single-point polyline
    // becomes a MarkToolPoint on its own layer, and an empty polyline is dropped without ending
    // the run.
    const Case cases[] = {
        {"0.04 joins, 0.06 does not",
         {a, {{1.04, 0}, {2, 0}}, {{2.06, 0}, {3, 0}}},
         {1, 1, 1},
         {{"MarkToolLine", 1, {{0, 0}, {1, 0}, {2, 0}}}, {"MarkToolLine", 1, {{2.06, 0}, {3, 0}}}}},
        {"layers part touching runs",
         {a, {{1, 0}, {2, 0}}},
         {1, 2},
         {{"MarkToolLine", 1, a}, {"MarkToolLine", 2, {{1, 0}, {2, 0}}}}},
        {"a point interrupts the run",
         {a, {{1, 0}}, {{1, 0}, {2, 0}}},
         {1, 3, 1},
         {{"MarkToolLine", 1, a}, {"MarkToolPoint", 3, {{1, 0}}}, {"MarkToolLine", 1, {{1, 0}, {2, 0}}}}},
        {"empty polylines are skipped",
         {a, {}, {{1, 0}, {2, 0}}},
         {1, 1, 1},
         {{"MarkToolLine", 1, {{0, 0}, {1, 0}, {2, 0}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MarkToolImportVectorFile drawing(c.polylines, c.layers);
        QVector<MarkTool*> records;
        ASSERT_TRUE(drawing.Split(records));
        const QVector<Part> parts = Parts(records);
        ASSERT_EQ(parts.size(), c.parts.size());
        for (int i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].className, c.parts[i].className);
            EXPECT_EQ(parts[i].layer, c.parts[i].layer);
            ExpectNear(parts[i].points, c.parts[i].points);
        }
    }
}

TEST_F(PathPatternToolTest, ATurnedDrawingSplitsIntoPartsAtTheTurnedPlaces)
{
    MarkToolImportVectorFile drawing({{QPointF(0, 0), QPointF(2, 0)}}, {1});
    // A quarter turn about the bounds' centre (1, 0) takes (0, 0) to (1, -1) and (2, 0) to (1, 1).
    drawing.SetToolAngle(90);
    QVector<MarkTool*> records;
    ASSERT_TRUE(drawing.Split(records));
    const QVector<Part> parts = Parts(records);
    ASSERT_EQ(parts.size(), 1);
    // About the centre (1, 0), with the eight-digit pi of the tools.
    ExpectNear(parts[0].points, {{1, -1}, {1, 1}}, 1e-6);
}

// --- point spirals ---

TEST_F(PathPatternToolTest, APointSpiralStoresTwelveLinesAndRegeneratesItsPath)
{
    PointSpiralParam param;
    param.m_dbRX = 1.5;
    param.m_dbRY = 1.25;
    param.m_dbMinR = 0.2;
    param.m_dbResolv = 36;
    param.m_bIn2Outer = false;
    param.m_bShowOrgImg = true;
    param.m_dbRIncrease = 0.05;
    param.m_HelicalSpace = 0.25;
    param.m_nInCircleNum = 2;
    param.m_nOutCircleNum = 3;
    param.m_bToPointArray = true;
    MarkToolPointSpiral spiral(4, -2, param, {QPointF(9, 9)});
    // The twelve lines are the centre 4 and -2, then RX, RY, MinR, Resolv, In2Outer, ShowOrgImg,
    // RIncrease, HelicalSpace, InCircleNum and OutCircleNum, with flags as 0 or 1. Neither
    // m_bToPointArray nor the given point (9, 9) is written.
    EXPECT_EQ(BodyOf(spiral), QStringList({"4", "-2", "1.5", "1.25", "0.2", "36", "0", "1", "0.05",
                                           "0.25", "2", "3"}));

    auto read = ReadBack(spiral);
    ASSERT_TRUE(read);
    auto* back = dynamic_cast<MarkToolPointSpiral*>(read.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(BodyOf(*back), BodyOf(spiral));
    // m_bToPointArray was true on the saved spiral but is not stored, so the copy that is read has
    // it false.
    EXPECT_FALSE(back->GetParam().m_bToPointArray);
    QVector<QPointF> expected;
    // The copy's points are regenerated from its parameters about the stored centre (4, -2), and
    // its edges are that single path.
    ASSERT_TRUE(DissimilationGen::GenPointHelical(back->GetParam(), expected, QPointF(4, -2)));
    EXPECT_EQ(back->GetPoints(), expected);
    EXPECT_EQ(back->GetEdges(), PolylineSet({expected}));
}

TEST_F(PathPatternToolTest, APointSpiralFollowsOnlyTheMoveOfItsCentre)
{
    const QVector<QPointF> points = {{1, 0}, {0, 1}, {-1, 0}};
    MarkToolPointSpiral spiral(0, 0, PointSpiralParam(), points);
    spiral.Transform(QMatrix(1, 0, 0, 1, 3, -2));
    EXPECT_EQ(spiral.GetCenter(), QPointF(3, -2));
    EXPECT_EQ(spiral.GetPoints(), QVector<QPointF>({{4, -2}, {3, -1}, {2, -2}}));

    // A quarter turn about (3, 0) carries the centre along the arc; the path
    // moves with it unturned.
    spiral.Transform(QMatrix(0, -1, 1, 0, 3, -3));
    EXPECT_NEAR(spiral.GetCenter().x(), 5, 1e-12);
    EXPECT_NEAR(spiral.GetCenter().y(), 0, 1e-12);
    // The first two points differed by (-1, 1) before the turn and still do, so the path was
    // shifted, not rotated.
    EXPECT_EQ(spiral.GetPoints()[1] - spiral.GetPoints()[0], QPointF(-1, 1));
    // The box is 4 by 4 and centred on the new centre (5, 0), not on the span of the three points.
    EXPECT_EQ(spiral.BoundRect(), QRectF(3, -2, 4, 4));
}

TEST_F(PathPatternToolTest, CancellingASpiralsEditorChangesNothing)
{
    ModalAnswers answers;
    MarkToolPointSpiral spiral(1, 1, PointSpiralParam(), {QPointF(1, 1)});
    // A rejected editor makes Set return false and keeps the single point (1, 1).
    answers.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(spiral.Set(QPointF(0, 0), false, 0, nullptr));
    EXPECT_EQ(spiral.GetPoints(), QVector<QPointF>({QPointF(1, 1)}));

    // Accepting after setting the spin box named doubleSpinBox to 3 gives RX 3, rebuilds the path
    // with more than 10 points and leaves the centre at (1, 1).
    answers.AnswerNextDialog([](QDialog& dialog) {
        dialog.findChild<QDoubleSpinBox*>("doubleSpinBox")->setValue(3);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(spiral.Set(QPointF(0, 0), false, 0, nullptr));
    EXPECT_EQ(spiral.GetParam().m_dbRX, 3);
    EXPECT_GT(spiral.GetPoints().size(), 10);
    EXPECT_EQ(spiral.GetCenter(), QPointF(1, 1));
}

// --- point arrays ---

TEST_F(PathPatternToolTest, APointArrayTurnsFromAThousandthOfADegree)
{
    const PolylineSet contour = {{QPointF(-10, 0), QPointF(10, 0)}};
    struct Case {
        double angle;
        bool turned;
    };
    // Angles under a thousandth of a degree, of either sign, leave the dot at (10, 0); 0.001 turns
    // it.
    for (const Case c : {Case{0.0009, false}, Case{-0.0009, false}, Case{0.001, true}}) {
        MarkToolPointArraySpiral array(contour, PointSprialArrayParam(), {QPointF(10, 0)});
        array.SetToolAngle(c.angle);
        EXPECT_EQ(array.GetRotPoints().first() != QPointF(10, 0), c.turned) << c.angle;
    }
    MarkToolPointArraySpiral array(contour, PointSprialArrayParam(), {QPointF(10, 0)});
    // The contour's centre is (0, 0), so a quarter turn takes the dot (10, 0) to about (0, 10).
    array.SetToolAngle(90);
    // cos(1.5707963) of 10 mm: the tools' pi is 3.1415926.
    EXPECT_NEAR(array.GetRotPoints().first().x(), 10 * std::cos(1.5707963), 1e-12);
    EXPECT_NEAR(array.GetRotPoints().first().x(), 2.68e-7, 0.01e-7);
    EXPECT_NEAR(array.GetRotPoints().first().y(), 10, 1e-9);
    // The same angle again moves nothing; a moved array turns about its new place.
    array.SetToolAngle(90);
    EXPECT_NEAR(array.GetRotPoints().first().y(), 10, 1e-9);
    // The shift takes the contour centre to (5, 0) and the stored dot to (15, 0), and the quarter
    // turn about (5, 0) puts the dot at (5, 10).
    array.Transform(QMatrix(1, 0, 0, 1, 5, 0));
    EXPECT_NEAR(array.GetRotPoints().first().x(), 5, 1e-6);
    EXPECT_NEAR(array.GetRotPoints().first().y(), 10, 1e-9);
}

TEST_F(PathPatternToolTest, APointArraySplitsIntoPointsAndBoundsItsContours)
{
    const PolylineSet contours = {{QPointF(0, 0), QPointF(4, 0), QPointF(4, 2)}};
    MarkToolPointArraySpiral array(contours, PointSprialArrayParam(), {QPointF(1, 0), QPointF(2, 0)});
    // Every split part carries the layer given to the array.
    array.SetLayerNumber(6);
    EXPECT_EQ(array.BoundRect(), QRectF(0, 0, 4, 2));
    // A half turn about the bounds' centre (2, 1) takes the dots (1, 0) and (2, 0) to (3, 2) and
    // (2, 2). Each dot then splits into its own MarkToolPoint.
    array.SetToolAngle(180);
    QVector<MarkTool*> records;
    ASSERT_TRUE(array.Split(records));
    const QVector<Part> parts = Parts(records);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].className, "MarkToolPoint");
    EXPECT_EQ(parts[0].layer, 6);
    ExpectNear(parts[0].points, {{3, 2}}, 1e-6);
    ExpectNear(parts[1].points, {{2, 2}}, 1e-6);
}

TEST_F(PathPatternToolTest, ReadingAPointArrayRegeneratesItsDotsContourByContour)
{
    PointSprialArrayParam param;
    param.m_dbDistance = 0.5;
    // The empty contour in the middle is refused by the generator.
    MarkToolPointArraySpiral array({{QPointF(0, 0), QPointF(1, 0)}, {}, {QPointF(0, 5), QPointF(0, 6)}},
                                   param, {});
    // No dots are given. On reading they are regenerated every 0.5 along each contour: three on
    // the first contour, three on the third, none on the empty one.
    auto read = ReadBack(array);
    ASSERT_TRUE(read);
    auto* back = dynamic_cast<MarkToolPointArraySpiral*>(read.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetParam().m_dbDistance, 0.5);
    ExpectNear(back->GetRotPoints(), {{0, 0}, {0.5, 0}, {1, 0}, {0, 5}, {0, 5.5}, {0, 6}});

    // A zero contour count still reads the parameter lines. The last one, 4, lands in
    // m_nPointDistance, and no dots are made.
    auto none = ReadRecord(Lines(QStringList{"MarkToolPointArraySpiral", "Cordane"}
                                 + NewToolBaseLines("x") + QStringList{"0", "1", "2", "0.3", "7", "4"}));
    ASSERT_TRUE(none);
    auto* empty = dynamic_cast<MarkToolPointArraySpiral*>(none.get());
    EXPECT_TRUE(empty->GetRotPoints().isEmpty());
    EXPECT_EQ(empty->GetParam().m_nPointDistance, 4);
}

// --- line spirals ---

TEST_F(PathPatternToolTest, ALineSpiralRecordCarriesFourIgnoredLinesAndItsType)
{
    PointSpiralParam param;
    param.m_dbRX = 0.5;
    MarkToolLineSpiral spiral({{QPointF(0, 0), QPointF(3, 0)}}, param, {});
    spiral.SetMarkToolName("mine");
    const QStringList body = BodyOf(spiral);
    // The first eleven lines are the contour count 1, the point count 2, the points (0, 0) and (3,
    // 0), four further lines and the type 0. The rest are the parameters, starting with RX 0.5.
    EXPECT_EQ(body.mid(0, 11), QStringList({"1", "2", "0", "0", "3", "0", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(body.mid(11), QStringList({"0.5", "2", "0.1", "72", "1", "0", "0", "0.2", "0", "0"}));

    struct Case {
        const char* type;
        const char* name;
        bool paths;
    };
    const Case cases[] = {{"0", "螺旋线", true}, {"1", "8字螺旋", true}, {"2", "横8螺旋", false},
                          {"3", "二次曲线", true}, {"7", "mine", false}};
    // Types 0, 1 and 3 name the object after their kind and build one path. Type 2 takes its name
    // but builds no path, and type 7 keeps the record's name mine and builds none.
    for (const Case& c : cases) {
        QStringList lines = QStringList{"MarkToolLineSpiral", "Cordane"} + NewToolBaseLines("mine");
        QStringList own = body;
        own[6] = "9"; // the ignored lines may hold anything
        own[10] = c.type;
        auto read = ReadRecord(Lines(lines + own));
        ASSERT_TRUE(read) << c.type;
        auto* back = dynamic_cast<MarkToolLineSpiral*>(read.get());
        EXPECT_EQ(back->GetMarkToolName(), QString::fromUtf8(c.name)) << c.type;
        EXPECT_EQ(back->GetPaths().size(), c.paths ? 1 : 0) << c.type;
        EXPECT_EQ(back->GetEdges().size(), c.paths ? 1 : 0) << c.type;
    }
    // A copy in the running program keeps the operator's name.
    std::unique_ptr<IMarkToolBase> copy(spiral.Clone());
    EXPECT_EQ(copy->GetMarkToolName(), "mine");
}

TEST_F(PathPatternToolTest, ALineSpiralTurnsItsDisplayButNotItsStoredContours)
{
    const PolylineSet contours = {{QPointF(0, 0), QPointF(2, 0)}, {QPointF(0, 2), QPointF(2, 2)}};
    MarkToolLineSpiral spiral(contours, PointSpiralParam(), contours);
    // 0.0004 degrees is too small to turn the display, while 0.002 turns it.
    spiral.SetToolAngle(0.0004);
    EXPECT_EQ(spiral.GetDisplayContours(), contours);
    EXPECT_EQ(spiral.GetEdges(), contours);
    spiral.SetToolAngle(0.002);
    EXPECT_NE(spiral.GetDisplayContours(), contours);
    spiral.SetToolAngle(90);
    // (cx + 1, cy) goes to (cx, cy + 1) about the centre (1, 1) of the box.
    EXPECT_NEAR(spiral.GetDisplayContours()[0][1].x(), 2, 1e-6);
    EXPECT_NEAR(spiral.GetDisplayContours()[0][1].y(), 2, 1e-6);
    // The turn lives only in the display: the stored contours, the bounds and the saved contour
    // lines all stay as given.
    EXPECT_EQ(spiral.GetContours(), contours);
    EXPECT_EQ(spiral.BoundRect(), QRectF(0, 0, 2, 2));
    // Two contours fill the first eleven lines: the count 2, then each contour's point count 2 and
    // its coordinates.
    EXPECT_EQ(BodyOf(spiral).mid(0, 11), QStringList({"2", "2", "0", "0", "2", "0", "2", "0", "2",
                                                      "2", "2"}));
}

TEST_F(PathPatternToolTest, ScalingALineSpiralKeepsItsRadiiAndSpacing)
{
    PointSpiralParam param;
    param.m_dbRX = 0.3;
    param.m_dbRY = 0.4;
    param.m_HelicalSpace = 0.1;
    MarkToolLineSpiral spiral({{QPointF(1, 0), QPointF(2, 0)}}, param, {});
    // Doubling moves the contour from (1, 0)-(2, 0) to (2, 0)-(4, 0), but the radii and spacing
    // stay. The path is rebuilt from those parameters on the new contour.
    spiral.Transform(QMatrix(2, 0, 0, 2, 0, 0));
    EXPECT_EQ(spiral.GetContours(), PolylineSet({{QPointF(2, 0), QPointF(4, 0)}}));
    EXPECT_EQ(spiral.GetParam().m_dbRX, 0.3);
    EXPECT_EQ(spiral.GetParam().m_dbRY, 0.4);
    EXPECT_EQ(spiral.GetParam().m_HelicalSpace, 0.1);
    Polyline expected;
    ASSERT_TRUE(DissimilationGen::GenLineHelical(param, expected, spiral.GetContours()[0]));
    EXPECT_EQ(spiral.GetPaths(), PolylineSet({expected}));
}

TEST_F(PathPatternToolTest, ALineSpiralTakesTypeAndPanelFieldsFromAnotherOnly)
{
    PointSpiralParam mine;
    mine.m_dbMinR = 0.7;
    MarkToolLineSpiral spiral({{QPointF(0, 0), QPointF(1, 0)}}, mine, {});
    PointSpiralParam theirs;
    theirs.m_dbRX = 0.6;
    theirs.m_dbRY = 0.8;
    theirs.m_dbResolv = 40;
    theirs.m_HelicalSpace = 0.3;
    theirs.m_bShowOrgImg = true;
    theirs.m_dbMinR = 5;
    MarkToolLineSpiral source({{QPointF(5, 5), QPointF(9, 9)}}, theirs, {});
    source.SetToolType(3);

    MarkToolLine line({QPointF(0, 0), QPointF(1, 1)});
    // Set copies only from another line spiral, and only when the last flag is true. Otherwise it
    // returns false and the type stays 0.
    EXPECT_FALSE(spiral.Set(&line, nullptr, true));
    EXPECT_FALSE(spiral.Set(&source, nullptr, false));
    EXPECT_EQ(spiral.GetToolType(), 0);

    // These are taken over: type 3, RX, RY, Resolv, HelicalSpace and ShowOrgImg. This spiral keeps
    // its own MinR 0.7 and its contour, from which one new path is built.
    EXPECT_TRUE(spiral.Set(&source, nullptr, true));
    EXPECT_EQ(spiral.GetToolType(), 3);
    EXPECT_EQ(spiral.GetParam().m_dbRX, 0.6);
    EXPECT_EQ(spiral.GetParam().m_dbRY, 0.8);
    EXPECT_EQ(spiral.GetParam().m_dbResolv, 40);
    EXPECT_EQ(spiral.GetParam().m_HelicalSpace, 0.3);
    EXPECT_TRUE(spiral.GetParam().m_bShowOrgImg);
    EXPECT_EQ(spiral.GetParam().m_dbMinR, 0.7);
    EXPECT_EQ(spiral.GetContours(), PolylineSet({{QPointF(0, 0), QPointF(1, 0)}}));
    EXPECT_EQ(spiral.GetPaths().size(), 1);
}

TEST_F(PathPatternToolTest, TheLemniscateIsReadWithFiveIgnoredLinesButNeverMadeByTheFactory)
{
    EXPECT_EQ(CreateToolCordane("MarkToolLemniscate"), nullptr);
    const QStringList body = {"1", "2", "0", "0", "4", "0", "0", "0", "0", "0", "0",
                              "1", "0.5", "0.1", "36", "1", "0", "0", "0.2", "0", "0"};
    MarkToolLemniscate lemniscate;
    // With no factory entry, Read is called directly on the base lines and body, with no class or
    // module line. The body is written back unchanged, and the edges are the figure-eight path
    // built from the first contour.
    QString text = Lines(NewToolBaseLines("8字螺旋") + body);
    QTextStream stream(&text);
    lemniscate.Read(stream);
    EXPECT_EQ(BodyOf(lemniscate), body);
    Polyline expected;
    ASSERT_TRUE(DissimilationGen::GenEightHelical(lemniscate.GetParam(), expected,
                                                  lemniscate.GetContours()[0]));
    EXPECT_EQ(lemniscate.GetEdges(), PolylineSet({expected}));
}

} // namespace
