// Document files: "MarkFile/<name>.mkf" with the object section followed by
// the layer block, written whole or not at all.
#include "AddressSpaceLimit.h"
#include "MarkShapeContainer.h"
#include "MarkToolCircle.h"
#include "MarkToolCombine.h"
#include "MarkToolLemniscate.h"
#include "MarkToolLine.h"
#include "MarkToolLineSpiral.h"
#include "MarkToolPoint.h"
#include "MarkToolPointArraySpiral.h"
#include "MarkToolPointSpiral.h"
#include "MarkToolRectangle.h"
#include "ProgramDirFixture.h"
#include "QRulerView.h"
#include "SundrelTesting.h"
#include "SystemParam.h"
#include "ToolRecordReader.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

class DocumentFileTest : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        SystemParam::Init();
    }

    // What a document, a layer table or a tool writes.
    template <class Saved>
    static QString Written(Saved& saved)
    {
        QString text;
        QTextStream stream(&text);
        saved.Save(stream);
        stream.flush();
        return text;
    }
    static QString ObjectSection(MarkShapeContainer& doc) { return Written(doc); }
    static QString LayerBlock(const LayerParamEx& layers) { return Written(layers); }

    static void AddShapes(QRulerView& view)
    {
        MarkShapeContainer* doc = view.GetMarkTools();
        doc->AddMarkTool(new MarkTool(new MarkToolPoint(1, 2)));
        doc->AddMarkTool(new MarkTool(new MarkToolLine({QPointF(0, 0), QPointF(3, 4)})));
        doc->AddMarkTool(new MarkTool(new MarkToolCircle(QPointF(5, 5), 2, 1, 30, 300)));
        auto* rect = new MarkToolRectangle(-4, -4, 8, 2);
        rect->SetRound(true, 0.5);
        rect->SetLayerNumber(12);
        doc->AddMarkTool(new MarkTool(rect));
    }

    QString FileText(const QString& name) const
    {
        return QString::fromUtf8(ReadFile("MarkFile/" + name + ".mkf"));
    }
};

TEST_F(DocumentFileTest, AnEmptyDocumentWritesBothSectionsAndNothingElse)
{
    QRulerView view;
    view.SetFileName("a");
    ASSERT_TRUE(view.SaveDoc());
    const QString text = FileText("a");
    EXPECT_TRUE(text.startsWith("MarkShapeBeg\nMarkShapeEnd\nLayerParamExBeg\nLaserParamVersion:4"));
    EXPECT_TRUE(text.endsWith("LayerParamExEnd\n"));
    EXPECT_EQ(text, "MarkShapeBeg\nMarkShapeEnd\n" + LayerBlock(*view.GetLayerParams()));
}

TEST_F(DocumentFileTest, ADocumentOfShapesReadsBackEqual)
{
    QString written;
    {
        QRulerView view;
        AddShapes(view);
        LayerData layer;
        view.GetLayerParams()->GetLayerData(12, layer);
        layer.ColorR = 1;
        layer.Vel = 1234.5;
        view.GetLayerParams()->SetLayerData(12, layer);
        view.SetFileName("shapes");
        ASSERT_TRUE(view.SaveDoc());
        written = FileText("shapes");
        EXPECT_EQ(written, ObjectSection(*view.GetMarkTools()) + LayerBlock(*view.GetLayerParams()));
    }
    QRulerView view;
    view.SetFileName("shapes");
    ASSERT_TRUE(view.ReadDoc());
    MarkShapeContainer* doc = view.GetMarkTools();
    ASSERT_EQ(doc->Size(), 4);
    EXPECT_EQ(doc->GetSelectedToolCnt(), 0);
    LayerData layer;
    view.GetLayerParams()->GetLayerData(12, layer);
    EXPECT_EQ(layer.ColorR, 1);
    EXPECT_DOUBLE_EQ(layer.Vel, 1234.5);
    // Saved again, the file is the same byte for byte.
    ASSERT_TRUE(view.SaveDoc());
    EXPECT_EQ(FileText("shapes"), written);
}

TEST_F(DocumentFileTest, AShorterDocumentLeavesNoTraceOfTheLongerOne)
{
    QRulerView view;
    view.SetFileName("b");
    AddShapes(view);
    ASSERT_TRUE(view.SaveDoc());
    view.GetMarkTools()->ReleaseData();
    ASSERT_TRUE(view.SaveDoc());
    EXPECT_EQ(FileText("b"), "MarkShapeBeg\nMarkShapeEnd\n" + LayerBlock(*view.GetLayerParams()));
}

