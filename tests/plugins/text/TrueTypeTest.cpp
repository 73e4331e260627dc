// TrueType outlines: the manager's fonts, a string's glyphs and the
// conversion of FreeType outlines to closed polylines.
#include "TTFManager.h"
#include "TextTestSupport.h"
#include "WorkerThreads.h"

#include <gtest/gtest.h>

namespace {

class TrueTypeTest : public TextFixture
{
protected:
    // Returns null when the key names no face the manager holds; the tests rely on this for a bare
    // family name.
    FT_Face Face(const char* key) const { return TTFManager::Instance()->GetFTFace(key); }
};

// A hand-built outline of one or more contours.
struct Outline
{
    QVector<FT_Vector> points;
    QVector<char> tags;
    QVector<short> ends;

    // Appends one contour: each point's tag goes into the parallel tags vector, and the contour's
    // end is the index of its last point, as FreeType's contours array expects.
    void Add(std::initializer_list<std::pair<QPointF, char>> contour)
    {
        for (const auto& point : contour) {
            points.append(FT_Vector{FT_Pos(point.first.x()), FT_Pos(point.first.y())});
            tags.append(point.second);
        }
        ends.append(short(points.size() - 1));
    }
    // The returned FT_Outline points straight into this object's vectors, so the Outline must
    // outlive it and must not grow after Get().
    FT_Outline Get()
    {
        FT_Outline outline{};
        outline.n_points = short(points.size());
        outline.n_contours = short(ends.size());
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = ends.data();
        return outline;
    }
};

const char kOn = FT_CURVE_TAG_ON;
const char kConic = FT_CURVE_TAG_CONIC;
const char kCubic = FT_CURVE_TAG_CUBIC;

TEST_F(TrueTypeTest, TheProgramsFacesAreOfferedUnderFamilyAndStyle)
{
    ASSERT_NE(Face(kSansKey), nullptr);
    ASSERT_NE(Face(kBoldKey), nullptr);
    EXPECT_EQ(Face("DejaVu Sans"), nullptr);
    EXPECT_EQ(TTFManager::Instance()->GetFontParams()->value(kSansKey).m_strStyle, "Book");
    // 25 pixels per em: the line height is in 26.6 units of that size.
    EXPECT_GT(TTFManager::LineHeight(Face(kSansKey)), 1600);
    EXPECT_LT(TTFManager::LineHeight(Face(kSansKey)), 2400);
}

TEST_F(TrueTypeTest, OnlyTrueTypeFileNamesAreTaken)
{
    struct Case {
        const char* path;
        bool taken;
    };
    // Only the extension decides, in either case: collections (.ttc) count, OpenType and Type 1 do
    // not, and a name ending in the letters without a dot is refused.
    const Case cases[] = {{"/f/a.ttf", true}, {"/f/a.TTF", true}, {"/f/a.ttc", true},
                          {"/f/a.otf", false}, {"/f/a.pfb", false}, {"/f/ttf", false}};
    for (const Case& c : cases)
        EXPECT_EQ(TTFManager::IsTrueTypeFile(c.path), c.taken) << c.path;
}

TEST_F(TrueTypeTest, LetterBlankLetterSetsTheGlyphsByWidthAndGap)
{
    FT_Face face = Face(kSansKey);
    Glyphs automatic;
    // The flags after the glyph list are automatic spacing, bold and italic; the blank yields an
    // empty glyph that still holds its slot.
    GetTTFPoly(face, "H H", automatic, true, false, false);
    ASSERT_EQ(automatic.size(), 3);
    EXPECT_TRUE(automatic[1].isEmpty());
    FT_Load_Glyph(face, FT_Get_Char_Index(face, 'H'), FT_LOAD_DEFAULT);
    const double width = face->glyph->metrics.width;
    FT_Load_Glyph(face, FT_Get_Char_Index(face, ' '), FT_LOAD_DEFAULT);
    const double blank = face->glyph->advance.x;
    EXPECT_DOUBLE_EQ(Box(automatic[0]).x(), 0);
    // With automatic spacing the third glyph starts after the first glyph's width, a gap of 32,
    // the blank's advance and another 32; a width of 1000 and an advance of 500 would put it at
    // 1564.
    EXPECT_DOUBLE_EQ(Box(automatic[2]).x(), width + 32 + blank + 32);

    Glyphs packed;
    GetTTFPoly(face, "H H", packed, false, false, false);
    // Without automatic spacing a blank takes no room at all.
    EXPECT_DOUBLE_EQ(Box(packed[2]).x(), Box(packed[0]).width());

    Glyphs bold;
    GetTTFPoly(face, "H H", bold, true, true, false);
    EXPECT_DOUBLE_EQ(Box(bold[2]).x(), Box(automatic[2]).x()) << "bold keeps the automatic advance";
    EXPECT_GT(Box(bold[0]).width(), Box(automatic[0]).width());

    Glyphs none;
    // A null face or an empty string leaves the list empty instead of failing.
    GetTTFPoly(nullptr, "H", none, true, false, false);
    EXPECT_TRUE(none.isEmpty());
    GetTTFPoly(face, "", none, true, false, false);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(TrueTypeTest, ItalicSlantsAboutTheBaselineAndEveryPolylineIsClosed)
{
    FT_Face face = Face(kSansKey);
    Glyphs upright;
    Glyphs slanted;
    GetTTFPoly(face, "l", upright, true, false, false);
    GetTTFPoly(face, "l", slanted, true, false, true);
    ASSERT_EQ(upright.size(), 1);
    ASSERT_EQ(upright[0].size(), slanted[0].size());
    for (int i = 0; i < upright[0].size(); ++i) {
        for (int j = 0; j < upright[0][i].size(); ++j) {
            const QPointF a = upright[0][i][j];
            const QPointF b = slanted[0][i][j];
            // Italic shears x by 0.346 times y, so points on the baseline stay put and a point at
            // y = 1000 moves right by 346.
            EXPECT_NEAR(b.x() - a.x(), a.y() * 0.346, 1e-9);
            EXPECT_EQ(b.y(), a.y());
        }
    }
    Glyphs text;
    // Bold and italic together, over letters with holes and many curves, check that every polyline
    // ends where it starts.
    GetTTFPoly(face, "AB@8%&", text, true, true, true);
    for (const auto& glyph : text) {
        for (const auto& line : glyph)
            EXPECT_TRUE(PtEqual(line.first(), line.last()));
    }
}

TEST_F(TrueTypeTest, HandBuiltOutlines)
{
    struct Case {
        const char* what;
        std::function<void(Outline&)> build;
        QVector<QVector<QPointF>> expected;  // empty inner list: only count checked
        int lines;
    };
    // Coordinates pass through unscaled, so the expected points equal the input; a closing point
    // is added only when the last point differs from the first.
    const Case cases[] = {
        {"a square on-curve contour is closed by its first point",
         [](Outline& o) { o.Add({{{0, 0}, kOn}, {{100, 0}, kOn}, {{100, 100}, kOn}, {{0, 100}, kOn}}); },
         {{QPointF(0, 0), QPointF(100, 0), QPointF(100, 100), QPointF(0, 100), QPointF(0, 0)}}, 1},
        {"a contour that ends on its start gets no extra point",
         [](Outline& o) { o.Add({{{0, 0}, kOn}, {{100, 0}, kOn}, {{0, 100}, kOn}, {{0, 0}, kOn}}); },
         {{QPointF(0, 0), QPointF(100, 0), QPointF(0, 100), QPointF(0, 0)}}, 1},
        {"a one-point contour gives nothing, the next still counts",
         [](Outline& o) {
             // The dropped one-point contour must not shift the next contour, which still begins
             // at index 1.
             o.Add({{{5, 5}, kOn}});
             o.Add({{{0, 0}, kOn}, {{10, 0}, kOn}, {{10, 10}, kOn}});
         },
         {{QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 0)}}, 1},
        {"a cubic arc is its chord",
         [](Outline& o) {
             // Cubic controls are not expanded into a curve: the arc reduces to the straight line
             // between its on-curve ends, and the line then closes back to the start.
             o.Add({{{0, 0}, kOn}, {{30, 60}, kCubic}, {{70, 60}, kCubic}, {{100, 0}, kOn}});
         },
         {{QPointF(0, 0), QPointF(100, 0), QPointF(0, 0)}}, 1},
    };
    for (const Case& c : cases) {
        Outline outline;
        c.build(outline);
        FT_Outline ft = outline.Get();
        QVector<QVector<QPointF>> lines;
        GenFTOutlinePoly(ft, lines);
        EXPECT_EQ(lines, c.expected) << c.what;
    }
}

TEST_F(TrueTypeTest, AConicOnlyContourIsBuiltFromMidpointArcsAndClosed)
{
    Outline outline;
    // With no on-curve point, every arc starts and ends at the midpoint of two neighbouring
    // controls; for example (0,-100) and (100,0) give (50,-50).
    outline.Add({{{0, -100}, kConic}, {{100, 0}, kConic}, {{0, 100}, kConic}, {{-100, 0}, kConic}});
    FT_Outline ft = outline.Get();
    QVector<QVector<QPointF>> lines;
    GenFTOutlinePoly(ft, lines);
    ASSERT_EQ(lines.size(), 1);
    const QVector<QPointF>& line = lines[0];
    // More than eight points means the four arcs were subdivided, not just joined at their
    // midpoints.
    EXPECT_GT(line.size(), 8);
    EXPECT_TRUE(PtEqual(line.first(), line.last()));
    // Every arc runs between midpoints of neighbouring control points.
    EXPECT_TRUE(line.contains(QPointF(50, -50)));
    EXPECT_TRUE(line.contains(QPointF(-50, 50)));
    const QRectF box = IMarkToolBase::GetBoundRect(line);
    // The midpoints alone span 100 and the controls 200; each flattened arc bows out past the
    // chord toward its control, reaching x = 75 at its middle, so the width lands between the two.
    EXPECT_LT(box.width(), 200);
    EXPECT_GT(box.width(), 100);
}

TEST_F(TrueTypeTest, ADamagedOutlineIsNotReadPastItsPoints)
{
    Outline outline;
    outline.Add({{{0, 0}, kOn}, {{10, 0}, kOn}, {{10, 10}, kOn}});
    // The converter must yield no polyline here instead of reading beyond the three stored points.
    outline.ends[0] = 40;  // a contour end beyond the points
    FT_Outline ft = outline.Get();
    QVector<QVector<QPointF>> lines;
    GenFTOutlinePoly(ft, lines);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(TrueTypeTest, TwoThreadsOnOneFaceGetTheSingleThreadResult)
{
    FT_Face face = Face(kSansKey);
    const QString text = QStringLiteral("Concurrent glyphs 0123456789 @&%");
    Glyphs expected;
    // The reference is computed on this thread before the workers start; both workers then convert
    // the same text on the one FT_Face at the same time.
    GetTTFPoly(face, text, expected, true, true, true);
    Glyphs results[2];
    RunInWorkers({[&] {
                      for (int i = 0; i < 20; ++i)
                          GetTTFPoly(face, text, results[0], true, true, true);
                  },
                  [&] {
                      for (int i = 0; i < 20; ++i)
                          GetTTFPoly(face, text, results[1], true, true, true);
                  }});
    EXPECT_EQ(results[0], expected);
    EXPECT_EQ(results[1], expected);
}

} // namespace
