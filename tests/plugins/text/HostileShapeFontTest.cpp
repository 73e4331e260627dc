// SHX files are outside input: cut and inconsistent files, hostile counts and
// definitions load and lay out in bounded time and memory, and say so once.
#include "ShapeFontManager.h"
#include "TextTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace ShxFiles;
using Polylines = ShapeFont::Polylines;

const QVector<Shape> kShapes = {
    {'A', "A", Bytes({0x20, 0x14, 10, 3, 0x14, 12, 2, 2, 40, 0})},
    {'B', "B", Bytes({9, 1, 1, 2, 2, 0, 0, 7, 'A', 13, 2, 0, 60, 0, 2, -60, 0, 0, 0})},
    {'C', "C", Bytes({11, 10, 200, 0, 3, 0x31, 5, 0x22, 6, 0})},
};

qint64 DefinitionBytes(const ShapeFont& font)
{
    qint64 total = 0;
    for (const ShapeChar& shape : font.m_vShapes)
        total += shape.m_vDefBytes.size();
    return total;
}

// Every shape drawn, as a layout would; the points are counted.
qint64 DrawAll(const ShapeFont& font)
{
    qint64 points = 0;
    for (const ShapeChar& shape : font.m_vShapes) {
        float height = 0;
        float width = 0;
        for (const auto& line : font.GetPolygon(shape.m_nNumber, height, width))
            points += line.size();
    }
    return points;
}

Polylines DrawX(const QByteArray& bytes, const QVector<Shape>& others = {})
{
    ShapeFont font;
    font.Load(ShapesFile(QVector<Shape>{{'X', "X", bytes}} + others), "x.shx");
    float height = 0;
    float width = 0;
    return font.GetPolygon(int('X'), height, width);
}

class HostileShapeFontTest : public TextFixture
{
};

TEST_F(HostileShapeFontTest, EveryPrefixOfEachKindLoadsAndDraws)
{
    const QByteArray files[] = {ShapesFile(kShapes), UniFontFile(kShapes), BigFontFile(kShapes, 1)};
    for (const QByteArray& file : files) {
        for (int length = 0; length <= file.size(); ++length) {
            ShapeFont font;
            const bool loaded = font.Load(file.left(length), "prefix.shx");
            EXPECT_EQ(loaded, length >= ShapeFont::HeaderSize) << length;
            EXPECT_LE(DefinitionBytes(font), length + 65536) << length;
            DrawAll(font);
        }
    }
}

TEST_F(HostileShapeFontTest, CountsLengthsAndOffsetsBeyondTheFile)
{
    struct Case {
        const char* what;
        QByteArray file;
        int shapes;
    };
    QByteArray manyEntries = ShapesFile({{'A', "A", Bytes({0x14, 0})}});
    PutU16(manyEntries, 28, 65535);
    QByteArray longDefinition = ShapesFile({{'A', "A", Bytes({0x14, 0})}});
    PutU16(longDefinition, 30 + 4 + 2, 65535);  // A's length, past the end
    QByteArray farOffsets = BigFontFile({{'A', "A", Bytes({0x14, 0})}, {'B', "B", Bytes({0x10, 0})}});
    PutU32(farOffsets, 31 + 8 + 4, 0xFFFFFFF0u);  // A's offset
    QByteArray manyRanges = BigFontFile({{'A', "A", Bytes({0x14, 0})}});
    PutU16(manyRanges, 29, 65535);
    QByteArray manyRecords = UniFontFile({{'A', "A", Bytes({0x14, 0})}});
    PutU16(manyRecords, 25, 65535);
    QByteArray bigLengths = BigFontFile({{'A', "A", Bytes({0x14, 0})}, {'B', "B", Bytes({0x10, 0})}});
    PutU16(bigLengths, 31 + 8 + 2, 65535);
    PutU16(bigLengths, 31 + 16 + 2, 65535);
    const Case cases[] = {
        {"65535 index entries in a small file", manyEntries, 0},
        {"a definition longer than the file reads zeros", longDefinition, 1},
        {"a big-font offset beyond the file", farOffsets, 0},
        {"65535 escape ranges", manyRanges, 0},
        {"65535 unifont records", manyRecords, 1},
        {"two big-font lengths past the end", bigLengths, 1},
    };
    for (const Case& c : cases) {
        ShapeFont font;
        ASSERT_TRUE(font.Load(c.file, QStringLiteral("hostile.shx"))) << c.what;
        EXPECT_EQ(font.m_vShapes.size(), c.shapes) << c.what;
        EXPECT_LE(DefinitionBytes(font), c.file.size() + 65536) << c.what;
        DrawAll(font);
    }
}