TEST_F(DocumentFileTest, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    QRulerView view;
    EXPECT_FALSE(view.SaveDoc());
    EXPECT_TRUE(QDir(dir.filePath("MarkFile")).entryList(QDir::Files).isEmpty());

    view.SetFileName("c");
    ASSERT_TRUE(view.SaveDoc());
    const QString old = FileText("c");
    // Writing needs a temporary file beside the target; a folder in its way fails the write.
    ASSERT_TRUE(QDir(dir.path()).rename("MarkFile", "MarkFile.away"));
    AddShapes(view);
    EXPECT_FALSE(view.SaveDoc());
    ASSERT_TRUE(QDir(dir.path()).rename("MarkFile.away", "MarkFile"));
    EXPECT_EQ(FileText("c"), old);

    ASSERT_TRUE(QDir(dir.path()).mkpath("MarkFile/d.mkf"));
    view.SetFileName("d");
    EXPECT_FALSE(view.SaveDoc());
    EXPECT_TRUE(view.GetMarkTools()->SaveDoc() == false);
}

TEST_F(DocumentFileTest, NamesThatAreNotPlainFileNamesAreRefused)
{
    for (const char* name : {"../escape", "sub/doc", "..", "a\\b"}) {
        QRulerView view;
        view.SetFileName(name);
        EXPECT_FALSE(view.SaveDoc()) << name;
        EXPECT_FALSE(view.ReadDoc()) << name;
        QRulerView host;
        EXPECT_FALSE(host.ReadDoc("MarkShapeBeg\nMarkShapeEnd\n", name)) << name;
        EXPECT_TRUE(host.GetFileName().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("escape.mkf")));
}

TEST_F(DocumentFileTest, ReadingFindsEachSectionOnItsOwn)
{
    QRulerView source;
    AddShapes(source);
    const QString objects = ObjectSection(*source.GetMarkTools());
    LayerParamEx layers;
    LayerData layer;
    layers.GetLayerData(0, layer);
    layer.ColorG = 77;
    layers.SetLayerData(0, layer);
    const QString block = LayerBlock(layers);
    const QString reversed = QString(objects).replace("MarkShapeBeg", "X").replace("MarkShapeEnd", "MarkShapeBeg")
                                 .replace("X", "MarkShapeEnd");
    struct Case {
        const char* label;
        QByteArray file;
        int objects;
        int colourG;
    };
    const int defaultG = LayerParamEx().GetLayerData()[0].ColorG;
    const Case cases[] = {
        {"both", (objects + block).toUtf8(), 4, 77},
        {"layers only", block.toUtf8(), 0, 77},
        {"objects only", objects.toUtf8(), 4, defaultG},
        {"end before begin", (reversed + block).toUtf8(), 0, 77},
        {"markers inside other lines",
         ("x MarkShapeEnd\n" + objects + "LayerParamExBeg y\nMarkShapeBegin\n" + block).toUtf8(), 4, 77},
        {"cut at a NUL byte", objects.toUtf8() + QByteArray(1, '\0') + block.toUtf8(), 4, defaultG},
        {"empty file", QByteArray(), 0, defaultG},
        {"garbage", QByteArray("\xff\xfe garbage\nMarkShapeEnd\nTOOL_BEG\n"), 0, defaultG},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFile("MarkFile/in.mkf", c.file));
        QRulerView view;
        view.SetFileName("in");
        EXPECT_TRUE(view.ReadDoc()) << c.label;
        EXPECT_EQ(view.GetMarkTools()->Size(), c.objects) << c.label;
        view.GetLayerParams()->GetLayerData(0, layer);
        EXPECT_EQ(layer.ColorG, c.colourG) << c.label;
    }
    QRulerView missing;
    missing.SetFileName("missing");
    EXPECT_FALSE(missing.ReadDoc());
}

TEST_F(DocumentFileTest, TheFirstEndMarkerCutsTheObjectSection)
{
    const QString text = "MarkShapeBeg\n"
                         "TOOL_BEG\nMarkToolPoint\nCordane\n0\n3\n0\n0\n1\n0\n0\nMarkShapeEnd\n1\n1\n"
                         "1\n2\n0\nTOOL_END\nMarkShapeEnd\n";
    QRulerView view;
    EXPECT_TRUE(view.ReadDoc(text, "host"));
    EXPECT_EQ(view.GetMarkTools()->Size(), 0);
}

