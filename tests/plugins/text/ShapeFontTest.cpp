// SHX fonts on synthetic files: the three file kinds, the font information,
// shape interpretation and the layout of a string.
#include "ShapeFontManager.h"
#include "TextTestSupport.h"

#include <QLineF>
#include <QMatrix>
#include <QSet>
#include <gtest/gtest.h>
#include <cmath>

namespace {

using namespace ShxFiles;
using Polylines = ShapeFont::Polylines;

ShapeFont Font(const QVector<Shape>& shapes, int type = ShapeFont::Shapes)
{
    ShapeFont font;
    // The file bytes of the chosen kind are built in memory and loaded under a made-up file name;
    // whether the load succeeds is not checked here.
    const QByteArray file = type == ShapeFont::Shapes    ? ShapesFile(shapes)
                            : type == ShapeFont::UniFont ? UniFontFile(shapes)
                                                         : BigFontFile(shapes);
    font.Load(file, QStringLiteral("memory.shx"));
    return font;
}

// Shape 'X' of a font made of it and the others.
Polylines Draw(const QByteArray& bytes, int type = ShapeFont::Shapes,
               const QVector<Shape>& others = {})
{
    // Shape 'X' is listed first, ahead of any subshapes it calls. The height and width that the
    // call reports are not used.
    const ShapeFont font = Font(QVector<Shape>{{'X', "X", bytes}} + others, type);
    float height = 0;
    float width = 0;
    return font.GetPolygon(int('X'), height, width);
}

QVector<QPointF> Points(std::initializer_list<std::pair<double, double>> xy)
{
    QVector<QPointF> points;
    for (const auto& p : xy)
        points.append(QPointF(p.first, p.second));
    return points;
}

// Consecutive equal points dropped, as the layout's minimum step drops them.
QVector<QPointF> Distinct(const QVector<QPointF>& line)
{
    QVector<QPointF> out;
    for (const QPointF& p : line) {
        // Points closer together than 1e-6 count as equal.
        if (out.isEmpty() || QLineF(out.last(), p).length() > 1e-6)
            out.append(p);
    }
    return out;
}

class ShapeFontTest : public TextFixture
{
};

TEST_F(ShapeFontTest, TheFolderListsSHXFilesOfFortyBytesAndMore)
{
    // Of the five files, the 39-byte one is too short to be listed, while the 40-byte header with
    // no shapes, the upper-case .SHX and the file of 64 'x' bytes are listed, and the .txt is not.
    // The sort is by code point, so "Upper" comes before the lower-case names.
    ASSERT_TRUE(WriteFile("Font/SHX/short.shx", Header("AutoCAD-86 shapes 1.0").leftJustified(39, '\0')));
    ASSERT_TRUE(WriteFile("Font/SHX/empty.shx", Header("AutoCAD-86 shapes 1.0").leftJustified(40, '\0')));
    ASSERT_TRUE(WriteFile("Font/SHX/Upper.SHX", ShapesFile({{'A', "A", Bytes({0x14, 0})}})));
    ASSERT_TRUE(WriteFile("Font/SHX/plain.txt", ShapesFile({})));
    ASSERT_TRUE(WriteFile("Font/SHX/unknown.shx", QByteArray(64, 'x')));
    ShapeFontManager::Instance()->InitFont();
    QStringList names = ShapeFontManager::Instance()->InstalledShapeFont();
    names.sort();
    EXPECT_EQ(names, (QStringList{"Upper", "empty", "unknown"}));
    // Only Upper holds a shape. The unreadable and header-only files load with no shapes, and, as
    // the last check shows, nothing is logged.
    for (const ShapeFont& font : ShapeFontManager::Instance()->Fonts())
        EXPECT_EQ(font.m_vShapes.size(), font.m_strName == "Upper" ? 1 : 0) << font.m_strName.toStdString();
    // A missing file fails to load without writing to the error log.
    EXPECT_FALSE(ShapeFont().Load(dir.filePath("Font/SHX/missing.shx")));
    EXPECT_TRUE(ErrorLog().isEmpty()) << ErrorLog().toStdString();
}

TEST_F(ShapeFontTest, FontInformationOrItsDefaults)
{
    struct Case {
        const char* what;
        QByteArray file;
        QString description;
        int above;
        int below;
    };
    const Shape a{'A', "A", Bytes({0x14, 0})};
    // Without font information, the height above falls back to 49 and below to 0, and each kind
    // has its own description, the unifont an empty one.
    const Case cases[] = {
        {"shapes file", ShapesFile({a}, true, 21, 7), "Test shapes", 21, 7},
        {"shapes file without", ShapesFile({a}, false), "Shape Definition", 49, 0},
        {"big font", BigFontFile({a}, 0, true, 30, 5), "Test big font", 30, 5},
        {"big font with two escape ranges", BigFontFile({a}, 2, true, 30, 5), "Test big font", 30, 5},
        {"big font without", BigFontFile({a}, 0, false), "BigFont Definition", 49, 0},
        {"unifont", UniFontFile({a}, true, 21, 7), "Test unifont", 21, 7},
        {"unifont without", UniFontFile({a}, false), "", 49, 0},
    };
    for (const Case& c : cases) {
        ShapeFont font;
        ASSERT_TRUE(font.Load(c.file, "f.shx")) << c.what;
        EXPECT_EQ(font.m_strDesc, c.description) << c.what;
        EXPECT_EQ(font.m_nAbove, c.above) << c.what;
        EXPECT_EQ(font.m_nBelow, c.below) << c.what;
        ASSERT_EQ(font.m_vShapes.size(), 1) << c.what;
        EXPECT_EQ(font.m_vShapes[0].m_strName, "A") << c.what;
        EXPECT_EQ(font.m_vShapes[0].m_vDefBytes, (QVector<qint8>{0x14, 0})) << c.what;
    }
    // Two escape ranges put the index at 31 + 2 * 4 = 39.
    const QByteArray big = BigFontFile({a}, 2, false);
    EXPECT_EQ(ShapeFont::GetInt(big, 39), 'A');
}

TEST_F(ShapeFontTest, BigFontEmptyEntriesCountAndUnifontShapeZeroIsFound)
{
    QByteArray big = BigFontFile({{'A', "A", Bytes({0x14, 0})}, {'B', "B", Bytes({0x10, 0})}}, 0, false);
    // Blank out the first entry: N still counts it, so only B is read.
    for (int i = 0; i < 8; ++i)
        big[31 + i] = 0;
    ShapeFont font;
    ASSERT_TRUE(font.Load(big, "big.shx"));
    ASSERT_EQ(font.m_vShapes.size(), 1);
    EXPECT_EQ(font.m_vShapes[0].m_nNumber, 'B');

    // In a unifont, shape number 0 is an ordinary shape found by its number, and a number that is
    // absent gives false.
    ShapeFont uni = Font({{'A', "A", Bytes({0x14, 0})}, {0, "zero", Bytes({0x10, 0})}}, ShapeFont::UniFont);
    ShapeChar zero;
    ASSERT_TRUE(uni.GetShapeChar(zero, 0));
    EXPECT_EQ(zero.m_strName, "zero");
    EXPECT_FALSE(uni.GetShapeChar(zero, 'Q'));
}

TEST_F(ShapeFontTest, InterpretationAsATable)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        int type;
        QVector<QVector<QPointF>> expected;
        QVector<Shape> others;
    };
    // The drawing is shifted so that its leftmost point has x = 0, as the x = 3 case shows, and a
    // definition cut short before its closing 0 returns no polylines.
    const Case cases[] = {
        {"vectors up then right", Bytes({0x14, 0x10, 0}), ShapeFont::Shapes,
         {Points({{0, 0}, {0, 1}, {1, 1}})}, {}},
        {"scale times 2 then divided by 2 is restored", Bytes({4, 2, 0x14, 3, 2, 0x10, 0}),
         ShapeFont::Shapes, {Points({{0, 0}, {0, 2}, {1, 2}})}, {}},
        {"pen up moves without drawing, pen down starts a new polyline",
         Bytes({0x14, 2, 0x10, 1, 0x14, 0}), ShapeFont::Shapes,
         {Points({{0, 0}, {0, 1}}), Points({{1, 1}, {1, 2}})}, {}},
        {"vertical-only passes over a displacement and its two bytes",
         Bytes({14, 8, 5, 5, 0x10, 0}), ShapeFont::Shapes, {Points({{0, 0}, {1, 0}})}, {}},
        {"displacement list to its ending pair", Bytes({9, 1, 2, 3, -1, 0, 0, 0x10, 0}),
         ShapeFont::Shapes, {Points({{0, 0}, {1, 2}, {4, 1}, {5, 1}})}, {}},
        {"push and pop return the pen", Bytes({5, 0x14, 6, 0x10, 0}), ShapeFont::Shapes,
         {Points({{0, 0}, {0, 1}}), Points({{0, 0}, {1, 0}})}, {}},
        {"a subshape draws from the pen", Bytes({0x14, 7, 'Y', 0x14, 0}), ShapeFont::Shapes,
         {Points({{0, 0}, {0, 1}}), Points({{0, 1}, {1, 1}}), Points({{1, 1}, {1, 2}})},
         {{'Y', "Y", Bytes({0x10, 0})}}},
        {"a unifont subshape number has two bytes", Bytes({0x14, 7, 0, 'Y', 0x14, 0}),
         ShapeFont::UniFont,
         {Points({{0, 0}, {0, 1}}), Points({{0, 1}, {1, 1}}), Points({{1, 1}, {1, 2}})},
         {{'Y', "Y", Bytes({0x10, 0})}}},
        {"a big-font subshape draws nothing and uses three bytes",
         Bytes({0x10, 7, 'Y', 0x10, 0x10, 0}), ShapeFont::BigFont,
         {Points({{0, 0}, {1, 0}, {2, 0}})}, {{'Y', "Y", Bytes({0x14, 0x14, 0})}}},
        {"a missing subshape leaves the pen", Bytes({0x10, 7, 'Q', 0x10, 0}), ShapeFont::Shapes,
         {Points({{0, 0}, {1, 0}}), Points({{1, 0}, {2, 0}})}, {}},
        {"a leftmost point at x = 3 moves to 0", Bytes({2, 0x30, 1, 0x14, 0}), ShapeFont::Shapes,
         {Points({{0, 0}, {0, 1}})}, {}},
        {"a definition without its closing 0 loses its last polyline", Bytes({0x10, 8, 0x14}),
         ShapeFont::Shapes, {}, {}},
    };
    // Each case compares the whole list of polylines, so both the order of the points and where a
    // polyline breaks count.
    for (const Case& c : cases)
        EXPECT_EQ(Draw(c.bytes, c.type, c.others), c.expected) << c.what;
}

