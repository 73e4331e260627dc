// Tool records: the exact lines of each built-in shape, older record
// versions, damaged records, and what copying a tool keeps.
#include "DocumentTestSupport.h"
#include "MarkTool.h"
#include "MarkToolCircle.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"

#include <QTextStream>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ToolRecordTest : public DocumentFixture {};

// One expected record per shape. make builds a fresh tool for each case. head is the class and
// module lines, name is the default tool name that NewToolBaseLines places among the common lines,
// and body is the class's own lines.
struct ShapeRecordCase {
    const char* label;
    std::function<IMarkToolBase*()> make;
    QStringList head;   // class and module
    QString name;
    QStringList body;   // the class's own lines
};

TEST_F(ToolRecordTest, NewShapesWriteVersionThreeRecordsLineByLine)
{
    // Body layouts as the cases show them. A point writes x, y and time. A line writes its point
    // count and then each x, y pair: three points give "3" plus six numbers, and no points give
    // just "0". A circle writes its constructor's numbers before its centre. A rectangle writes x,
    // y, width, height, the round flag and the radius.
    const QVector<ShapeRecordCase> cases = {
        {"point", [] {
             auto* p = new MarkToolPoint(1.5, -2);
             p->SetPointTime(3);
             return p;
         },
         {"MarkToolPoint", "Cordane"}, QString::fromUtf8("单点"), {"1.5", "-2", "3"}},
        {"point in exponent form", [] { return new MarkToolPoint(1234560, 0.0000001); },
         {"MarkToolPoint", "Cordane"}, QString::fromUtf8("单点"), {"1.23456e+06", "1e-07", "0"}},
        {"line", [] { return new MarkToolLine({QPointF(0, 0), QPointF(10, 5.25), QPointF(-3, 1)}); },
         {"MarkToolLine", "Cordane"}, QString::fromUtf8("曲线"),
         {"3", "0", "0", "10", "5.25", "-3", "1"}},
        {"empty line", [] { return new MarkToolLine(); },
         {"MarkToolLine", "Cordane"}, QString::fromUtf8("曲线"), {"0"}},
        {"circle", [] { return new MarkToolCircle(QPointF(1, 2), 3, 4.5, 90, 0); },
         {"MarkToolCircle", "Cordane"}, QString::fromUtf8("圆(弧)"),
         {"3", "4.5", "90", "0", "72", "1", "2"}},
        {"rectangle", [] { return new MarkToolRectangle(1, 2, 10, 4); },
         {"MarkToolRectangle", "Cordane"}, QString::fromUtf8("矩形"),
         {"1", "2", "10", "4", "0", "0"}},
        {"rounded rectangle", [] {
             auto* r = new MarkToolRectangle(-5, -5, 10, 10);
             r->SetRound(true, 1.25);
             return r;
         },
         {"MarkToolRectangle", "Cordane"}, QString::fromUtf8("矩形"),
         {"-5", "-5", "10", "10", "1", "1.25"}},
    };
    for (const ShapeRecordCase& c : cases) {
        std::unique_ptr<IMarkToolBase> tool(c.make());
        // A whole record is TOOL_BEG, class, module, the version-3 common lines, the body, and
        // then TOOL_END.
        const QStringList expected =
            QStringList{"TOOL_BEG"} + c.head + NewToolBaseLines(c.name) + c.body + QStringList{"TOOL_END"};
        EXPECT_EQ(SaveRecord(*tool), Lines(expected)) << c.label;
    }
}

