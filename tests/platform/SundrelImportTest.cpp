/*
 * Tests ImportVecotrFiles::ImportVectorFile, which reads PLT and DXF files into polylines in
 * millimetres plus a layer index for each polyline. The SundrelImport fixture writes content to a
 * temporary directory and imports it. Before each import it seeds both lists with junk, so tests
 * can tell that an import replaced or emptied them. DXF text is assembled from (group code, value)
 * pairs. Tests cover units, pens, layers, block inserts, curve flattening tolerance, and refusals
 * that must answer false with empty lists and one warning. Death tests import in a child process
 * whose address space LimitAddressSpace caps, to show that hostile counts are refused before
 * memory is spent.
 */
#include "AddressSpaceLimit.h"
#include "ImportVecotrFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>

namespace {

using Polylines = QVector<QVector<QPointF>>;

// DXF text from (group code, value) pairs, one per line each.
QByteArray dxf(std::initializer_list<std::pair<int, const char*>> groups)
{
    // Each pair becomes two lines, the code then the value, which is the DXF text layout.
    QByteArray text;
    for (const auto& [code, value] : groups)
        text += QByteArray::number(code) + "\n" + value + "\n";
    return text;
}

QByteArray entities(QByteArray const& body)
{
    // Wraps the body in an ENTITIES section and ends the file with EOF.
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
        // Junk seeds: a refused import must leave both lists empty, and a successful one must
        // replace them.
        m_polylines = {{{99, 99}}};
        m_layers = {99};
        return ImportVecotrFiles::ImportVectorFile(write(name, content), m_polylines, m_layers);
    }

    // In a death test's child: imports with the address space held to what
    // the child uses plus extra bytes, prints the last warning and exits 0
    // when the import was refused with both lists empty.
    [[noreturn]] void ImportInLimitedSpace(qint64 extra, QString const& name, QByteArray const& content);

    // Checks the layer first, then each point to 1e-9.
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
    // 400 plotter units are 10 mm, so one unit is 0.025 mm. SP1 maps to layer 0 and SP3 to layer
    // 2. SP99 lands on layer 19, the last. PR400,0 moves relatively from (800,1200) to
    // (1200,1200), which is (30,30) mm. A space also separates numbers, as in "PA0 0".
    ASSERT_TRUE(import("job.PLT", "IN;SP1;PU0,0;PD400,0,400,400;PU;\n"
                                  "SP3;PA800,800;PD800,1200;PR400,0;PU;"
                                  "SP99;PA0 0;PD 40 -40;SP0;PD80,0;"));
    ASSERT_EQ(m_polylines.size(), 4);
    expectPolyline(0, {{0, 0}, {10, 0}, {10, 10}}, 0);
    expectPolyline(1, {{20, 20}, {20, 30}, {30, 30}}, 2);
    // SP0 ends the pen-19 polyline at (1,-1), and the next one starts from that same point on
    // layer 0.
    expectPolyline(2, {{0, 0}, {1, -1}}, 19);
    expectPolyline(3, {{1, -1}, {2, 0}}, 0);
}

TEST_F(SundrelImport, PltCirclesArcsAndLabels)
{
    // CI40 draws a circle of radius 40 units, 1 mm, around (10,10). The label text up to \x03 is
    // not read as commands, so PD9999 draws nothing. AA400,400,90 starts at (11,10) and sweeps 90°
    // counter-clockwise to (10,11).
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
    // Layers are numbered by first use: Cut is 0, Mark is 1 and Arc is 2. Cut keeps 0 when it
    // appears again.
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
    // $INSUNITS 1 means inches, so each drawing unit becomes 25.4 mm.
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
    // Block B's line (1,0)–(2,0) is shifted by the base point (1,0) to (0,0)–(1,0). Scaled by 2
    // and turned 90° it becomes (0,0)–(0,2), and placed at (10,10) it runs to (10,12). In inches
    // that is (254,254)–(254,304.8).
    ASSERT_TRUE(import("inch.dxf", header + blocks + model));
    ASSERT_EQ(m_polylines.size(), 1);
    // Base point (1, 0) lands on (10, 10); scaled 2, turned 90 degrees; inches.
    expectPolyline(0, {{254, 254}, {254, 254 + 2 * 25.4}}, 0);
}

TEST_F(SundrelImport, UnreadableFilesAnswerFalseWithEmptyLists)
{
    // Block S inserts S, so expanding it would never end. The reader must refuse it.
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
    // A file that does not exist also answers false.
    EXPECT_FALSE(ImportVecotrFiles::ImportVectorFile(m_dir.filePath("missing.plt"), m_polylines,
                                                     m_layers));
}

namespace {

using Curve = std::function<QPointF(double)>;

// Projects p onto each segment and clamps the parameter to 0..1. A zero-length segment measures to
// its start point.
double distanceToPolyline(QPointF const& p, QVector<QPointF> const& line)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i + 1 < line.size(); ++i) {
        const QPointF a = line[i], ab = line[i + 1] - a;
        const double l2 = QPointF::dotProduct(ab, ab);
        const double t = l2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / l2, 0.0, 1.0) : 0.0;
        const QPointF d = p - (a + ab * t);
        best = std::min(best, std::hypot(d.x(), d.y()));
    }
    return best;
}

// How far the true curve strays from the polyline, sampled densely.
double deviation(QVector<QPointF> const& line, Curve const& curve, double t0, double t1)
{
    // Samples 4001 points from t0 to t1 and keeps the largest distance to the polyline.
    double worst = 0;
    const int samples = 4000;
    for (int i = 0; i <= samples; ++i)
        worst = std::max(worst, distanceToPolyline(curve(t0 + (t1 - t0) * i / samples), line));
    return worst;
}