TEST_F(ShapeFontTest, OctantArcsRunRoundTheirCentre)
{
    struct Case {
        const char* what;
        int octantByte;
        double secondPointSign;
    };
    const Case cases[] = {{"0x00: a full circle counter-clockwise from 0 degrees", 0x00, 1},
                          {"0x80: clockwise", 0x80, -1}};
    for (const Case& c : cases) {
        // Bits 4 to 6 of the octant byte go in as the octant argument, and bit 7, inverted, as the
        // direction flag. With a radius of 2 the centre lies at (-2, 0), so the arc starts at the
        // origin, at 0 degrees.
        const QVector<QPointF> points = ShapeFont::drawCircle(QPointF(0, 0), (c.octantByte >> 4) & 7,
                                                              2.0f, 8, !(c.octantByte & 0x80), 0, 0);
        // There must be more than 16 points, with the first and last both at x = 0, so the circle
        // closes where it started.
        ASSERT_GT(points.size(), 16) << c.what;
        EXPECT_NEAR(points.first().x(), 0, 1e-4) << c.what;
        EXPECT_NEAR(points.last().x(), 0, 1e-4) << c.what;
        // The second point lies above the start for counter-clockwise and below it for clockwise.
        EXPECT_GT(points[1].y() * c.secondPointSign, 0) << c.what;
        for (const QPointF& p : points)
            EXPECT_NEAR(QLineF(p, QPointF(-2, 0)).length(), 2, 0.1) << c.what;
        const QRectF box = IMarkToolBase::GetBoundRect(points);
        EXPECT_NEAR(box.width(), 4, 0.1) << c.what;
        EXPECT_NEAR(box.height(), 4, 0.1) << c.what;
    }
    // Through the interpreter: radius 2, a quarter counter-clockwise from 0 degrees.
    const Polylines quarter = Draw(Bytes({10, 2, 0x02, 0}));
    ASSERT_EQ(quarter.size(), 1);
    EXPECT_NEAR(quarter[0].last().x(), 0, 1e-4);
    EXPECT_NEAR(quarter[0].last().y(), 2, 1e-4);
}