// Every value a dialog accepts reads back as it was entered; a value that 6
// significant digits hold keeps the form files always had.
TEST_F(ToolRecordTest, RealNumbersReadBackExactlyAndKeepTheirShortFormWhereSixDigitsHoldThem)
{
    struct Case {
        double value;
        const char* line;
    };
    // Values that 6 significant digits hold keep the short form (12.3457, 1e-07, 1.5e+06). Values
    // that need more digits are written in full without an exponent: 1234567 stays "1234567", not
    // "1.23456e+06".
    const Case cases[] = {
        {12345.67, "12345.67"},     // 2 decimals up to 100000, as a motion step's position
        {-359999.99, "-359999.99"}, // an arc's angle
        {123456.78, "123456.78"},   // a dwell time
        {12345.678, "12345.678"},   // a corner radius
        {1234567, "1234567"},
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {1e-07, "1e-07"},
        {1.5e+06, "1.5e+06"},
        {100000, "100000"},
        {12.3457, "12.3457"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MarkToolPoint point(c.value, 0.25);
        // The time gets the same value as x, so each case checks two fields written by the same
        // rule.
        point.SetPointTime(c.value);
        EXPECT_EQ(RecordBody(point), QStringList({c.line, "0.25", c.line}));
        const QStringList lines = SaveRecord(point).split('\n');
        // Splitting on newlines leaves TOOL_BEG first and TOOL_END plus an empty piece after the
        // final newline last. Taking from index 1 for size-3 items keeps only what ReadRecord
        // expects.
        std::unique_ptr<IMarkToolBase> read = ReadRecord(lines.mid(1, lines.size() - 3).join('\n'));
        auto* back = dynamic_cast<MarkToolPoint*>(read.get());
        ASSERT_TRUE(back);
        // ReadRecord returns a new tool built from the record's class and module; dynamic_cast
        // checks that it is a point.
        EXPECT_EQ(back->GetPos(), QPointF(c.value, 0.25));
        EXPECT_EQ(back->GetPointTime(), c.value);
    }

    // A computed value no dialog could give keeps 10 significant digits.
    MarkToolPoint third(1.0 / 3, 0.25);
    // 1/3 needs more than six digits, so it is written with 10 significant digits.
    EXPECT_EQ(RecordBody(third).first(), "0.3333333333");

    // A group's children are written as exactly as records of their own.
    MarkShapeContainer doc;
    doc.AddMarkTool(new MarkTool(new MarkToolPoint(12345.67, 0.1)));
    doc.AddMarkTool(new MarkTool(new MarkToolCircle(QPointF(1, 2), 99.1234, 5, 0, -359999.99)));
    doc.SelectAll();
    // Combine turns the two selected records into one group. The checks below find each child's
    // values in the section exactly as written, and a read followed by a save reproduces the
    // section byte for byte.
    doc.Combine();
    QString section = SaveSection(doc);
    EXPECT_TRUE(section.contains("\n12345.67\n0.1\n"));
    EXPECT_TRUE(section.contains("\n99.1234\n5\n0\n-359999.99\n"));
    MarkShapeContainer read;
    read.Read(section, 0, 0);
    EXPECT_EQ(SaveSection(read), section);
}

TEST_F(ToolRecordTest, CommonFieldsAreWrittenInRecordOrder)
{
    MarkToolRectangle rect(0, 0, 2, 1);
    rect.SetLayerNumber(5);
    rect.SetToolAngle(30);
    QVector<FillParam> fills(3);
    fills[1].m_bEnable = true;
    fills[1].m_dbDistance = 0.5;
    fills[1].m_dbAngle = 45;
    fills[1].m_nLayer = 2;
    fills[1].m_dbOffset = 0.2;
    fills[1].m_nEdgeCnt = 1;
    fills[1].m_nFillType = 3;
    rect.SetFillParam(fills, false, true, false);
    rect.SetMarkToolName("rect A");

    const QStringList lines = SaveRecord(rect).split('\n');
    const QStringList expected = {"TOOL_BEG", "MarkToolRectangle", "Cordane", "0", "3", "30", "5",
                                  "0", "1", "3",
                                  "0", "0.1", "0", "0", "0", "0", "0",
                                  "1", "0.5", "45", "2", "0.2", "1", "3",
                                  "0", "0.1", "0", "0", "0", "0", "0",
                                  "rect A", "1", "0"};
    // Only the leading common lines are compared; the rectangle's own lines and TOOL_END follow
    // them.
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
}

// tail is what a record of this version holds after its fills. name, isMark and showSimple are
// what reading it must give.
struct VersionCase {
    int version;
    QStringList tail;   // what follows the fill records
    QString name;
    bool isMark;
    bool showSimple;
};

// A point record body of a given version: class, module, body version 0,
// version, angle 15, layer 4, mark-edge 0, fill-first 1, one enabled fill
// record, then the version's own lines and the point's lines.
QString PointRecordOfVersion(int version, const QStringList& tail)
{
    // The fill record here is enable 1, distance 0.25, angle 90, layer 3, offset 0.5, edge count 2
    // and type 1. The point's x 7, y 8 and time 9 come after the tail.
    QStringList lines = {"MarkToolPoint", "Cordane", "0", QString::number(version), "15", "4",
                         "0", "1", "1", "1", "0.25", "90", "3", "0.5", "2", "1"};
    return Lines(lines + tail + QStringList{"7", "8", "9"});
}

TEST_F(ToolRecordTest, OlderRecordVersionsLeaveOutTheLaterLines)
{
    // Each version adds one line after the fills: version 1 the name, version 2 the mark line,
    // version 3 the show-simple line. Lines a version lacks keep their defaults, so version 0 has
    // the class's default name with mark and show-simple both true, and version 2 with mark "0"
    // still shows simple. Version 9 reads exactly like 3.
    const QVector<VersionCase> cases = {
        {0, {}, QString::fromUtf8("单点"), true, true},
        {1, {"old name"}, "old name", true, true},
        {2, {"v2 name", "0"}, "v2 name", false, true},
        {3, {"v3 name", "0", "0"}, "v3 name", false, false},
        // A version above 3 reads as 3.
        {9, {"v9 name", "1", "0"}, "v9 name", true, false},
    };
    for (const VersionCase& c : cases) {
        std::unique_ptr<IMarkToolBase> tool = ReadRecord(PointRecordOfVersion(c.version, c.tail));
        ASSERT_TRUE(tool) << c.version;
        // markEdge and fillFirst start opposite to what the record holds, so the checks prove
        // GetFillParam writes them.
        bool markEdge = true;
        bool fillFirst = false;
        bool showSimple = false;
        const QVector<FillParam> fills = tool->GetFillParam(markEdge, fillFirst, showSimple);
        EXPECT_EQ(tool->GetMarkToolName(), c.name) << c.version;
        EXPECT_EQ(tool->IsMark(), c.isMark) << c.version;
        EXPECT_EQ(showSimple, c.showSimple) << c.version;
        EXPECT_FALSE(markEdge);
        EXPECT_TRUE(fillFirst);
        EXPECT_DOUBLE_EQ(tool->GetToolAngle(), 15);
        EXPECT_EQ(tool->GetLayerNumber(), 4);
        ASSERT_EQ(fills.size(), 1);
        EXPECT_TRUE(fills[0].m_bEnable);
        EXPECT_DOUBLE_EQ(fills[0].m_dbDistance, 0.25);
        EXPECT_DOUBLE_EQ(fills[0].m_dbAngle, 90);
        EXPECT_EQ(fills[0].m_nLayer, 3);
        EXPECT_DOUBLE_EQ(fills[0].m_dbOffset, 0.5);
        EXPECT_EQ(fills[0].m_nEdgeCnt, 2);
        EXPECT_EQ(fills[0].m_nFillType, 1);
        auto* point = dynamic_cast<MarkToolPoint*>(tool.get());
        ASSERT_TRUE(point);
        EXPECT_EQ(point->GetPos(), QPointF(7, 8)) << c.version;
        EXPECT_DOUBLE_EQ(point->GetPointTime(), 9);
    }
}

TEST_F(ToolRecordTest, ReadingKeepsWhatWasSavedAndOnlyTheReadBodyVersionChanges)
{
    MarkToolCircle circle(QPointF(3, -4), 5, 2, 36, 10, 200);
    circle.SetLayerNumber(19);
    circle.SetToolAngle(-12.5);
    QVector<FillParam> fills(3);
    fills[2].m_bEnable = true;
    fills[2].m_dbDistance = 0.05;
    fills[2].m_nFillType = 4;
    circle.SetFillParam(fills, true, true, false);
    circle.SetMarkToolName(QString::fromUtf8("名字 with spaces"));

    QString record = SaveRecord(circle);
    // A later body version in the record, as a newer writer would store it.
    QStringList lines = record.split('\n');
    // Index 3 is the body version line. The reader keeps 4 as its read version, but the write
    // version stays 0, so saving writes "0" back and every other line comes out unchanged.
    lines[3] = "4";
    std::unique_ptr<IMarkToolBase> copy = ReadRecord(lines.mid(1, lines.size() - 3).join('\n'));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetReadVersion(), 4);
    EXPECT_EQ(copy->GetWriteVersion(), 0);
    lines[3] = "0";
    EXPECT_EQ(SaveRecord(*copy), lines.join('\n'));
    EXPECT_EQ(copy->GetEdges(), circle.GetEdges());
}