// An ellipse with radii rx and ry, turned by turn radians about centre and parameterised by angle.
// A negative ry, the default, makes it a circle.
Curve circle(QPointF centre, double rx, double ry = -1, double turn = 0)
{
    if (ry < 0)
        ry = rx;
    return [=](double a) {
        const QPointF p(rx * std::cos(a), ry * std::sin(a));
        return centre + QPointF(p.x() * std::cos(turn) - p.y() * std::sin(turn),
                                p.x() * std::sin(turn) + p.y() * std::cos(turn));
    };
}

QByteArray blocks(QByteArray const& body)
{
    return dxf({{0, "SECTION"}, {2, "BLOCKS"}}) + body + dxf({{0, "ENDSEC"}});
}

QByteArray block(const char* name, double bx, double by, QByteArray const& body)
{
    // The base point goes in as groups 10, 20 and 30, and QByteArray::number's default format
    // writes it to six significant digits.
    return dxf({{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}}) + "10\n" + QByteArray::number(bx)
           + "\n20\n" + QByteArray::number(by) + "\n30\n0\n" + body + dxf({{0, "ENDBLK"}});
}

QByteArray line(double x1, double y1, double x2, double y2, const char* layer = "0")
{
    return "0\nLINE\n8\n" + QByteArray(layer) + "\n10\n" + QByteArray::number(x1) + "\n20\n"
           + QByteArray::number(y1) + "\n11\n" + QByteArray::number(x2) + "\n21\n"
           + QByteArray::number(y2) + "\n";
}

QByteArray insert(const char* name, QByteArray const& groups, const char* layer = "0")
{
    // The groups text is appended raw, so callers pass whole lines such as "10\n0\n".
    return "0\nINSERT\n8\n" + QByteArray(layer) + "\n2\n" + QByteArray(name) + "\n" + groups;
}

// Counts the warnings the reader gives while it lives, and keeps the last.
struct WarningCount {
    // Static so that the captureless lambda, passed as a plain handler, can reach it. It is never
    // reset, so tests compare counts before and after.
    static inline int count = 0;
    static inline QString last;
    QtMessageHandler previous;
    WarningCount()
        : previous(qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
              if (type == QtWarningMsg) {
                  ++count;
                  last = text;
              }
          }))
    {
    }
    ~WarningCount() { qInstallMessageHandler(previous); }
};

void SundrelImport::ImportInLimitedSpace(qint64 extra, QString const& name, QByteArray const& content)
{
    // Exits 1 if the import succeeded, 0 if it was refused with both lists empty, and 2 if it was
    // refused but left data. The last warning goes to stderr, where EXPECT_EXIT matches it against
    // the expected refusal text.
    LimitAddressSpace(extra);
    const WarningCount warnings;
    const bool imported = import(name, content);
    std::fprintf(stderr, "%s\n", qPrintable(WarningCount::last));
    std::exit(imported ? 1 : m_polylines.isEmpty() && m_layers.isEmpty() ? 0 : 2);
}

QByteArray header(int insunits)
{
    // A HEADER section that sets only $INSUNITS.
    return dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$INSUNITS"}})
           + "70\n" + QByteArray::number(insunits) + "\n" + dxf({{0, "ENDSEC"}});
}

} // namespace