TEST_F(DocumentFileTest, HostTextNeedsANameAndEmptyTextOnlyRenames)
{
    QRulerView view;
    view.SetFileName("before");
    EXPECT_FALSE(view.ReadDoc("MarkShapeBeg\nMarkShapeEnd\n", ""));
    EXPECT_EQ(view.GetFileName(), "before");
    view.GetMarkTools()->AddMarkTool(new MarkTool(new MarkToolPoint(1, 1)));
    EXPECT_TRUE(view.ReadDoc("", "renamed"));
    EXPECT_EQ(view.GetFileName(), "renamed");
    EXPECT_EQ(view.windowTitle(), "renamed");
    EXPECT_EQ(view.GetMarkTools()->Size(), 1);

    QRulerView source;
    AddShapes(source);
    EXPECT_TRUE(view.ReadDoc(ObjectSection(*source.GetMarkTools()), "host"));
    EXPECT_EQ(view.GetMarkTools()->Size(), 5);
}

// Records that regenerate their points from a few numbers, read from a
// document or the clipboard.
class RecordBoundsTest : public DocumentFileTest
{
protected:
    void TearDown() override
    {
        QApplication::clipboard()->clear();
        DocumentFileTest::TearDown();
    }

    static QString Record(IMarkToolBase& tool) { return Written(tool); }

    static QString Section(const QString& records)
    {
        return "MarkShapeBeg\n" + records + "MarkShapeEnd\n";
    }

    // The two ways in: a document handed over as text and a clipboard text
    // that this program did not copy.
    struct Way {
        const char* name;
        std::function<void(QRulerView&, const QString&)> read;
    };
    static std::vector<Way> Ways()
    {
        return {
            {"document", [](QRulerView& view, const QString& text) {
                 EXPECT_TRUE(view.ReadDoc(text, "doc"));
             }},
            {"clipboard", [](QRulerView& view, const QString& text) {
                 auto* data = new QMimeData;
                 data->setData(MarkShapeContainer::MimeType, text.toUtf8());
                 QApplication::clipboard()->setMimeData(data);
                 view.Paste();
             }},
        };
    }

    QStringList ErrorsSince(int before) const { return ErrorLogLines().mid(before); }

    // The points the path-pattern generators make while a text is read: a
    // record refused for its points must be refused before it makes them.
    static long long PointsMadeBy(const std::function<void()>& read)
    {
        const long long before = SundrelTesting::PatternPointsMade();
        read();
        return SundrelTesting::PatternPointsMade() - before;
    }

    // A text read one way: the points the generators made for it, the
    // error-log lines it added and the points the hatcher laid for it.
    struct Reading {
        long long made;
        QStringList errors;
        long long filled;
    };
    Reading Read(const Way& way, QRulerView& view, const QString& text) const
    {
        const int before = ErrorLogLines().size();
        const long long filledBefore = SundrelTesting::FillPointsMade();
        const long long made = PointsMadeBy([&] { way.read(view, text); });
        return {made, ErrorsSince(before), SundrelTesting::FillPointsMade() - filledBefore};
    }

    // The record of a tool with the line distance of each of its fill records
    // set to distance, written here so that no fill of it is laid.
    static QString WithFillDistance(IMarkToolBase& tool, double distance)
    {
        QStringList lines = Record(tool).split('\n');
        // "TOOL_BEG", class, module, two versions, turn, layer, two flags,
        // then the count and seven lines a fill record, the distance second.
        const int count = lines.value(9).toInt();
        for (int i = 0; i < count; ++i)
            lines[10 + 7 * i + 1] = QString::number(distance);
        return lines.join('\n');
    }
};