TEST_F(ToolRecordTest, AFillCountOfZeroOrLessLeavesNoFillRecords)
{
    for (const char* count : {"0", "-3"}) {
        // After a fill count of 0 or below, the reader takes no fill lines and goes straight to
        // the name, the mark and show-simple lines, and the point's 1, 2, 0. Saving then writes
        // the count as "0", even for "-3".
        QStringList body = {"MarkToolPoint", "Cordane", "0", "3", "0", "0", "1", "0", count,
                            "name", "1", "1", "1", "2", "0"};
        std::unique_ptr<IMarkToolBase> tool = ReadRecord(Lines(body));
        ASSERT_TRUE(tool);
        bool a, b, c;
        EXPECT_TRUE(tool->GetFillParam(a, b, c).isEmpty()) << count;
        EXPECT_EQ(dynamic_cast<MarkToolPoint*>(tool.get())->GetPos(), QPointF(1, 2));
        EXPECT_EQ(SaveRecord(*tool),
                  Lines({"TOOL_BEG", "MarkToolPoint", "Cordane", "0", "3", "0", "0", "1", "0", "0",
                         "name", "1", "1", "1", "2", "0", "TOOL_END"}));
    }
}

TEST_F(ToolRecordTest, DamagedCountsAreBoundedByTheTextThatIsLeft)
{
    // Counts that would exhaust memory if believed.
    std::unique_ptr<IMarkToolBase> fills = ReadRecord(
        Lines({"MarkToolPoint", "Cordane", "0", "3", "0", "0", "1", "0", "2000000000", "1", "0.2"}));
    ASSERT_TRUE(fills);
    bool a, b, c;
    EXPECT_LE(fills->GetFillParam(a, b, c).size(), 2);

    std::unique_ptr<IMarkToolBase> line = ReadRecord(
        Lines(QStringList{"MarkToolLine", "Cordane"} + NewToolBaseLines("l") + QStringList{"2147483647", "1", "2", "3"}));
    ASSERT_TRUE(line);
    const QVector<QPointF> points = dynamic_cast<MarkToolLine*>(line.get())->GetPoints();
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0], QPointF(1, 2));
    EXPECT_EQ(points[1], QPointF(3, 0));
}