TEST_F(ShapeFontTest, BulgeArcs)
{
    // The half arc has the chord (0,0) to (4,0), and every point is within 0.15 of radius 2 around
    // the chord's midpoint (2, 0).
    const Polylines half = Draw(Bytes({12, 4, 0, 127, 0}));
    ASSERT_EQ(half.size(), 1);
    // Distinct drops repeated points, so the first and last points are the ends of the chord.
    const QVector<QPointF> points = Distinct(half[0]);
    EXPECT_EQ(points.first(), QPointF(0, 0));
    EXPECT_EQ(points.last(), QPointF(4, 0));
    for (const QPointF& p : points)
        EXPECT_NEAR(QLineF(p, QPointF(2, 0)).length(), 2, 0.15);
    const QRectF box = IMarkToolBase::GetBoundRect(points);
    EXPECT_NEAR(box.top(), -2, 0.1) << "counter-clockwise from the left end runs below";

    // With a zero last byte the arc collapses to the straight chord.
    const Polylines flat = Draw(Bytes({12, 4, 0, 0, 0}));
    ASSERT_EQ(flat.size(), 1);
    EXPECT_EQ(Distinct(flat[0]), Points({{0, 0}, {4, 0}}));

    // The opposite sign bends the arc to the other side, so its box reaches y = 2.
    const Polylines clockwise = Draw(Bytes({12, 4, 0, -127, 0}));
    EXPECT_NEAR(IMarkToolBase::GetBoundRect(clockwise).bottom(), 2, 0.1);
}