TEST_F(HostileShapeFontTest, ACutFileStaysListedAndLeavesOneErrorLine)
{
    const QByteArray whole = ShapesFile(kShapes);
    InstallShx("cut.shx", whole.left(whole.size() - 5));
    ASSERT_EQ(ShapeFontManager::Instance()->InstalledShapeFont(), QStringList{"cut"});
    EXPECT_EQ(ShapeFontManager::Instance()->Fonts()[0].m_vShapes.size(), 3)
        << "the last shape is read with its missing bytes as zeros";
    const QStringList lines = ErrorLogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("cut.shx"));
}

TEST_F(HostileShapeFontTest, FontInformationTooShortOrTooLong)
{
    // An information record of 3 bytes placed first.
    QByteArray file = Header("AutoCAD-86 shapes 1.0");
    file.resize(30);
    PutU16(file, 28, 2);
    PutU16(file, 30, 0);
    PutU16(file, 32, 3);
    PutU16(file, 34, 'A');
    PutU16(file, 36, 4);
    file += Bytes({21, 7, 0}) + Record({'A', "A", Bytes({0x14, 0})});
    ShapeFont tiny;
    ASSERT_TRUE(tiny.Load(file, "tiny.shx"));
    EXPECT_EQ(tiny.m_nAbove, 49);
    EXPECT_EQ(tiny.m_nBelow, 0);
    EXPECT_EQ(tiny.m_strDesc, "Shape Definition");
    ASSERT_EQ(tiny.m_vShapes.size(), 1);

    QByteArray uni = Header("AutoCAD-86 unifont 1.0");
    uni.resize(27);
    PutU16(uni, 25, 1);
    PutU16(uni, 27, 0);
    PutU16(uni, 29, 5);
    uni += Bytes({'x', 0, 21, 7, 0});
    uni.resize(40);
    ShapeFont tinyUni;
    ASSERT_TRUE(tinyUni.Load(uni, "tiny-uni.shx"));
    EXPECT_EQ(tinyUni.m_nAbove, 49);

    const QByteArray longName(600, 'n');
    QByteArray withLong = Header("AutoCAD-86 shapes 1.0");
    withLong.resize(30);
    const QByteArray info = Info(longName, 30, 4, 4);
    PutU16(withLong, 28, 1);
    PutU16(withLong, 30, 0);
    PutU16(withLong, 32, info.size());
    withLong += info;
    ShapeFont described;
    ASSERT_TRUE(described.Load(withLong, "long.shx"));
    EXPECT_EQ(described.m_strDesc.size(), 511);
    EXPECT_EQ(described.m_nAbove, 30);
}

TEST_F(HostileShapeFontTest, DefinitionsThatWouldNeverEnd)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QVector<Shape> others;
        bool drawsSomething;
    };
    QByteArray fanOut;
    for (int i = 0; i < 200; ++i)
        fanOut += Bytes({7, 'X'});
    fanOut += Bytes({0x10, 0});
    QByteArray scaledUp;
    for (int i = 0; i < 40; ++i)
        scaledUp += Bytes({4, 255});
    scaledUp += Bytes({10, 255, 0x00, 0x10, 0});
    QByteArray bigArc = Bytes({4, 255, 4, 255, 11, 0, 0, 255, 255, 0x00, 0x14, 0});
    const Case cases[] = {
        {"a subshape that calls itself", Bytes({0x10, 7, 'X', 0x10, 0}), {}, true},
        {"two subshapes that call each other", Bytes({0x10, 7, 'Y', 0}), {{'Y', "Y", Bytes({0x14, 7, 'X', 0})}}, true},
        {"a subshape calling itself two hundred times a level", fanOut, {}, false},
        {"a divide factor of 0 leaves the scale", Bytes({3, 0, 0x10, 0}), {}, true},
        {"a scale multiplied up until an arc overflows", scaledUp, {}, false},
        {"an arc of far more than 100000 points draws nothing", bigArc, {}, true},
    };
    for (const Case& c : cases) {
        const Polylines lines = DrawX(c.bytes, c.others);
        EXPECT_EQ(!lines.isEmpty(), c.drawsSomething) << c.what;
        for (const auto& line : lines) {
            for (const QPointF& p : line)
                ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y())) << c.what;
        }
    }
    EXPECT_EQ(DrawX(Bytes({3, 0, 0x10, 0})), (Polylines{{QPointF(0, 0), QPointF(1, 0)}}));
    const Polylines arcSkipped = DrawX(bigArc);
    ASSERT_EQ(arcSkipped.size(), 1);
    EXPECT_EQ(arcSkipped[0].size(), 2) << "the arc drew nothing and left the pen";
}

} // namespace