TEST_F(ToolRecordTest, MissingOrNonNumericLinesReadAsZero)
{
    std::unique_ptr<IMarkToolBase> tool =
        ReadRecord(Lines({"MarkToolRectangle", "Cordane", "x", "3", "abc", "2"}));
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->GetReadVersion(), 0);
    EXPECT_DOUBLE_EQ(tool->GetToolAngle(), 0);
    EXPECT_EQ(tool->GetLayerNumber(), 2);
    EXPECT_TRUE(tool->GetMarkToolName().isEmpty());
    EXPECT_EQ(dynamic_cast<MarkToolRectangle*>(tool.get())->GetRect(), QRectF(0, 0, 0, 0));
}

TEST_F(ToolRecordTest, CloneKeepsIdentityButNotTheFillAndMarkFlags)
{
    MarkToolRectangle source(0, 0, 4, 4);
    QVector<FillParam> fills(2);
    fills[0].m_bEnable = true;
    fills[0].m_dbDistance = 1;
    source.SetFillParam(fills, false, true, false);
    source.SetLayerNumber(7);
    source.SetToolAngle(45);
    source.SetMarkToolName("src");
    source.SetMarkToolImg(QImage(2, 2, QImage::Format_RGB32));
    source.SetSelected(true);
    source.SetWork(false);

    // The clone keeps layer, angle, name, image, selection, work and the fill list. Its mark-edge,
    // fill-first and show-simple flags read true, false and true, against the source's false, true
    // and false, and it reports IsMark true.
    std::unique_ptr<IMarkToolBase> clone(source.Clone());
    bool markEdge, fillFirst, showSimple;
    const QVector<FillParam> cloneFills = clone->GetFillParam(markEdge, fillFirst, showSimple);
    EXPECT_EQ(clone->GetLayerNumber(), 7);
    EXPECT_DOUBLE_EQ(clone->GetToolAngle(), 45);
    EXPECT_EQ(clone->GetMarkToolName(), "src");
    EXPECT_EQ(clone->GetMarkToolImg().size(), QSize(2, 2));
    EXPECT_TRUE(clone->IsSelected());
    EXPECT_FALSE(clone->IsWork());
    ASSERT_EQ(cloneFills.size(), 2);
    EXPECT_TRUE(cloneFills[0].m_bEnable);
    EXPECT_TRUE(markEdge);
    EXPECT_FALSE(fillFirst);
    EXPECT_TRUE(showSimple);
    EXPECT_TRUE(clone->IsMark());
}