TEST_F(ShapeFontTest, AStringIsSetEdgeToEdgeWithBlanksTabsAndLineBreaks)
{
    // The font is given 21 above and 7 below. The expected offsets for a blank (56) and a tab (16
    // × 28) are both multiples of 28, the sum of those two values.
    InstallShx("lay.shx", ShapesFile({{'A', "A", Bytes({0x20, 0x14, 0})}, {'B', "B", Bytes({0x14, 0x10, 0})}},
                                     true, 21, 7));
    struct Case {
        QString text;
        int entries;
        QPointF bStart;
    };
    const Case cases[] = {
        {"A B", 2, QPointF(2 + 56, 0)},
        {"A\tB", 2, QPointF(2 + 16 * 28, 0)},
        {"A\r\nB", 2, QPointF(0, -21)},
        {"AZB", 2, QPointF(2, 0)},
        {"B", 1, QPointF(0, 0)},
    };
    // There is one entry per drawn character. Blanks, tabs and breaks add none, and 'Z', which the
    // font lacks, neither adds an entry nor moves B, which then starts at A's width of 2. After
    // "\r\n", counted as one break, B starts at x 0 and 21 lower.
    for (const Case& c : cases) {
        QVector<Polylines> result;
        double height = 0;
        // The font is asked for as "LAY" and found from lay.shx, and the height reported is the 21
        // above.
        ShapeFontManager::Instance()->GenPolygonFrmString(c.text, "LAY", 0, result, height, 0, 0);
        ASSERT_EQ(result.size(), c.entries) << c.text.toStdString();
        EXPECT_EQ(height, 21);
        EXPECT_EQ(result.last().first().first(), c.bStart) << c.text.toStdString();
    }
    QVector<Polylines> none;
    double untouched = 7;
    // An unknown font leaves the result empty and the height untouched.
    ShapeFontManager::Instance()->GenPolygonFrmString("A", "other", 0, none, untouched, 0, 0);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(untouched, 7);
}

TEST_F(ShapeFontTest, ACharacterBeyondLatinIsLookedUpByItsGbkCode)
{
    // "中" is D6 D0 in GBK.
    const ShapeFont font = Font({{0xD6D0, "zhong", Bytes({0x14, 0})}}, ShapeFont::BigFont);
    float height = 0;
    float width = 0;
    // QChar 0x4E2D is looked up by its GBK code and drawn as one polyline, and the height reported
    // is 1.
    EXPECT_EQ(font.GetPolygon(QChar(0x4E2D), height, width).size(), 1);
    EXPECT_EQ(height, 1);
}

class ShxTextObjectTest : public TextFixture
{
protected:
    // Three arc characters of different sizes, the last of two strokes.
    void SetUp() override
    {
        TextFixture::SetUp();
        InstallShx("arcs.shx", ShapesFile({{'a', "a", Bytes({10, 20, 0x00, 0x80, 0})},
                                           {'b', "b", Bytes({10, 15, 0x00, 0x60, 0})},
                                           {'c', "c", Bytes({10, 9, 0x04, 2, 0x40, 1, 0x34, 0})}}));
    }