TEST_F(SundrelImport, CurvesAreFlattenedWithinTwoMicrometresInTheResult)
{
    const double pi = M_PI;
    // √0.5 is cos 45°, the middle weight that makes a rational quadratic through (50,0), (50,50),
    // (0,50) an exact quarter circle.
    const double w = std::sqrt(0.5);
    const auto bezier = [](double t) {
        const QPointF p[4] = {{0, 0}, {10, 20}, {30, -10}, {40, 10}};
        const double s = 1 - t;
        return p[0] * s * s * s + p[1] * 3 * s * s * t + p[2] * 3 * s * t * t + p[3] * t * t * t;
    };
    struct Case {
        const char* label;
        QByteArray file;
        Curve curve;
        double t0, t1;
    };
    // Each case pairs a file with the true curve it should flatten to. An arc from 350° to 10°
    // crosses 0, hence −10° to 10°. The ellipse has a major axis (0,40) and ratio 0.5, so radii 40
    // and 20, turned π/2. Bulge 0.5 spans 4·atan 0.5, so half-angle θ = 2·atan 0.5, radius 20 /
    // sin θ and centre 20·cot θ above the chord. Bulge −1 is a clockwise half circle from angle π
    // to 0. The clamped cubic spline is the Bézier. The block's 0.5 circle scaled by 100 must
    // still be within tolerance at radius 50.
    const Case cases[] = {
        {"counter-clockwise arc through 0", entities(dxf({{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "30"},
                                                          {50, "350"}, {51, "10"}})),
         circle({0, 0}, 30), -10 * pi / 180, 10 * pi / 180},
        {"circle", entities(dxf({{0, "CIRCLE"}, {10, "5"}, {20, "-5"}, {40, "100"}})),
         circle({5, -5}, 100), 0, 2 * pi},
        {"full ellipse", entities(dxf({{0, "ELLIPSE"}, {10, "5"}, {20, "5"}, {11, "0"}, {21, "40"},
                                       {40, "0.5"}, {41, "0"}, {42, "6.283185307179586"}})),
         circle({5, 5}, 40, 20, pi / 2), 0, 2 * pi},
        {"partial ellipse", entities(dxf({{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "30"}, {21, "0"},
                                          {40, "0.25"}, {41, "0.5"}, {42, "2"}})),
         circle({0, 0}, 30, 7.5), 0.5, 2},
        {"bulge of 0.5", entities(dxf({{0, "LWPOLYLINE"}, {90, "2"}, {70, "0"}, {10, "0"}, {20, "0"},
                                       {42, "0.5"}, {10, "40"}, {20, "0"}})),
         // Counter-clockwise over 4 atan(0.5): below the chord, the centre above it.
         circle({20, 20 * std::cos(2 * std::atan(0.5)) / std::sin(2 * std::atan(0.5))},
                20 / std::sin(2 * std::atan(0.5))),
         3 * pi / 2 - 2 * std::atan(0.5), 3 * pi / 2 + 2 * std::atan(0.5)},
        {"bulge of -1", entities(dxf({{0, "LWPOLYLINE"}, {90, "2"}, {70, "0"}, {10, "0"}, {20, "0"},
                                      {42, "-1"}, {10, "40"}, {20, "0"}})),
         circle({20, 0}, 20), pi, 0},
        {"cubic spline", entities(dxf({{0, "SPLINE"}, {70, "8"}, {71, "3"}, {72, "8"}, {73, "4"},
                                       {40, "0"}, {40, "0"}, {40, "0"}, {40, "0"},
                                       {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"},
                                       {10, "0"}, {20, "0"}, {10, "10"}, {20, "20"},
                                       {10, "30"}, {20, "-10"}, {10, "40"}, {20, "10"}})),
         bezier, 0, 1},
        {"rational quarter circle",
         entities(dxf({{0, "SPLINE"}, {70, "12"}, {71, "2"}, {72, "6"}, {73, "3"},
                       {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"},
                       {10, "50"}, {20, "0"}, {41, "1"}, {10, "50"}, {20, "50"},
                       {41, QByteArray::number(w, 'g', 17).constData()}, {10, "0"}, {20, "50"}, {41, "1"}})),
         circle({0, 0}, 50), 0, pi / 2},
        {"small circle in a block inserted at scale 100",
         blocks(block("C", 0, 0, dxf({{0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "0.5"}})))
             + entities(insert("C", "10\n0\n20\n0\n41\n100\n42\n100\n")),
         circle({0, 0}, 50), 0, 2 * pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(import("curve.dxf", c.file));
        ASSERT_EQ(m_polylines.size(), 1);
        const QVector<QPointF>& points = m_polylines.first();
        // 0.002 mm is two micrometres, measured on the result after scaling.
        EXPECT_LE(deviation(points, c.curve, c.t0, c.t1), 0.002 + 1e-9);
        for (double t : {c.t0, c.t1}) {
            const QPointF end = c.curve(t);
            // The flattened curve's ends must match the curve's true ends.
            const QPointF nearest = t == c.t0 ? points.first() : points.last();
            EXPECT_NEAR(nearest.x(), end.x(), 1e-9);
            EXPECT_NEAR(nearest.y(), end.y(), 1e-9);
        }
    }
}

TEST_F(SundrelImport, LineEndsAndFileNamesDoNotMatter)
{
    // CRLF line ends and a file name with non-ASCII letters and a space must give the same
    // polylines and layers.
    const QByteArray file = entities(line(0, 0, 10, 5, "A") + line(1, 1, 2, 2, "B"));
    ASSERT_TRUE(import("lf.dxf", file));
    const auto lf = m_polylines;
    QByteArray crlf = file;
    crlf.replace("\n", "\r\n");
    ASSERT_TRUE(import(QString::fromUtf8("图纸 副本.dxf"), crlf));
    EXPECT_EQ(m_polylines, lf);
    EXPECT_EQ(m_layers, QVector<int>({0, 1}));
}

TEST_F(SundrelImport, InsertsPlaceTheirBlocksInFileOrder)
{
    // B's base point (1,0) turns its two lines into (0,0)–(1,0) and (0,0)–(0,1) about the
    // insertion point. N inserts B at its own origin.
    const QByteArray defs = blocks(block("B", 1, 0, line(1, 0, 2, 0) + line(1, 0, 1, 1, "KEEP"))
                                   + block("N", 0, 0, insert("B", "10\n0\n20\n0\n")));
    struct Case {
        const char* label;
        QByteArray insertGroups;
        const char* name;
        QVector<QVector<QPointF>> expected;
    };
    // A negative x scale flips the line to −2, and scale 3 stretches y. Turning 90° takes (1,0) to
    // (0,1) and (0,1) to (−1,0). An extrusion of z −1 mirrors x, so the insert placed at 3 lands
    // at −3.
    const Case cases[] = {
        {"base point and place", "10\n5\n20\n5\n", "B", {{{5, 5}, {6, 5}}, {{5, 5}, {5, 6}}}},
        {"scales, one negative", "10\n0\n20\n0\n41\n-2\n42\n3\n", "B",
         {{{0, 0}, {-2, 0}}, {{0, 0}, {0, 3}}}},
        {"rotation", "10\n0\n20\n0\n50\n90\n", "B", {{{0, 0}, {0, 1}}, {{0, 0}, {-1, 0}}}},
        {"two levels", "10\n10\n20\n0\n", "N", {{{10, 0}, {11, 0}}, {{10, 0}, {10, 1}}}},
        {"mirrored by its extrusion", "10\n3\n20\n0\n230\n-1\n", "B", {{{-3, 0}, {-4, 0}}, {{-3, 0}, {-3, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(import("b.dxf", defs + entities(insert(c.name, c.insertGroups, "INS"))));
        ASSERT_EQ(m_polylines.size(), c.expected.size());
        for (int i = 0; i < c.expected.size(); ++i)
            expectPolyline(i, c.expected[i], i == 0 ? 0 : 1);
    }

    // 3 columns × 2 rows spaced 10 and 20 give six instances of two lines each, 12 in all. Index
    // 10 is the sixth instance's first line, at column 2 and row 1, which is (20,20).
    ASSERT_TRUE(import("grid.dxf", defs + entities(insert("B", "10\n0\n20\n0\n70\n3\n71\n2\n44\n10\n45\n20\n", "INS"))));
    ASSERT_EQ(m_polylines.size(), 12);
    expectPolyline(10, {{20, 20}, {21, 20}}, 0);

    // LINE, INSERT, LINE come out in that order; layer "0" in the block takes "INS".
    ASSERT_TRUE(import("order.dxf", defs + entities(line(0, 9, 1, 9, "FIRST")
                                                    + insert("B", "10\n1\n20\n0\n", "INS")
                                                    + line(0, 8, 1, 8, "LAST"))));
    // Numbered by first use: FIRST 0, INS 1 (the block's layer-0 line), KEEP 2, LAST 3.
    ASSERT_EQ(m_polylines.size(), 4);
    expectPolyline(0, {{0, 9}, {1, 9}}, 0);
    expectPolyline(1, {{1, 0}, {2, 0}}, 1);
    expectPolyline(2, {{1, 0}, {1, 1}}, 2);
    expectPolyline(3, {{0, 8}, {1, 8}}, 3);
}

TEST_F(SundrelImport, LayersAreNumberedByFirstUseUpToTheLastOfTheTable)
{
    // Names in order of use are 0, CUT, MARK, then L0 … L17. L16 is the twentieth name and gets
    // 19, and L17 gets 19 as well because there is no index past it.
    QByteArray body = line(0, 0, 1, 0, "0") + line(0, 0, 1, 0, "CUT") + line(0, 0, 1, 0, "MARK")
                      + line(0, 0, 1, 0, "CUT");
    for (int i = 0; i < 18; ++i)
        body += line(0, 0, 1, 0, QByteArray("L" + QByteArray::number(i)).constData());
    ASSERT_TRUE(import("layers.dxf", entities(body)));
    EXPECT_EQ(m_layers.mid(0, 4), QVector<int>({0, 1, 2, 1}));
    EXPECT_EQ(m_layers[20], 19); // the 20th name
    EXPECT_EQ(m_layers[21], 19); // and the 21st
}

TEST_F(SundrelImport, DrawingUnitsBecomeMillimetres)
{
    // $INSUNITS 1 is inches, 2 feet, 5 centimetres and 6 metres, with their millimetre factors.
    for (const auto& [units, mm] : {std::pair<int, double>{1, 25.4}, {2, 304.8}, {5, 10}, {6, 1000}}) {
        ASSERT_TRUE(import("u.dxf", header(units) + entities(line(0, 0, 2, 0))));
        expectPolyline(0, {{0, 0}, {2 * mm, 0}}, 0);
    }
}

TEST_F(SundrelImport, PlotFilesInMillimetresWithPenLayersAndLabels)
{
    ASSERT_TRUE(import("a.plt", "IN;SP2;PU0,0;PD400,0,400,400;"));
    ASSERT_EQ(m_polylines.size(), 1);
    expectPolyline(0, {{0, 0}, {10, 0}, {10, 10}}, 1);
    // PR with no arguments switches to relative moves, so 400,0 then 0,400 reach (10,0) and
    // (10,10).
    ASSERT_TRUE(import("b.plt", "IN;SP2;PU0,0;PR;PD400,0,0,400;"));
    expectPolyline(0, {{0, 0}, {10, 0}, {10, 10}}, 1);
    // A pen number past the table lands on layer 19.
    ASSERT_TRUE(import("c.plt", "IN;SP25;PU0,0;PD40,0;"));
    EXPECT_EQ(m_layers, QVector<int>({19}));
    // DT sets the label's end; what follows it is drawn.
    ASSERT_TRUE(import("d.plt", "IN;DT@;PU0,0;LBtext;PD4000,0\x03@PD0,40;PU;"));
    ASSERT_EQ(m_polylines.size(), 1);
    expectPolyline(0, {{0, 0}, {0, 1}}, 0);
}

TEST_F(SundrelImport, BrokenOrUnsupportedFilesAnswerFalseWithOneWarning)
{
    const QByteArray valid = entities(line(0, 0, 1, 1));
    const auto lineWith = [](const char* code, const char* value) {
        // Builds a valid LINE and then appends one more group, so a single bad value can be tested
        // alone.
        return entities(dxf({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}, {std::atoi(code), value}}));
    };
    QVector<std::pair<QString, QByteArray>> cases;
    // Each bad text — NaN, infinity, empty and non-numeric — goes into every kind of numeric field
    // the reader uses.
    for (const char* bad : {"nan", "inf", "", "abc"}) {
        const QString b = QString::fromLatin1(bad);
        cases << std::pair{"coordinate " + b, entities(dxf({{0, "LINE"}, {10, bad}, {20, "0"}, {11, "1"}, {21, "1"}}))}
              << std::pair{"radius " + b, entities(dxf({{0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, bad}}))}
              << std::pair{"bulge " + b, entities(dxf({{0, "LWPOLYLINE"}, {90, "2"}, {10, "0"}, {20, "0"},
                                                        {42, bad}, {10, "1"}, {20, "0"}}))}
              << std::pair{"angle " + b, entities(dxf({{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "1"},
                                                       {50, bad}, {51, "90"}}))}
              << std::pair{"ratio " + b, entities(dxf({{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "1"},
                                                       {21, "0"}, {40, bad}, {41, "0"}, {42, "1"}}))}
              << std::pair{"knot " + b, entities(dxf({{0, "SPLINE"}, {71, "1"}, {40, "0"}, {40, bad},
                                                      {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"}}))}
              << std::pair{"weight " + b, entities(dxf({{0, "SPLINE"}, {71, "1"}, {40, "0"}, {40, "0"},
                                                        {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {41, bad},
                                                        {10, "1"}, {20, "0"}}))}
              << std::pair{"insert scale " + b,
                           blocks(block("B", 0, 0, line(0, 0, 1, 0))) + entities(insert("B", "10\n0\n20\n0\n41\n" + QByteArray(bad) + "\n"))};
    }
    QByteArray selfInsert = blocks(block("S", 0, 0, line(0, 0, 1, 0) + insert("S", "10\n1\n20\n0\n")))
                            + entities(insert("S", "10\n0\n20\n0\n"));
    QByteArray deep;
    // Seventeen blocks D0 … D16 each insert the next, and only D16 draws. The chain is too deep
    // and must be refused.
    for (int i = 0; i < 17; ++i)
        deep += block(QByteArray("D" + QByteArray::number(i)).constData(), 0, 0,
                      i == 16 ? line(0, 0, 1, 0) : insert(QByteArray("D" + QByteArray::number(i + 1)).constData(), "10\n0\n20\n0\n"));
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 131 + 7) % 256);
    QByteArray utf16;
    // Interleaving zero bytes turns the ASCII file into UTF-16 text in little-endian order.
    for (char c : valid)
        utf16 += QByteArray(1, c) + '\0';
    // 50,000 inches is 1,270,000 mm, past the 1e6 bound the mutation test checks. 2000 × 1000 asks
    // for two million instances.
    cases << std::pair{"50,000 inches", header(1) + entities(line(0, 0, 50000, 0))}
          << std::pair{"undefined block", entities(insert("NOPE", "10\n0\n20\n0\n"))}
          << std::pair{"17 levels", blocks(deep) + entities(insert("D0", "10\n0\n20\n0\n"))}
          << std::pair{"self-insert", selfInsert}
          << std::pair{"2,000 x 1,000 instances",
                       blocks(block("B", 0, 0, line(0, 0, 1, 0))) + entities(insert("B", "10\n0\n20\n0\n70\n2000\n71\n1000\n"))}
          << std::pair{"mismatched spline", entities(dxf({{0, "SPLINE"}, {71, "3"}, {40, "0"}, {40, "1"},
                                                          {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"}}))}
          << std::pair{"binary junk", garbage}
          << std::pair{"binary DXF sentinel", QByteArray(8, '#') + QByteArray("Binary DXF\r\n\x1a\0", 14) + garbage}
          << std::pair{"UTF-16", utf16}
          << std::pair{"TEXT only", entities(dxf({{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, "hi"}}))}
          << std::pair{"coordinate of 1,024 characters", lineWith("10", QByteArray(1024, '1').constData())}
          << std::pair{"empty", QByteArray()};
    const QByteArray fixture = entities(line(0, 0, 1, 1) + line(2, 2, 3, 3));
    // Cuts the two-line file every 97 bytes short of its EOF marker, so every truncation must be
    // refused.
    for (int cut = 97; cut < fixture.indexOf("EOF") - 2; cut += 97)
        cases << std::pair{QString("cut at %1").arg(cut), fixture.left(cut)};

    const WarningCount warnings;
    for (const auto& [label, content] : cases) {
        SCOPED_TRACE(label.toStdString());
        const int before = WarningCount::count;
        EXPECT_FALSE(import("bad.dxf", content));
        EXPECT_TRUE(m_polylines.isEmpty());
        EXPECT_TRUE(m_layers.isEmpty());
        // Each refusal must give exactly one warning, not zero and not several.
        EXPECT_EQ(WarningCount::count - before, 1);
    }
    // Plot files are checked only for answering false and leaving no polylines.
    const QVector<std::pair<const char*, QByteArray>> plots = {
        {"cut after PD400,4", "IN;PU0,0;PD400,4"},
        {"odd count", "IN;PU0,0;PD400,0,400;"},
        {"NUL byte", QByteArray("IN;PU0,0;\0PD400,0;", 18)},
        {"user scaling", "IN;SC0,100,0,100;PU0,0;PD400,0;"},
        {"400-digit number", "IN;PD1" + QByteArray(400, '0') + ",0;"},
        {"encoded polyline", "IN;PU0,0;PD400,0;PE<=abc;"},
        {"empty", ""},
    };
    for (const auto& [label, content] : plots) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(import("bad.plt", content));
        EXPECT_TRUE(m_polylines.isEmpty());
    }
    EXPECT_FALSE(import("x.dwg", "AC1032"));
    EXPECT_FALSE(ImportVecotrFiles::ImportVectorFile(m_dir.filePath("missing.dxf"), m_polylines, m_layers));
}

// dxflib reads entities wherever they stand and sizes a polyline's vertex
// array from the count it announces, so the count is checked in every
// section, not only where the drawing is.
TEST_F(SundrelImport, AnnouncedPointCountsAreCheckedInEverySection)
{
    const auto otherSection = [](const char* count) {
        return dxf({{0, "SECTION"}, {2, "OTHER"}, {0, "LWPOLYLINE"}, {90, count}, {10, "0"}, {20, "0"},
                    {0, "ENDSEC"}, {0, "EOF"}});
    };
    // Pins the file to 68 bytes, so the count field is what gets tested.
    ASSERT_EQ(otherSection("99999999").size(), 68);
    const WarningCount warnings;
    for (const char* count : {"99999999", "600000000"}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(import("other.dxf", otherSection(count)));
        EXPECT_TRUE(m_polylines.isEmpty());
        EXPECT_TRUE(WarningCount::last.endsWith("an entity announces an impossible number of points"))
            << WarningCount::last.toStdString();
    }

    const QByteArray other = dxf({{0, "SECTION"}, {2, "OTHER"}, {0, "LWPOLYLINE"}, {90, "2"}, {10, "0"},
                                  {20, "0"}, {10, "1"}, {20, "0"}, {0, "ENDSEC"}});
    // A sane polyline in another section does not stop the import. Whether it is kept or not, the
    // drawing's line must come last.
    ASSERT_TRUE(import("drawing.dxf", other + entities(line(0, 0, 5, 0))));
    ASSERT_FALSE(m_polylines.isEmpty());
    expectPolyline(m_polylines.size() - 1, {{0, 0}, {5, 0}}, 0);
}

// dxflib reads a count with strtol, so "99999999x" is 99,999,999 to it and
// a negative count sends it writing through a null array; a spline with a
// number far out never flattens to within the tolerance. Each file is read
// in a child process held to 128 MiB more than it uses: a count read
// otherwise than dxflib reads it shows as a crash or a failed allocation,
// and the refusal has to come before the memory is spent.
TEST_F(SundrelImport, HostileNumbersAreRefusedBeforeTheyCostMemory)
{
    const char* const count = "an entity announces an impossible number of points";
    const char* const outOfRange = "a spline's control points, weights or knots are not finite or beyond 1,000,000";
    // A clamped quadratic spline with six knots and three control points. The middle point, last
    // knot and optional middle weight are the values under test.
    const auto quadratic = [](const char* middle, const char* lastKnot, const char* middleWeight) {
        const QByteArray weights = middleWeight ? dxf({{41, "1"}, {41, middleWeight}, {41, "1"}}) : "";
        return dxf({{0, "SPLINE"}, {70, "8"}, {71, "2"}, {72, "6"}, {73, "3"}, {40, "0"}, {40, "0"},
                    {40, "0"}, {40, lastKnot}, {40, lastKnot}, {40, lastKnot}, {10, "0"}, {20, "0"},
                    {10, middle}, {20, middle}, {10, "1"}, {20, "0"}})
               + weights;
    };
    const struct {
        const char* label;
        QByteArray file;
        int size; // where the file is one of those found by fuzzing
        const char* refusal;
    } cases[] = {
        {"knot count -2147483648", entities(dxf({{0, "SPLINE"}, {72, "-2147483648"}, {40, "0"}})), 65, count},
        {"vertex count 99999999x", entities(dxf({{0, "LWPOLYLINE"}, {90, "99999999x"}, {10, "0"}, {20, "0"}})),
         72, count},
        {"control point count 99999999x", entities(dxf({{0, "SPLINE"}, {73, "99999999x"}})), 58, count},
        {"fit point count 99999999.0", entities(dxf({{0, "SPLINE"}, {74, "99999999.0"}})), 0, count},
        {"knot count after a form feed", entities(dxf({{0, "SPLINE"}, {72, "\f-2147483648"}, {40, "0"}})), 0,
         count},
        {"leader vertex count -2147483648",
         entities(dxf({{0, "LEADER"}, {76, "-2147483648"}, {10, "0"}, {20, "0"}})), 0, count},
        {"leader vertex count 99999999x", entities(dxf({{0, "LEADER"}, {76, "99999999x"}})), 0, count},
        {"hatch loop count -1", entities(dxf({{0, "HATCH"}, {91, "-1"}})), 0, count},
        {"middle control point at 1e300", entities(quadratic("1e300", "1", nullptr)), 133, outOfRange},
        {"middle weight 1e300", entities(quadratic("1", "1", "1e300")), 0, outOfRange},
        {"knots up to 1e300", entities(quadratic("1", "1e300", nullptr)), 0, outOfRange},
        // Placed in range, but the weighted point overflows.
        {"control point 1e303 weighted 1e6 in a block scaled by 1e-303",
         blocks(block("S", 0, 0, quadratic("1e303", "1", "1000000")))
             + entities(insert("S", "10\n0\n20\n0\n41\n1e-303\n42\n1e-303\n")),
         0, "a spline's points are not finite"},
    };
    // The threadsafe style starts the child by re-running the test binary, so the limit applies in
    // a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.size > 0) {
            ASSERT_EQ(c.file.size(), c.size);
        }
        // 128 << 20 is 128 MiB above what the child already uses.
        EXPECT_EXIT(ImportInLimitedSpace(128 << 20, "hostile.dxf", c.file), testing::ExitedWithCode(0), c.refusal);
    }
}

// A drawing of many ellipses, each within every bound the reader sets, read
// by a child process whose address space runs out while the curves are
// flattened: the import is refused for the memory, and the lists come back
// empty, not holding what was read before the memory ran out.
TEST_F(SundrelImport, ADrawingTheMemoryCannotHoldIsRefusedAndGivesBackNoHalfList)
{
    if (!kAddressSpaceCanBeLimited)
        GTEST_SKIP() << "the sanitizers' shadow memory leaves the address space unlimited";
    // Radius 100 m: every full turn is flattened to the most chords an arc may have.
    const int ellipses = 1000;
    // Each full ellipse flattens to 4097 points. The limit grants half the memory those points
    // need, so the reader runs out midway.
    const qint64 points = qint64(ellipses) * 4097;
    QByteArray body;
    for (int i = 0; i < ellipses; ++i)
        body += dxf({{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "100000"}, {21, "0"}, {40, "1"},
                     {41, "0"}, {42, "6.2831853071795862"}});
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ImportInLimitedSpace(points * qint64(sizeof(QPointF)) / 2, "ellipses.dxf", entities(body)),
                testing::ExitedWithCode(0), "ellipses.dxf failed: not enough memory for the drawing");
}

// The counts as drawing programs write them, some right-aligned, pass; the
// hatch and the leader are left out as before.
TEST_F(SundrelImport, DrawingsWithSplinesPolylinesAndHatchesStillImport)
{
    // Counts with leading spaces and a plus sign must still read. The HATCH and LEADER are left
    // out and reported.
    const QByteArray drawing = entities(dxf({
        {0, "LWPOLYLINE"}, {90, "     3"}, {70, "0"}, {10, "0"}, {20, "0"}, {10, "5"}, {20, "0"},
        {10, "5"}, {20, "5"},
        {0, "SPLINE"}, {70, "8"}, {71, "3"}, {72, "     8"}, {73, "4"}, {74, "0"},
        {40, "0"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"},
        {10, "0"}, {20, "0"}, {10, "10"}, {20, "20"}, {10, "30"}, {20, "-10"}, {10, "40"}, {20, "10"},
        {0, "HATCH"}, {2, "SOLID"}, {70, "1"}, {71, "0"}, {91, "1"}, {92, "2"}, {72, "0"}, {73, "1"},
        {93, "3"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"}, {10, "1"}, {20, "1"}, {97, "0"},
        {75, "0"}, {76, "1"}, {98, "0"},
        {0, "LEADER"}, {71, "1"}, {76, "2"}, {10, "0"}, {20, "0"}, {10, "3"}, {20, "3"},
        {0, "SPLINE"}, {70, "8"}, {71, "2"}, {72, "+6"}, {73, "3"}, {40, "0"}, {40, "0"}, {40, "0"},
        {40, "1"}, {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {41, "1"}, {10, "1000"}, {20, "1000"},
        {41, "1000000"}, {10, "1"}, {20, "0"}, {41, "1"}}));
    const WarningCount warnings;
    ASSERT_TRUE(import("drawing.dxf", drawing));
    ASSERT_EQ(m_polylines.size(), 3);
    expectPolyline(0, {{0, 0}, {5, 0}, {5, 5}}, 0);
    for (int spline : {1, 2}) {
        SCOPED_TRACE(spline);
        EXPECT_EQ(m_polylines[spline].first(), QPointF(0, 0));
        EXPECT_NEAR(m_polylines[spline].last().x(), spline == 1 ? 40 : 1, 1e-9);
    }
    // The cubic spline is flattened to more than ten points.
    EXPECT_GT(m_polylines[1].size(), 10);
    // The heavy middle point pulls the curve all the way to it.
    const auto top = std::max_element(m_polylines[2].begin(), m_polylines[2].end(),
                                      [](QPointF const& a, QPointF const& b) { return a.y() < b.y(); });
    EXPECT_NEAR(top->x(), 1000, 0.01);
    EXPECT_NEAR(top->y(), 1000, 0.01);
    // The warning ends by naming what was skipped and how many of each.
    EXPECT_TRUE(WarningCount::last.endsWith("skipped 1 HATCH, 1 LEADER")) << WarningCount::last.toStdString();
}

TEST_F(SundrelImport, DrawingsAsCadProgramsWriteThem)
{
    const QByteArray geometry = line(0, 0, 5, 0, "CUT");
    // Long text values are cut before dxflib sees them, so the import returns.
    const QByteArray mtext = dxf({{0, "MTEXT"}, {10, "0"}, {20, "0"}, {40, "2"}})
                             + "1\n" + QByteArray(5000, 'x') + "\n";
    ASSERT_TRUE(import("mtext.dxf", entities(mtext + geometry)));
    EXPECT_EQ(m_polylines.size(), 1);
    ASSERT_TRUE(import("text.dxf", entities(dxf({{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "2"}})
                                            + "1\n" + QByteArray(1024, 'y') + "\n" + geometry)));
    // A 1023-character text value with CRLF line ends must still let the line through.
    QByteArray crlf = entities(dxf({{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "2"}}) + "1\n"
                               + QByteArray(1023, 'z') + "\n" + geometry);
    crlf.replace("\n", "\r\n");
    ASSERT_TRUE(import("crlf.dxf", crlf));
    EXPECT_EQ(m_polylines.size(), 1);

    // Junk after the EOF marker is not read.
    ASSERT_TRUE(import("junk.dxf", entities(geometry) + "garbage\n\x01\x02 not a group\n"));

    // A polyline in a tilted plane lands where the arbitrary-axis rule puts it.
    const double n[3] = {0.0207, 0.324, 0.946};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The normal is normalised before building the axes.
    const double nx = n[0] / length, ny = n[1] / length, nz = n[2] / length;
    // |nx| < 1/64 but |ny| is not: Ax = Z x N.
    double ax[3] = {-ny, nx, 0};
    const double al = std::hypot(ax[0], ax[1]);
    ax[0] /= al, ax[1] /= al;
    const double ay[3] = {ny * ax[2] - nz * ax[1], nz * ax[0] - nx * ax[2], nx * ax[1] - ny * ax[0]};
    ASSERT_TRUE(import("tilted.dxf", entities(dxf({{0, "POLYLINE"}, {66, "1"}, {10, "0"}, {20, "0"},
                                                   {30, "2"}, {70, "0"}, {210, "0.0207"},
                                                   {220, "0.324"}, {230, "0.946"},
                                                   {0, "VERTEX"}, {10, "3"}, {20, "4"}, {30, "2"},
                                                   {0, "VERTEX"}, {10, "-1"}, {20, "7"}, {30, "2"},
                                                   {0, "SEQEND"}}))));
    ASSERT_EQ(m_polylines.size(), 1);
    for (int i = 0; i < 2; ++i) {
        const double x = i == 0 ? 3 : -1, y = i == 0 ? 4 : 7, z = 2;
        // An OCS point (x, y, z) lands at x·Ax + y·Ay + z·N in world coordinates, and only x and y
        // are compared.
        EXPECT_NEAR(m_polylines[0][i].x(), x * ax[0] + y * ay[0] + z * nx, 1e-9);
        EXPECT_NEAR(m_polylines[0][i].y(), x * ax[1] + y * ay[1] + z * ny, 1e-9);
    }

    // A line owned by the paper-space block record is left out.
    const QByteArray tables = dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "BLOCK_RECORD"},
                                   {0, "BLOCK_RECORD"}, {5, "1F"}, {2, "*Paper_Space"},
                                   {0, "ENDTAB"}, {0, "ENDSEC"}});
    // The line's owner 330 is handle 1F, the paper-space record, so only the CUT line remains.
    ASSERT_TRUE(import("paper.dxf", tables + entities(dxf({{0, "LINE"}, {5, "A0"}, {330, "1F"},
                                                           {8, "0"}, {10, "9"}, {20, "9"},
                                                           {11, "8"}, {21, "8"}})
                                                      + geometry)));
    ASSERT_EQ(m_polylines.size(), 1);
    expectPolyline(0, {{0, 0}, {5, 0}}, 0);
}

TEST_F(SundrelImport, NoMutationOfADrawingBreaksTheReader)
{
    const QByteArray fixture =
        header(4)
        + blocks(block("B", 1, 1, line(1, 1, 2, 1) + dxf({{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "0.5"}})))
        + entities(line(0, 0, 10, 0, "A")
                   + dxf({{0, "ARC"}, {8, "B"}, {10, "0"}, {20, "0"}, {40, "3"}, {50, "10"}, {51, "80"},
                          {0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "4"}, {21, "0"}, {40, "0.5"},
                          {41, "0"}, {42, "3"},
                          {0, "LWPOLYLINE"}, {90, "3"}, {70, "1"}, {10, "0"}, {20, "0"}, {42, "0.3"},
                          {10, "5"}, {20, "0"}, {10, "5"}, {20, "5"},
                          {0, "POLYLINE"}, {66, "1"}, {70, "0"}, {0, "VERTEX"}, {10, "1"}, {20, "1"},
                          {0, "VERTEX"}, {10, "2"}, {20, "3"}, {0, "SEQEND"},
                          {0, "SPLINE"}, {71, "2"}, {72, "6"}, {73, "3"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"},
                          {40, "1"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "2"}, {10, "3"}, {20, "0"},
                          {0, "POINT"}, {10, "7"}, {20, "7"},
                          {0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "t"}})
                   + insert("B", "10\n4\n20\n4\n41\n2\n42\n2\n50\n30\n70\n2\n44\n3\n"));
    ASSERT_TRUE(import("fixture.dxf", fixture));
    // Tokens inserted by mutation, chosen to disturb numbers, section structure and the end of
    // file.
    const QByteArray tokens[] = {"nan", "EOF", "INSERT", "0\n", "\n", "-", "1e308", "999999999", "SECTION"};
    // A fixed seed keeps the 2000 mutated files the same on every run.
    QRandomGenerator random(14);
    const WarningCount warnings;
    for (int round = 0; round < 2000; ++round) {
        QByteArray text = fixture;
        // One to three edits per file: overwrite a byte, truncate, duplicate up to 200 bytes in
        // place, or insert a token.
        for (int edits = 1 + random.bounded(3); edits > 0; --edits) {
            const int at = random.bounded(text.size());
            switch (random.bounded(4)) {
            case 0: text[at] = char(random.bounded(256)); break;
            case 1: text.truncate(at); break;
            case 2: text.insert(at, text.mid(at, random.bounded(200))); break;
            default: text.insert(at, tokens[random.bounded(int(std::size(tokens)))]); break;
            }
            if (text.isEmpty())
                break;
        }
        SCOPED_TRACE(round);
        if (!import("mutated.dxf", text)) {
            ASSERT_TRUE(m_polylines.isEmpty());
            ASSERT_TRUE(m_layers.isEmpty());
            continue;
        }
        // Whatever the mutation, a successful import gives one layer per polyline, layers in
        // 0..19, and finite points within 1e6 mm.
        ASSERT_EQ(m_polylines.size(), m_layers.size());
        for (int layer : m_layers)
            ASSERT_TRUE(layer >= 0 && layer <= 19);
        for (const auto& polyline : m_polylines)
            for (const QPointF& p : polyline)
                ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()) && std::fabs(p.x()) <= 1e6
                            && std::fabs(p.y()) <= 1e6);
    }
}