TEST_F(RecordBoundsTest, ACircleAskingForMillionsOfPointsIsLeftOutAndTheRestRead)
{
    // 100,000 turns at 72 segments, and one turn of two billion segments.
    MarkToolCircle turns(QPointF(0, 0), 5, 5, 72, 0, 36000000);
    MarkToolCircle segments(QPointF(0, 0), 5, 5, 2000000000, 0, 360);
    MarkToolCircle whole(QPointF(1, 2), 3, 3, 72, 0, 360);
    MarkToolCircle twice(QPointF(1, 2), 3, 3, 72, 0, 720);
    const QString text = Section(Record(turns) + Record(whole) + Record(segments) + Record(twice));
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        QRulerView view;
        const int before = ErrorLogLines().size();
        QElapsedTimer clock;
        clock.start();
        way.read(view, text);
        EXPECT_LT(clock.elapsed(), 1000);

        MarkShapeContainer* doc = view.GetMarkTools();
        ASSERT_EQ(doc->Size(), 2);
        for (auto [index, original] : {std::pair{0, &whole}, std::pair{1, &twice}}) {
            auto* read = dynamic_cast<MarkToolCircle*>((*doc)[index]->GetTool());
            ASSERT_TRUE(read);
            EXPECT_DOUBLE_EQ(read->GetEndAngle(), original->GetEndAngle());
            read->BoundRect();
            original->BoundRect();
            EXPECT_EQ(read->GetEdges(), original->GetEdges());
        }
        EXPECT_EQ((*doc)[0]->GetTool()->GetEdges()[0].size(), 73);
        EXPECT_EQ((*doc)[1]->GetTool()->GetEdges()[0].size(), 145);
        const QString damaged = QString::fromUtf8("对象记录已损坏,未读取:MarkToolCircle 圆(弧)");
        EXPECT_EQ(ErrorsSince(before).filter(damaged).size(), 2) << ErrorsSince(before).join('\n').toStdString();
    }
}

// Dots a record regenerates count against the document's 20,000,000 points,
// summed over its records, a group's children among them. Points stored one
// by one do not count and are never refused.
TEST_F(RecordBoundsTest, RegeneratedDotsCountAgainstTheDocumentAndStoredPointsNever)
{
    PointSpiralParam turns;
    MarkToolPointSpiral spiral(0, 0, turns, {});

    const QVector<QVector<QPointF>> line = {{{0, 0}, {100, 0}}};
    PointSprialArrayParam few;
    few.m_nGenType = 1;
    few.m_nPointNum = 5;
    // Two contours of 10,000,000 dots: the whole bound of a document, which
    // the spiral's path read before it leaves no room for.
    PointSprialArrayParam many = few;
    many.m_nPointNum = 10000000;
    auto* group = new MarkToolCombine;
    group->AddTool(new MarkTool(new MarkToolPointArraySpiral(line, few, {})));
    group->AddTool(new MarkTool(new MarkToolPointArraySpiral(line + line, many, {})));
    MarkTool grouped(group);

    QVector<QPointF> stored;
    for (int i = 0; i < 10000; ++i)
        stored << QPointF(i * 0.001, i % 2);
    MarkToolLine polyline(stored);

    const QString text = Section(Record(spiral) + Record(*group) + Record(polyline));
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        QRulerView view;
        const Reading reading = Read(way, view, text);

        MarkShapeContainer* doc = view.GetMarkTools();
        ASSERT_EQ(doc->Size(), 3);
        const int path = (*doc)[0]->GetTool()->GetEdges()[0].size();
        EXPECT_GT(path, 600);
        // The refused array made none of its 20,000,000 dots.
        EXPECT_EQ(reading.made, path + 5);
        auto* readGroup = dynamic_cast<MarkToolCombine*>((*doc)[1]->GetTool());
        ASSERT_TRUE(readGroup);
        ASSERT_EQ(readGroup->GetMarkTools().size(), 1);
        auto* array = dynamic_cast<MarkToolPointArraySpiral*>(readGroup->GetMarkTools()[0]->GetTool());
        ASSERT_TRUE(array);
        EXPECT_EQ(array->GetRotPoints().size(), 5);
        EXPECT_EQ((*doc)[2]->GetTool()->GetEdges()[0], stored);
        const QStringList& errors = reading.errors;
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(
            QString::fromUtf8("文档生成的点数超过20000000,未读取对象:MarkToolPointArraySpiral 异化点列")))
            << errors[0].toStdString();
    }
}

