#include "ImportVecotrFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Polylines = QVector<QVector<QPointF>>;

// DXF text from (group code, value) pairs, one per line each.
QByteArray dxf(std::initializer_list<std::pair<int, const char*>> groups)
{
    QByteArray text;
    for (const auto& [code, value] : groups)
        text += QByteArray::number(code) + "\n" + value + "\n";
    return text;
}

QByteArray entities(QByteArray const& body)
{
    return dxf({{0, "SECTION"}, {2, "ENTITIES"}}) + body + dxf({{0, "ENDSEC"}, {0, "EOF"}});
}

class SundrelImport : public testing::Test
{
protected:
    QString write(QString const& name, QByteArray const& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    bool import(QString const& name, QByteArray const& content)
    {
        m_polylines = {{{99, 99}}};
        m_layers = {99};
        return ImportVecotrFiles::ImportVectorFile(write(name, content), m_polylines, m_layers);
    }

    void expectPolyline(int index, QVector<QPointF> const& expected, int layer)
    {
        ASSERT_LT(index, m_polylines.size());
        EXPECT_EQ(m_layers[index], layer);
        ASSERT_EQ(m_polylines[index].size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(m_polylines[index][i].x(), expected[i].x(), 1e-9) << "point " << i;
            EXPECT_NEAR(m_polylines[index][i].y(), expected[i].y(), 1e-9) << "point " << i;
        }
    }

    void expectOnCircle(int index, QPointF const& centre, double radius)
    {
        ASSERT_LT(index, m_polylines.size());
        for (const QPointF& p : m_polylines[index])
            EXPECT_NEAR(std::hypot(p.x() - centre.x(), p.y() - centre.y()), radius, 1e-9);
    }

    QTemporaryDir m_dir;
    Polylines m_polylines;
    QVector<int> m_layers;
};

} // namespace

TEST_F(SundrelImport, PltPenMovesBecomePolylinesInMillimetresWithPenLayers)
{
    ASSERT_TRUE(import("job.PLT", "IN;SP1;PU0,0;PD400,0,400,400;PU;\n"
                                  "SP3;PA800,800;PD800,1200;PR400,0;PU;"
                                  "SP99;PA0 0;PD 40 -40;SP0;PD80,0;"));
    ASSERT_EQ(m_polylines.size(), 4);
    expectPolyline(0, {{0, 0}, {10, 0}, {10, 10}}, 0);
    expectPolyline(1, {{20, 20}, {20, 30}, {30, 30}}, 2);
    expectPolyline(2, {{0, 0}, {1, -1}}, 19);
    expectPolyline(3, {{1, -1}, {2, 0}}, 0);
}

TEST_F(SundrelImport, PltCirclesArcsAndLabels)
{
    ASSERT_TRUE(import("shapes.plt", "IN;PU400,400;CI40;"
                                     "LBPD9999,9999\x03"
                                     "PU440,400;PD;AA400,400,90;PU;"));
    ASSERT_EQ(m_polylines.size(), 2);
    expectOnCircle(0, {10, 10}, 1.0);
    EXPECT_NEAR(m_polylines[0].first().x(), m_polylines[0].last().x(), 1e-9);
    expectOnCircle(1, {10, 10}, 1.0);
    EXPECT_NEAR(m_polylines[1].last().x(), 10.0, 1e-9);
    EXPECT_NEAR(m_polylines[1].last().y(), 11.0, 1e-9);
}