// The copies of the history, the clipboard and place mode keep every field
// and take the edges and fills over as they are, without rebuilding them.
TEST_F(ToolRecordTest, AnExactCloneKeepsEveryFieldButTheDocument)
{
    MarkShapeContainer doc;
    auto* source = new MarkToolRectangle(0, 0, 4, 4);
    doc.AddMarkTool(new MarkTool(source));
    QVector<FillParam> fills(2);
    fills[1].m_bEnable = true;
    fills[1].m_dbDistance = 0.5;
    source->SetFillParam(fills, false, true, false);
    source->SetLayerNumber(7);
    source->SetToolAngle(30);
    source->SetWork(false);
    source->setMarkShapeContainer(&doc);
    const double galvo[6] = {1, 0, 2, 0, 1, 3};
    const double none[6] = {1, 0, 0, 0, 1, 0};
    source->SetCCDOffSet(galvo, true, none, false);

    // CloneExact gives a new tool that saves the same record and keeps the selection, work and CCD
    // mirror state. It has no container, and it shares storage with the source for edges, fills
    // and marking edges, as isSharedWith checks.
    std::unique_ptr<MarkTool> record(doc[0]->CloneExact());
    IMarkToolBase* copy = record->GetTool();
    ASSERT_NE(copy, source);
    EXPECT_EQ(SaveRecord(*copy), SaveRecord(*source));
    EXPECT_TRUE(copy->IsSelected());
    EXPECT_FALSE(copy->IsWork());
    EXPECT_TRUE(copy->IsCCDMirrorOn());
    EXPECT_EQ(copy->GetMarkShapeContainer(), nullptr);
    EXPECT_TRUE(copy->GetEdges().isSharedWith(source->GetEdges()));
    EXPECT_TRUE(copy->GetFills().isSharedWith(source->GetFills()));
    EXPECT_TRUE(copy->GetMarkingEdges().isSharedWith(source->GetMarkingEdges()));
    EXPECT_EQ(copy->BoundRect(), source->BoundRect());
}