// A line spiral and its figure-eight and sine kinds lay their paths along
// contours they store: the paths count against the document as the point
// arrays do, weighed before any point of them is made.
TEST_F(RecordBoundsTest, ALineSpiralAskingForMillionsOfPointsIsLeftOutBeforeItMakesAny)
{
    const QVector<QVector<QPointF>> four = {
        {{0, 0}, {10, 0}}, {{0, 1}, {10, 1}}, {{0, 2}, {10, 2}}, {{0, 3}, {10, 3}}};
    struct Kind {
        int type;
        const char* name;
        double PointSpiralParam::*period;
    };
    const Kind kinds[] = {{0, "螺旋线", &PointSpiralParam::m_HelicalSpace},
                          {1, "8字螺旋", &PointSpiralParam::m_dbRX},
                          {3, "二次曲线", &PointSpiralParam::m_dbRX}};
    PointSpiralParam normal;
    normal.m_dbRX = 0.5;
    normal.m_dbRY = 0.4;
    // 10,000 turns or figures a contour at 900 points each: 9,000,001
    // points a contour, 36,000,004 for the record.
    QString records;
    std::vector<std::unique_ptr<MarkToolLineSpiral>> kept;
    for (const Kind& kind : kinds) {
        PointSpiralParam dense = normal;
        dense.*kind.period = 0.001;
        dense.m_dbResolv = 900;
        MarkToolLineSpiral refused(four, dense, {});
        refused.SetToolType(kind.type);
        kept.emplace_back(new MarkToolLineSpiral(four, normal, {}));
        kept.back()->SetToolType(kind.type);
        kept.back()->GenSpriral();
        records += Record(refused) + Record(*kept.back());
    }
    MarkToolPoint after(7, 8);
    const QString text = Section(records + Record(after));
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        QRulerView view;
        const Reading reading = Read(way, view, text);

        MarkShapeContainer* doc = view.GetMarkTools();
        ASSERT_EQ(doc->Size(), 4);
        long long whole = 0;
        for (int i = 0; i < 3; ++i) {
            auto* read = dynamic_cast<MarkToolLineSpiral*>((*doc)[i]->GetTool());
            ASSERT_TRUE(read);
            EXPECT_EQ(read->GetToolType(), kept[i]->GetToolType());
            ASSERT_EQ(read->GetPaths().size(), 4);
            EXPECT_EQ(read->GetPaths(), kept[i]->GetPaths());
            for (const Polyline& path : read->GetPaths())
                whole += path.size();
        }
        EXPECT_EQ(reading.made, whole);
        EXPECT_TRUE(dynamic_cast<MarkToolPoint*>((*doc)[3]->GetTool()));
        const QStringList& errors = reading.errors;
        ASSERT_EQ(errors.size(), 3) << errors.join('\n').toStdString();
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(errors[i].contains(QString::fromUtf8("文档生成的点数超过20000000,未读取对象:MarkToolLineSpiral ")
                                           + QString::fromUtf8(kinds[i].name)))
                << errors[i].toStdString();
        }
    }

    // No document holds a lemniscate, but one that reads a record is
    // bounded alike. Its record is the figure-eight line spiral's with the
    // type among the lines it passes over.
    const auto readLemniscate = [](MarkToolLineSpiral& eights, MarkToolLemniscate& lemniscate) {
        const QStringList lines = Record(eights).split('\n');
        QString body = lines.mid(3, lines.size() - 5).join('\n');
        QTextStream stream(&body);
        return PointsMadeBy([&] { lemniscate.Read(stream); });
    };
    ToolRecordReader::TextBounds bounds;
    PointSpiralParam dense = normal;
    dense.m_dbRX = 0.001;
    dense.m_dbResolv = 900;
    MarkToolLineSpiral denseEights(four, dense, {});
    MarkToolLemniscate refused;
    EXPECT_EQ(readLemniscate(denseEights, refused), 0);
    EXPECT_TRUE(refused.GetPaths().isEmpty());
    MarkToolLemniscate whole;
    readLemniscate(*kept[1], whole);
    EXPECT_EQ(whole.GetPaths(), kept[1]->GetPaths());
}

