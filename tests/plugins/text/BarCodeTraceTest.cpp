// Module matrices into polygons: the traced outlines against the
// straightforward reference, and the dots of the other modes.
#include "BarCodeSymbols.h"
#include "MarkShapeContainer.h"
#include "ReferenceTracer.h"
#include "ToolRecordReader.h"

#include <QtMath>
#include <gtest/gtest.h>
#include <random>

namespace {

// Traces with a cell of 1; a null return is GetPolyFrmData's no-error result.
BarCodePolygons Trace(ModuleMatrix& m, float moduleWidth = 1)
{
    BarCodePolygons polys;
    EXPECT_EQ(GetPolyFrmData(m.Data(), m.Rows(), m.Columns(), polys, 1, moduleWidth), nullptr);
    return polys;
}

// Scales points given in modules by the width w into a single polygon.
BarCodePolygons Points(std::initializer_list<std::pair<double, double>> points, double w)
{
    QVector<QPointF> polygon;
    for (const auto& p : points)
        polygon.append(QPointF(p.first * w, p.second * w));
    return {polygon};
}

// The comb of the benchmarks: even rows dark and the first column, one region.
ModuleMatrix Comb(int side)
{
    // Every even row meets column 0, so the dark modules form one region and the light odd rows
    // are bays open at the right edge, not holes.
    ModuleMatrix m(side, side);
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c)
            m[r][c] = (r % 2 == 0 || c == 0) ? 1 : 0;
    }
    return m;
}

// The module matrix of a symbol zint made, copied into a test matrix.
ModuleMatrix FromSymbol(int** matrix, int rows, int columns)
{
    // zint's matrix is released after copying, so callers keep only the ModuleMatrix.
    ModuleMatrix m(rows, columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            m[r][c] = matrix[r][c];
    }
    ReleaseIntIntPtr(matrix, rows);
    return m;
}

// Coordinates are module positions times w = 0.5; the expected polygons fix where each outline
// starts and which way it runs, and a hole follows its outer edge.
TEST(BarCodeTrace, SmallShapesGiveTheirOutlinesAndHoles)
{
    const double w = 0.5;
    struct Case {
        const char* what;
        std::vector<const char*> picture;
        BarCodePolygons expected;
    };
    const Case cases[] = {
        {"one module", {"#"}, Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, w)},
        {"two side by side: the start moves off the straight bottom run", {"##"},
         Points({{0, 1}, {0, 0}, {2, 0}, {2, 1}, {0, 1}}, w)},
        {"a ring: outer edge first, then the hole",
         {"###", "#.#", "###"},
         Points({{0, 3}, {0, 0}, {3, 0}, {3, 3}, {0, 3}}, w)
             + Points({{2, 2}, {2, 1}, {1, 1}, {1, 2}, {2, 2}}, w)},
        {"corner to corner: two regions",
         {"#.", ".#"},
         Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, w)
             + Points({{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}, w)},
        {"all light", {"...", "..."}, {}},
    };
    for (const Case& c : cases) {
        ModuleMatrix m(c.picture);
        EXPECT_EQ(Trace(m, float(w)), c.expected) << c.what;
    }
}

TEST(BarCodeTrace, EqualsTheReferenceOnRandomMatrices)
{
    // A fixed seed makes every run test the same 10000 matrices, so "matrix n" in a failure can be
    // replayed. Sides are 1 to 16 modules, the dark share 10 to 90 percent, and the cell 1 to 3.
    std::mt19937 random(24);
    for (int n = 0; n < 10000; ++n) {
        const int rows = 1 + int(random() % 16);
        const int columns = 1 + int(random() % 16);
        const unsigned dark = 1 + random() % 9;  // tenths of the modules
        ModuleMatrix m(rows, columns);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                m[r][c] = random() % 10 < dark ? 1 : 0;
        }
        const int cell = 1 + int(random() % 3);
        BarCodePolygons ours;
        GetPolyFrmData(m.Data(), rows, columns, ours, cell, 0.5f);
        ASSERT_EQ(ours, ReferenceTrace(m.Data(), rows, columns, cell, 0.5f)) << "matrix " << n;
    }
}

TEST(BarCodeTrace, EqualsTheReferenceOnLargeSymbols)
{
    QByteArray text(1800, 'a');
    int** matrix = nullptr;
    int rows = 0;
    int columns = 0;
    char err[128];
    int version = 40;
    // QR version 40 is 177 modules a side and Data Matrix size 24 is 144 by 144; both come from
    // 1800 bytes of 'a' and, with the 177-module comb, are the largest inputs traced here.
    ASSERT_EQ(GenQRCode(reinterpret_cast<unsigned char*>(text.data()), version, 1, 0, -1, matrix,
                        rows, columns, err),
              0)
        << err;
    ModuleMatrix qr = FromSymbol(matrix, rows, columns);
    ASSERT_EQ(qr.Rows(), 177);
    int size = 24;  // 144 x 144
    ASSERT_EQ(GenDMCode(reinterpret_cast<unsigned char*>(text.data()), size, 0, 0, matrix, rows,
                        columns, err),
              0)
        << err;
    ModuleMatrix dm = FromSymbol(matrix, rows, columns);
    ASSERT_EQ(dm.Rows(), 144);
    ModuleMatrix comb = Comb(177);
    for (ModuleMatrix* m : {&qr, &dm, &comb}) {
        const BarCodePolygons ours = Trace(*m, 0.5f);
        ASSERT_FALSE(ours.isEmpty());
        EXPECT_EQ(ours, ReferenceTrace(m->Data(), m->Rows(), m->Columns(), 1, 0.5f)) << m->Rows();
    }
    // At width 1 the comb, one region without holes, gives a single polygon.
    EXPECT_EQ(Trace(comb).size(), 1) << "the comb is one region without holes";
}