    // The change goes through Edit, as an operator's edit does, and then the text is laid out
    // again.
    static void Change(Letterine& tool, const QString& text)
    {
        tool.Edit([&text](Letterine& t) { t.m_Text.SetStaticText(text); });
        tool.UpdateText(false);
    }
};

// Every buffer's address, of the outlines or of the edges.
QSet<quintptr> Buffers(const PolylineSet& lines)
{
    // These are addresses, not contents, so two sets are equal only when the same buffers are in
    // use.
    QSet<quintptr> addresses;
    for (const QVector<QPointF>& line : lines)
        addresses.insert(quintptr(line.constData()));
    return addresses;
}

// A text object laid out again and again writes into the buffers it
// replaced: what it holds is what a new object of that text holds, and a
// copy made before (the undo history's, the drawing's edges) keeps its own
// points.
TEST_F(ShxTextObjectTest, LaidOutAgainItHoldsWhatANewOneHoldsAndCopiesKeepTheirPoints)
{
    auto tool = ShxText("arcs", "abc");
    const std::unique_ptr<IMarkToolBase> history(tool->CloneExact());
    const PolylineSet drawn = tool->GetEdges();
    struct Step {
        const char* text;
        bool move;  // the object is moved after the change: its edges are laid out again
    };
    const QMatrix move(1, 0, 0, 1, 4, -2);
    int moves = 0;
    for (const Step& step : {Step{"cab", false}, Step{"bca", false}, Step{"abc", false},
                             Step{"abc", true}, Step{"ca", false}, Step{"aabbcc", true},
                             Step{"b", false}, Step{"cba", false}}) {
        Change(*tool, step.text);
        if (step.move) {
            tool->Transform(move);
            ++moves;
        }
        auto expected = ShxText("arcs", step.text);
        // Moves add up, so the fresh object is moved as many times as the changed one has been.
        for (int k = 0; k < moves; ++k)
            expected->Transform(move);
        EXPECT_EQ(tool->m_TextPolys, expected->m_TextPolys) << step.text;
        EXPECT_EQ(tool->GetEdges(), expected->GetEdges()) << step.text;
    }
    // The clone and the copy of the edges, both taken before any change, must still equal a fresh
    // "abc" layout, untouched by the later layouts that reuse buffers.
    const auto first = ShxText("arcs", "abc");
    EXPECT_EQ(static_cast<Letterine*>(history.get())->m_TextPolys, first->m_TextPolys);
    EXPECT_EQ(history->GetEdges(), first->GetEdges());
    EXPECT_EQ(drawn, first->GetEdges());
}

// A change of text writes the new outlines into the edges replaced the time
// before and the new edges into the outlines it replaces, not into memory
// the allocator hands out: buffers of those sizes taken meanwhile elsewhere
// do not change that.
TEST_F(ShxTextObjectTest, ANewTextIsLaidOutIntoTheBuffersOfTheOldOnes)
{
    auto tool = ShxText("arcs", "abc");
    QSet<quintptr> edgesBefore = Buffers(tool->GetEdges());
    // One change before the loop puts two layouts behind the first check. Worked through:
    // edgesBefore holds the "abc" edges, and after "bca" and then "cab", the new edges must sit in
    // the buffers of the "bca" outlines and the new outlines in the buffers of the "abc" edges.
    Change(*tool, "bca");
    for (const char* text : {"cab", "abc", "bca", "cab"}) {
        const QSet<quintptr> outlines = Buffers(Flatten(tool->m_TextPolys));
        const QSet<quintptr> edges = Buffers(tool->GetEdges());
        // Buffers the size of each outline are reserved and kept alive through the change, and the
        // addresses expected afterwards are still those of the old outlines and edges.
        QVector<QVector<QPointF>> elsewhere;
        for (const QVector<QPointF>& line : Flatten(tool->m_TextPolys)) {
            elsewhere.append(QVector<QPointF>());
            elsewhere.last().reserve(line.size());
        }
        Change(*tool, text);
        EXPECT_EQ(Buffers(tool->GetEdges()), outlines) << text;
        EXPECT_EQ(Buffers(Flatten(tool->m_TextPolys)), edgesBefore) << text;
        // The edges replaced by this change are where the next change writes its outlines.
        edgesBefore = edges;
    }
}

} // namespace