TEST_F(RecordBoundsTest, ARecordTurnedByNoNumberIsLeftOutAndAnyFiniteTurnKept)
{
    const QVector<QVector<QPointF>> square = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}};
    PointSprialArrayParam rows;
    rows.m_dbDistance = 1;
    QVector<QPointF> dots;
    ASSERT_TRUE(GenPointRows(square, rows, dots));
    struct Case {
        const char* what;
        std::function<IMarkToolBase*()> make;
        double angle;
        bool kept;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"point array, no number", [&] { return new MarkToolPointArraySpiral(square, rows, dots); }, nan, false},
        {"rectangle, infinite", [] { return new MarkToolRectangle(0, 0, 4, 2); }, -inf, false},
        {"point array, huge", [&] { return new MarkToolPointArraySpiral(square, rows, dots); }, 1e300, true},
        {"rectangle, many turns", [] { return new MarkToolRectangle(0, 0, 4, 2); }, 5e6, true},
    };
    QString records;
    for (const Case& c : cases) {
        std::unique_ptr<IMarkToolBase> tool(c.make());
        tool->SetToolAngle(c.angle);
        records += Record(*tool);
    }
    QRulerView view;
    const int before = ErrorLogLines().size();
    view.ReadDoc(Section(records), "turns");

    MarkShapeContainer* doc = view.GetMarkTools();
    ASSERT_EQ(doc->Size(), 2);
    int index = 0;
    for (const Case& c : cases) {
        if (!c.kept)
            continue;
        SCOPED_TRACE(c.what);
        IMarkToolBase* tool = (*doc)[index++]->GetTool();
        EXPECT_EQ(tool->GetToolAngle(), c.angle);
        QVector<QPointF> points = tool->GetEdges().value(0);
        if (auto* array = dynamic_cast<MarkToolPointArraySpiral*>(tool))
            points = array->GetRotPoints();
        EXPECT_FALSE(points.isEmpty());
        for (const QPointF& p : points)
            EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
    }
    const QStringList errors = ErrorsSince(before);
    EXPECT_EQ(errors.filter(QString::fromUtf8("对象记录已损坏,未读取:MarkToolPointArraySpiral")).size(), 1);
    EXPECT_EQ(errors.filter(QString::fromUtf8("对象记录已损坏,未读取:MarkToolRectangle")).size(), 1);
}

// A shape's fills are laid from its record, from the number of passes and
// the line distance: what they can lay counts against the document's points
// with the rest, weighed before a line is laid. A 100 mm square asking for 50
// passes of 990,099 lines (99,009,900 points) is left out, and what is around
// it is read, fills included; at 1 mm apart it reads back with its fills.
TEST_F(RecordBoundsTest, FillsAskingForMillionsOfPointsAreLeftOutBeforeALineIsLaid)
{
    FillParam pass;
    pass.m_bEnable = true;
    pass.m_dbDistance = 1;
    MarkToolRectangle square(0, 0, 100, 100);
    square.SetFillParam(QVector<FillParam>(50, pass), true, false, true);
    ASSERT_EQ(square.GetFills().size(), 50);
    ASSERT_EQ(square.GetFills()[0].size(), 100);
    MarkToolPoint first(1, 2);
    MarkToolPoint second(3, 4);
    const QString dense = WithFillDistance(square, 0.000101);
    ASSERT_EQ(dense.count(QStringLiteral("\n0.000101\n")), 50);
    const QString refusal = QString::fromUtf8("文档生成的点数超过20000000,未读取对象:MarkToolRectangle 矩形");

    // A reader that laid them would take gigabytes: the dense square is read
    // in a process of its own with room for far less.
    const QString withDense = Section(Record(first) + dense + Record(second) + Record(square));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        const auto readInLittleRoom = [&] {
            LimitAddressSpace(512 << 20);
            QRulerView view;
            const Reading reading = Read(way, view, withDense);
            MarkShapeContainer* doc = view.GetMarkTools();
            std::fprintf(stderr, "%d objects, %lld fill points laid, errors: %s\n", doc->Size(),
                         reading.filled, qPrintable(reading.errors.join(" | ")));
            if (doc->Size() != 3)
                std::exit(1);
            for (int i : {0, 1}) {
                auto* point = dynamic_cast<MarkToolPoint*>((*doc)[i]->GetTool());
                if (!point || point->GetFirstPoint() != QPointF(1 + 2 * i, 2 + 2 * i))
                    std::exit(2);
            }
            if ((*doc)[2]->GetTool()->GetFills() != square.GetFills())
                std::exit(3);
            // Only the square 1 mm apart laid its lines.
            if (reading.filled != 50 * 200)
                std::exit(4);
            if (reading.errors.size() != 1 || !reading.errors[0].contains(refusal))
                std::exit(5);
            std::exit(0);
        };
        EXPECT_EXIT(readInLittleRoom(), testing::ExitedWithCode(0), "");
    }

    const QString sparse = Section(Record(first) + Record(square) + Record(second));
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        QRulerView view;
        const Reading reading = Read(way, view, sparse);
        MarkShapeContainer* doc = view.GetMarkTools();
        ASSERT_EQ(doc->Size(), 3);
        const FillGroups& fills = (*doc)[1]->GetTool()->GetFills();
        ASSERT_EQ(fills.size(), 50);
        EXPECT_EQ(fills, square.GetFills());
        EXPECT_EQ(reading.filled, 50 * 200);
        EXPECT_TRUE(reading.errors.isEmpty()) << reading.errors.join('\n').toStdString();
    }
}

} // namespace