TEST_F(SundrelImport, DxfEntitiesBecomePolylinesWithLayersInOrderOfUse)
{
    ASSERT_TRUE(import("part.dxf", entities(dxf({
        {0, "LINE"}, {8, "Cut"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"},
        {0, "LWPOLYLINE"}, {8, "Mark"}, {90, "4"}, {70, "1"},
        {10, "0"}, {20, "0"}, {10, "10"}, {20, "0"}, {10, "10"}, {20, "10"}, {10, "0"}, {20, "10"},
        {0, "CIRCLE"}, {8, "Cut"}, {10, "5"}, {20, "5"}, {40, "2"},
        {0, "LWPOLYLINE"}, {8, "Arc"}, {90, "2"}, {70, "0"},
        {10, "0"}, {20, "0"}, {42, "1"}, {10, "10"}, {20, "0"},
    }))));
    ASSERT_EQ(m_polylines.size(), 4);
    expectPolyline(0, {{0, 0}, {10, 0}}, 0);
    expectPolyline(1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1);
    EXPECT_EQ(m_layers[2], 0);
    expectOnCircle(2, {5, 5}, 2.0);
    // A bulge of 1 is a half circle, counter-clockwise: below the chord here.
    EXPECT_EQ(m_layers[3], 2);
    expectOnCircle(3, {5, 0}, 5.0);
    EXPECT_EQ(m_polylines[3].last(), QPointF(10, 0));
    double lowest = 0;
    for (const QPointF& p : m_polylines[3])
        lowest = std::min(lowest, p.y());
    EXPECT_NEAR(lowest, -5.0, 1e-3);
}

TEST_F(SundrelImport, DxfUnitsAndBlockInserts)
{
    const QByteArray header = dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$INSUNITS"}, {70, "1"},
                                   {0, "ENDSEC"}});
    const QByteArray blocks = dxf({{0, "SECTION"}, {2, "BLOCKS"},
                                   {0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"},
                                   {10, "1"}, {20, "0"}, {30, "0"},
                                   {0, "LINE"}, {8, "0"}, {10, "1"}, {20, "0"}, {11, "2"}, {21, "0"},
                                   {0, "ENDBLK"}, {0, "ENDSEC"}});
    const QByteArray model = entities(dxf({{0, "INSERT"}, {8, "Ins"}, {2, "B"},
                                           {10, "10"}, {20, "10"}, {41, "2"}, {42, "2"},
                                           {50, "90"}}));
    ASSERT_TRUE(import("inch.dxf", header + blocks + model));
    ASSERT_EQ(m_polylines.size(), 1);
    // Base point (1, 0) lands on (10, 10); scaled 2, turned 90 degrees; inches.
    expectPolyline(0, {{254, 254}, {254, 254 + 2 * 25.4}}, 0);
}

TEST_F(SundrelImport, UnreadableFilesAnswerFalseWithEmptyLists)
{
    QByteArray selfInsert = dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "S"},
                                 {10, "0"}, {20, "0"},
                                 {0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"},
                                 {0, "INSERT"}, {2, "S"}, {10, "1"}, {20, "0"},
                                 {0, "ENDBLK"}, {0, "ENDSEC"}})
                            + entities(dxf({{0, "INSERT"}, {2, "S"}, {10, "0"}, {20, "0"}}));
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 131 + 7) % 256);
    const struct {
        const char* what;
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty PLT", "a.plt", ""},
        {"binary PLT", "b.plt", garbage},
        {"PLT with moves only", "c.plt", "IN;PU0,0;PU100,100;"},
        {"PLT number out of range", "d.plt", "IN;PD1" + QByteArray(400, '0') + ",0;"},
        {"binary DXF", "e.dxf", garbage},
        {"text that is not DXF", "f.dxf", "hello\nworld\n"},
        {"DXF without entities", "g.dxf", entities("")},
        {"DXF announcing two billion vertices", "h.dxf",
         entities(dxf({{0, "LWPOLYLINE"}, {90, "2000000000"}, {10, "0"}, {20, "0"}}))},
        {"DXF infinite coordinate", "i.dxf",
         entities(dxf({{0, "LINE"}, {10, "1e999"}, {20, "0"}, {11, "1"}, {21, "0"}}))},
        {"DXF block inserting itself", "j.dxf", selfInsert},
        {"DXF cut short", "k.dxf", entities(dxf({{0, "LINE"}, {10, "0"}})).left(40)},
        {"DWG", "l.dwg", "AC1032"},
        {"unknown extension", "m.svg", "<svg/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(import(c.name, c.content));
        EXPECT_TRUE(m_polylines.isEmpty());
        EXPECT_TRUE(m_layers.isEmpty());
    }
    EXPECT_FALSE(ImportVecotrFiles::ImportVectorFile(m_dir.filePath("missing.plt"), m_polylines,
                                                     m_layers));
}
