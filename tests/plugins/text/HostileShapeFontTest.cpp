// SHX files are outside input: cut and inconsistent files, hostile counts and
// definitions load and lay out in bounded time and memory, and say so once.
#include "AddressSpaceLimit.h"
#include "ShapeFontManager.h"
#include "TextTestSupport.h"

#include <QFile>
#include <QSet>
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

// The definition bytes the font holds: a record shared by several entries
// counts once.
qint64 HeldDefinitionBytes(const ShapeFont& font)
{
    QSet<const qint8*> seen;
    qint64 total = 0;
    for (const ShapeChar& shape : font.m_vShapes) {
        if (!seen.contains(shape.m_vDefBytes.constData())) {
            seen.insert(shape.m_vDefBytes.constData());
            total += shape.m_vDefBytes.capacity();
        }
    }
    return total;
}

// A big font whose entries all lie in one record after the index: entry k
// is numbered numberOf(k), is length bytes long and starts shift * k bytes in.
QByteArray OneRecordBigFont(const QByteArray& record, int entries, int length, int shift,
                            int (*numberOf)(int))
{
    QByteArray file = Header("AutoCAD-86 bigfont 1.0");
    file.resize(31);
    PutU16(file, 27, entries);
    PutU16(file, 29, 0);
    const quint32 offset = quint32(31 + 8 * entries);
    for (int k = 0; k < entries; ++k) {
        PutU16(file, 31 + 8 * k, numberOf(k));
        PutU16(file, 31 + 8 * k + 2, length);
        PutU32(file, 31 + 8 * k + 4, offset + quint32(shift * k));
    }
    return file + record;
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

// With the pen up an arc moves the pen and makes no points: a font of a few
// hundred bytes whose character calls 250 times a shape of 40 pen-up arcs,
// each of the largest size drawn, flattens no more than one octant of that
// radius (the walk that finds where the arcs end), its pen where the arcs'
// end points put it.
TEST_F(HostileShapeFontTest, PenUpArcsOnlyMoveThePen)
{
    // A: pen up, scale 25, twenty pairs of radius-69 arcs, a whole circle and
    // one of seven octants, so the pen moves with every second arc.
    QByteArray a = Bytes({2, 4, 25});
    for (int i = 0; i < 20; ++i)
        a += Bytes({10, 69, 0x00, 10, 69, 0x07});
    a += Bytes({0});
    // B: a unit stroke at the origin, then A 250 times with the pen up, then
    // a unit stroke up from where the pen ended.
    QByteArray b = Bytes({0x10, 2});
    for (int i = 0; i < 250; ++i)
        b += Bytes({7, 'A'});
    b += Bytes({1, 0x14, 0});
    ShapeFont font;
    ASSERT_TRUE(font.Load(ShapesFile({{'A', "A", a}, {'B', "B", b}}), "arcs.shx"));

    const float radius = 69 * 25;
    const QPointF circle = ShapeFont::drawCircle(QPointF(0, 0), 0, radius, 8, true, 0, 0).last();
    const QPointF seven = ShapeFont::drawCircle(QPointF(0, 0), 0, radius, 7, true, 0, 0).last();
    const QPointF expected = 250 * 20 * (circle + seven);
    const qint64 octant = ShapeFont::drawCircle(QPointF(0, 0), 0, radius, 1, true, 0, 0).size();

    const qint64 before = ShapeFont::FlattenedPoints();
    float height = 0;
    float width = 0;
    const Polylines lines = font.GetPolygon(int('B'), height, width);
    EXPECT_LE(ShapeFont::FlattenedPoints() - before, octant)
        << "the pen-up arcs were flattened (" << octant << " points an octant)";
    ASSERT_EQ(lines.size(), 2);
    // The outline starts at x = 0: the stroke at the origin moved right by
    // as much as the pen went left (in single precision).
    EXPECT_NEAR(lines[0][0].x(), -expected.x(), 1.0);
    EXPECT_EQ(lines[0][0].y(), 0);
    EXPECT_NEAR(lines[1][0].x(), 0, 0.5);
    EXPECT_NEAR(lines[1][0].y(), expected.y(), 0.01);
    EXPECT_EQ(lines[1][1].y(), lines[1][0].y() + 1);
}

// The pen after a pen-up arc is the very last point of the same arc drawn,
// for every start, length and direction, offsets and a scale that is not
// whole, so fonts draw as they always did.
TEST_F(HostileShapeFontTest, APenUpArcEndsWhereTheDrawnArcEnds)
{
    struct Arc {
        QByteArray command;
        QByteArray scale;
    };
    QVector<Arc> arcs;
    for (int octantByte = 0; octantByte < 256; ++octantByte) {
        if (octantByte & 0x08)
            continue;
        arcs.append(Arc{Bytes({10, 7, octantByte}), {}});
        arcs.append(Arc{Bytes({10, 20, octantByte}), Bytes({3, 3})});
    }
    const int offsets[][2] = {{30, 0}, {0, 200}, {100, 150}, {255, 255}};
    for (const auto& offset : offsets) {
        for (int octantByte : {0x00, 0x13, 0x42, 0x97, 0xE1}) {
            arcs.append(Arc{Bytes({11, offset[0], offset[1], 0, 9, octantByte}), {}});
            arcs.append(Arc{Bytes({11, offset[0], offset[1], 0, 25, octantByte}), Bytes({3, 7})});
        }
    }
    for (const Arc& arc : arcs) {
        // A stroke to x = -100 fixes where the outline is moved to, then the
        // pen goes to (3, 5) and runs the arc.
        const QByteArray lead = Bytes({8, -100, 0, 2, 8, 103, 5}) + arc.scale;
        const Polylines up = DrawX(lead + arc.command + Bytes({1, 0x14, 0}));
        const Polylines down = DrawX(lead + Bytes({1}) + arc.command + Bytes({0x14, 0}));
        const QString what = QString::fromLatin1(arc.command.toHex(' '));
        ASSERT_EQ(up.size(), 2) << what.toStdString();
        ASSERT_EQ(down.size(), 2) << what.toStdString();
        const QPointF penUp = up[1][0];
        const QPointF drawn = down[1][down[1].size() - 2];
        EXPECT_TRUE(penUp.x() == drawn.x() && penUp.y() == drawn.y())
            << what.toStdString() << ": (" << penUp.x() << ", " << penUp.y() << ") against ("
            << drawn.x() << ", " << drawn.y() << ")";
    }
}

// A polyline handed out holds its own points and no more room: a large arc
// followed by a thousand short strokes gives short strokes that are short
// in memory too, also when a layout fills the buffers of the result before.
TEST_F(HostileShapeFontTest, EachPolylineHoldsOnlyItsOwnPoints)
{
    QByteArray x = Bytes({4, 25, 10, 69, 0x00});
    for (int i = 0; i < 1000; ++i)
        x += Bytes({2, 1, 0x10});
    x += Bytes({0});
    const QByteArray y = Bytes({0x10, 0x14, 2, 1, 0x10, 0});
    InstallShx("strokes.shx", ShapesFile({{'X', "X", x}, {'Y', "Y", y}}));

    struct Room {
        qint64 points = 0;
        qint64 held = 0;
        int polylines = 0;
    };
    auto roomOf = [](const QVector<Polylines>& glyphs) {
        Room room;
        for (const Polylines& polylines : glyphs) {
            for (const QVector<QPointF>& line : polylines) {
                room.points += line.size();
                room.held += line.capacity();
                ++room.polylines;
            }
        }
        return room;
    };
    const ShapeFont& font = ShapeFontManager::Instance()->Fonts()[0];
    float height = 0;
    float width = 0;
    const Room single = roomOf({font.GetPolygon(int('X'), height, width)});
    EXPECT_EQ(single.polylines, 1001);
    EXPECT_EQ(single.held, single.points);

    // One result laid out again and again, each text filling the buffers of
    // the one before.
    QVector<Polylines> result;
    for (const char* text : {"XYX", "YXXY", "X", "YY", "XYX"}) {
        double reference = 0;
        ShapeFontManager::Instance()->GenPolygonFrmString(text, "strokes", 0, result, reference, 0, 0);
        const Room laidOut = roomOf(result);
        EXPECT_EQ(result.size(), int(strlen(text))) << text;
        EXPECT_EQ(laidOut.held, laidOut.points) << text;
    }
}

// A big font whose 65535 index entries all point at one record of 64 KiB
// would hold 4 GiB if each copied it; it is listed, loads and lays text out
// within a few MiB of address space, holding that record once.
TEST_F(HostileShapeFontTest, EntriesThatShareARecordHoldItOnce)
{
    const int entries = 65535;
    const QByteArray record = Bytes({'S', 0}) + QByteArray(65535 - 5, char(15)) + Bytes({0x14, 0x10, 0});
    const QByteArray file =
        OneRecordBigFont(record, entries, record.size(), 0, [](int k) { return k + 1; });
    ASSERT_TRUE(WriteFile("Font/SHX/shared.shx", file));

    // In a process of its own, whose address space may grow by 64 MiB.
    const auto listLoadAndLayOut = [&] {
        LimitAddressSpace(64 << 20);
        ShapeFontManager::Release();
        ShapeFontManager* fonts = ShapeFontManager::Instance();
        if (fonts->InstalledShapeFont() != QStringList{"shared"})
            std::exit(3);
        const ShapeFont& font = fonts->Fonts()[0];
        if (font.m_vShapes.size() != entries)
            std::exit(4);
        if (HeldDefinitionBytes(font) > file.size() + 65536)
            std::exit(5);
        QVector<Polylines> result;
        double height = 0;
        fonts->GenPolygonFrmString(QStringLiteral("A中z"), "shared", 0, result, height, 0, 0);
        const Polylines expected{{QPointF(0, 0), QPointF(0, 1), QPointF(1, 1)}};
        std::exit(result.size() == 3 && result[0] == expected ? 0 : 6);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(listLoadAndLayOut(), ::testing::ExitedWithCode(0), "");
}

// Records that overlap without being the same are copied only up to the
// file's size and 64 KiB; the entries after are refused, with one error-log
// line, and what was read before stays usable.
TEST_F(HostileShapeFontTest, OverlappingRecordsStopAtTheFileSize)
{
    const int entries = 200;
    const int length = 65535;
    const QByteArray record = Bytes({'S', 0, 0x14, 0x10, 0}) + QByteArray(length + entries, char(15));
    // Entry k starts k bytes into the record.
    const QByteArray file = OneRecordBigFont(record, entries, length, 1,
                                             [](int k) { return k == 0 ? int('A') : 1000 + k; });
    InstallShx("overlap.shx", file);

    ASSERT_EQ(ShapeFontManager::Instance()->InstalledShapeFont(), QStringList{"overlap"});
    const ShapeFont& font = ShapeFontManager::Instance()->Fonts()[0];
    EXPECT_LE(HeldDefinitionBytes(font), file.size() + 65536);
    EXPECT_EQ(font.m_vShapes.size(), 2) << "two records fit in the file's size and 64 KiB";
    const QStringList lines = ErrorLogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("overlap.shx"));
    QVector<Polylines> result;
    double height = 0;
    ShapeFontManager::Instance()->GenPolygonFrmString("A", "overlap", 0, result, height, 0, 0);
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0], (Polylines{{QPointF(0, 0), QPointF(0, 1), QPointF(1, 1)}}));
}

// Shapes are looked up by number; of two with one number the first in the
// file is the one drawn.
TEST_F(HostileShapeFontTest, OfTwoShapesOfOneNumberTheFirstIsFound)
{
    for (const QByteArray& file :
         {ShapesFile({{'A', "first", Bytes({0x14, 0})}, {'A', "second", Bytes({0x10, 0})}}),
          BigFontFile({{'A', "first", Bytes({0x14, 0})}, {'A', "second", Bytes({0x10, 0})}})}) {
        ShapeFont font;
        ASSERT_TRUE(font.Load(file, "twice.shx"));
        ShapeChar shape;
        ASSERT_TRUE(font.GetShapeChar(shape, 'A'));
        EXPECT_EQ(shape.m_strName, "first");
        float height = 0;
        float width = 0;
        EXPECT_EQ(font.GetPolygon(int('A'), height, width), (Polylines{{QPointF(0, 0), QPointF(0, 1)}}));
    }
}

} // namespace