TEST(BarCodeDots, EachModeMakesOneFigurePerDarkModuleInRowOrder)
{
    ModuleMatrix m({"#.#", ".#."});
    const QPointF corners[] = {{0, 0}, {1, 0}, {0.5, 0.5}};  // in modules
    BarCodePolygons polys;

    ASSERT_EQ(GetPolyFrmData(m.Data(), 2, 3, BarCodeMode_Circle, 0.5f, 0.4f, polys), nullptr);
    ASSERT_EQ(polys.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const QPointF centre(corners[k].x() + 0.2, corners[k].y() + 0.2);
        ASSERT_EQ(polys[k].size(), 127) << "126 chords and the first point again";
        EXPECT_EQ(polys[k].first(), polys[k].last());
        for (const QPointF& p : polys[k])
            EXPECT_NEAR(std::hypot(p.x() - centre.x(), p.y() - centre.y()), 0.2, 1e-6);
    }

    // A dot larger than the pitch is held to it: squares that touch.
    ASSERT_EQ(GetPolyFrmData(m.Data(), 2, 3, BarCodeMode_Rect, 0.5f, 0.7f, polys), nullptr);
    ASSERT_EQ(polys.size(), 3);
    // The middle module's square runs from (1, 0) to (1.5, 0.5), the 0.5 pitch rather than the 0.7
    // asked.
    EXPECT_EQ(polys[1], (QVector<QPointF>{{1, 0}, {1.5, 0}, {1.5, 0.5}, {1, 0.5}, {1, 0}}));

    // Point mode gives one point per dark module, at the centre a circle would have.
    ASSERT_EQ(GetPolyFrmData(m.Data(), 2, 3, BarCodeMode_Point, 0.5f, 0.4f, polys), nullptr);
    ASSERT_EQ(polys.size(), 3);
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(polys[k].size(), 1);
        EXPECT_NEAR(polys[k][0].x(), corners[k].x() + 0.2, 1e-6);
        EXPECT_NEAR(polys[k][0].y(), corners[k].y() + 0.2, 1e-6);
    }
}

// A text tool read from a document makes its symbol there: the dots count
// against the points the document's records may regenerate.
TEST(BarCodeDots, ReadFromADocumentTheDotsCountBeforeAnyIsMade)
{
    // TakeRegenerated leaves only room points below the document limit; three circles need 3 × 127
    // = 381 points, so 381 fits and 380 is refused before any figure is made.
    ModuleMatrix m({"#.#", ".#."});
    // Three circles of 127 points: room for exactly them, or one point less.
    struct Case {
        qint64 room;
        const char* error;
        int figures;
    };
    const Case cases[] = {{3 * 127, nullptr, 3}, {3 * 127 - 1, "BarCode Too Many Points", 0}};
    for (const Case& c : cases) {
        ToolRecordReader::TextBounds bounds;
        ASSERT_TRUE(ToolRecordReader::TakeRegenerated(MarkShapeContainer::MaxDocumentPoints - c.room));
        BarCodePolygons polys;
        EXPECT_STREQ(GetPolyFrmData(m.Data(), 2, 3, BarCodeMode_Circle, 0.5f, 0.4f, polys), c.error)
            << c.room;
        EXPECT_EQ(polys.size(), c.figures) << c.room;
    }
}

TEST(BarCodeDots, SettingsNoRunCouldMarkGiveNothingAndSayWhich)
{
    ModuleMatrix m({"##", "##"});
    struct Case {
        const char* what;
        BarCodeMode mode;
        float moduleWidth;
        float dotSize;
        const char* error;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"circles of negative size never close", BarCodeMode_Circle, 0.5f, -0.4f, "BarCode Dot Size Invalid"},
        {"a negative pitch makes the dot negative too", BarCodeMode_Circle, -0.5f, 0.4f, "BarCode Dot Size Invalid"},
        {"dot size not a number", BarCodeMode_Rect, 0.5f, nan, "BarCode Dot Size Invalid"},
        {"module width infinite", BarCodeMode_Point, inf, 0.4f, "BarCode Module Width Invalid"},
        {"circles of a huge pitch", BarCodeMode_Circle, 10000.0f, 10000.0f, "BarCode Too Many Points"},
    };
    for (const Case& c : cases) {
        // polys starts with one point so the check sees it emptied on every error.
        BarCodePolygons polys{{QPointF(1, 1)}};
        EXPECT_STREQ(GetPolyFrmData(m.Data(), 2, 2, c.mode, c.moduleWidth, c.dotSize, polys), c.error)
            << c.what;
        EXPECT_TRUE(polys.isEmpty()) << c.what;
    }
    BarCodePolygons polys;
    // The outline form refuses a NaN module width the same way.
    EXPECT_STREQ(GetPolyFrmData(m.Data(), 2, 2, polys, 1, nan), "BarCode Module Width Invalid");
    EXPECT_TRUE(polys.isEmpty());
    // Circles of dot size 0 are single points closed on themselves.
    ASSERT_EQ(GetPolyFrmData(m.Data(), 2, 2, BarCodeMode_Circle, 0.5f, 0, polys), nullptr);
    EXPECT_EQ(polys.first(), (QVector<QPointF>{{0, 0}, {0, 0}}));
}

} // namespace