TEST_F(ToolRecordTest, CopyingARecordRebuildsEdgesAndFillsOfTheClone)
{
    auto* rect = new MarkToolRectangle(0, 0, 10, 10);
    QVector<FillParam> fills(3);
    fills[0].m_bEnable = true;
    fills[0].m_dbDistance = 1;
    rect->SetFillParam(fills, true, false, true);
    MarkTool record(rect);
    // The MarkTool copy constructor clones the tool. Unlike CloneExact, the checks here are on
    // equal values and a non-empty first fill, not on shared storage.
    MarkTool copy(record);
    ASSERT_NE(copy.GetTool(), record.GetTool());
    EXPECT_EQ(copy.GetTool()->GetEdges(), rect->GetEdges());
    ASSERT_EQ(copy.GetTool()->GetFills().size(), 3);
    EXPECT_EQ(copy.GetTool()->GetFills()[0], rect->GetFills()[0]);
    EXPECT_FALSE(copy.GetTool()->GetFills()[0].isEmpty());
}

// A tool that reports a chosen result and carries edges with their own layers.
class ScriptedTool : public IMarkToolBase
{
public:
    // Mark returns this value unchanged, so a test chooses the result the record sees.
    MarkToolResult result;
    IMarkToolBase* CloneSub() override { return new ScriptedTool(*this); }
    void SetToolAngleSub(double) override {}
    void SaveSub(QTextStream&) override {}
    QString GetToolClassName() const override { return "ScriptedTool"; }
    QString GetToolModuleName() const override { return "Test"; }
    void ReadSub(QTextStream&) override {}
    MarkToolResult Mark(IMarkCardBase*, LayerParamEx*, const QVector<MarkTool*>&, int) override
    {
        return result;
    }
    void TransformSub(const QMatrix&) override {}
    void ResetEdges() override {}
    // This writes the edges and their layers directly, so a test can give a layer count that
    // differs from the polyline count.
    void SetEdges(const PolylineSet& edges, const QVector<int>& layers)
    {
        m_vEdges = edges;
        m_vEdgeLayers = layers;
    }
};

TEST_F(ToolRecordTest, ARecordDropsTheMessageOfAGoOnResult)
{
    auto* tool = new ScriptedTool;
    MarkTool record(tool);
    tool->result.m_strMessage = "ignored";
    // With the result left at its defaults, the record drops the tool's message. With status 1 and
    // ContinueAtIndex, it passes the message, action and target through.
    EXPECT_TRUE(record.Mark(nullptr, nullptr, {}, 0).m_strMessage.isEmpty());

    tool->result.m_nStatus = 1;
    tool->result.m_nAction = MarkToolResult::ContinueAtIndex;
    tool->result.m_nTarget = 4;
    tool->result.m_strMessage = "jump";
    const MarkToolResult result = record.Mark(nullptr, nullptr, {}, 0);
    EXPECT_EQ(result.m_strMessage, "jump");
    EXPECT_EQ(result.m_nAction, MarkToolResult::ContinueAtIndex);
    EXPECT_EQ(result.m_nTarget, 4);
}

TEST_F(ToolRecordTest, MarkEdgesUseTheirOwnLayersOnlyWhenThereIsOnePerPolyline)
{
    ScriptedTool tool;
    tool.SetLayerNumber(6);
    const PolylineSet edges = {{QPointF(0, 0), QPointF(1, 0)}, {QPointF(2, 2), QPointF(3, 3)}};
    tool.SetEdges(edges, {1, 2});
    PolylineSet out;
    QVector<int> layers = {9};
    // There are two layers for two polylines, so they replace the {9} passed in.
    tool.GetMarkEdges(out, layers);
    EXPECT_EQ(out, edges);
    EXPECT_EQ(layers, (QVector<int>{1, 2}));

    tool.SetEdges(edges, {1, 2, 3});
    layers = {9};
    // Three layers for two polylines are not used. The {9} passed in is kept, and the tool's layer
    // 6 is appended once per polyline, giving {9, 6, 6}.
    tool.GetMarkEdges(out, layers);
    EXPECT_EQ(layers, (QVector<int>{9, 6, 6}));
}

} // namespace
