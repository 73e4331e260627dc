// The layout of a text tool (DejaVu Sans): scale to the text height, spacing,
// arc text, rotations and scalings, refused values and the static preview.
#include "TTFManager.h"
#include "TextTestSupport.h"

#include <QLineF>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The edges cut back into characters, by the polyline counts of the outlines.
Glyphs ByCharacter(const Letterine& tool)
{
    // Each glyph takes as many consecutive edges as it has polylines, with next as the running
    // offset: glyphs of 3 and 2 polylines take edges 0 to 2 and then 3 to 4. The split only lines
    // up if the edges keep the outlines' order and polyline count.
    Glyphs characters;
    int next = 0;
    for (const auto& glyph : tool.m_TextPolys) {
        characters.append(tool.GetEdges().mid(next, glyph.size()));
        next += glyph.size();
    }
    return characters;
}

// The centre of one bounding rectangle over all the polylines, so a character's position can be
// compared whatever its shape.
QPointF Centre(const QVector<QVector<QPointF>>& lines)
{
    return IMarkToolBase::GetBoundRect(lines).center();
}

// Compares by distance, so the tolerance bounds the x and y error together; the message prints
// both points.
void ExpectNear(const QPointF& a, const QPointF& b, double tolerance, const char* what)
{
    EXPECT_LT(QLineF(a, b).length(), tolerance) << what << ": (" << a.x() << ", " << a.y()
                                                << ") against (" << b.x() << ", " << b.y() << ")";
}

class LayoutTest : public TextFixture
{
protected:
    // The text sits at the origin on a circle of radius 10, with base angle 90. ResetEdges lays
    // the edges out again from the fields set just before it, and the tests read GetEdges only
    // after that.
    std::unique_ptr<Letterine> Arc(const QString& text, int align, bool outside = false,
                                   bool reverse = false)
    {
        auto tool = TtfText(text, 0, 0);
        tool->m_Arc = true;
        tool->m_Radius = 10;
        tool->m_BaseAngle = 90;
        tool->m_Align = align;
        tool->m_Outside = outside;
        tool->m_Reverse = reverse;
        tool->ResetEdges();
        return tool;
    }
    // Height of the straight text's extent in millimetres.
    double TextHeight(const QString& text)
    {
        // A fresh straight text, so the arc settings of the tool under test play no part in the
        // height.
        return Box(TtfText(text)->GetEdges()).height();
    }
};

TEST_F(LayoutTest, StraightTextIsCentredOnItsPositionAndScaledByTheLineHeight)
{
    auto tool = TtfText("AB", 20, 10);
    // The line height is the divisor of the scale below, so it has to be positive.
    ASSERT_GT(tool->m_LineHeight, 0);
    const QRectF edges = Box(tool->GetEdges());
    ExpectNear(edges.center(), QPointF(20, 10), 1e-9, "centre");
    // Outline units are scaled so that one line height becomes 5 mm: with a line height of 2000
    // units, a glyph 1400 units high comes out 3.5 mm high.
    EXPECT_NEAR(edges.height(), Box(tool->m_TextPolys).height() * 5 / tool->m_LineHeight, 0.01);
    EXPECT_NEAR(edges.width(), Box(tool->m_TextPolys).width() * 5 / tool->m_LineHeight, 0.02);
    // For straight text, alignments 1 and 2 must give exactly the edges the tool started with,
    // since the text is centred on its position.
    const PolylineSet left = tool->GetEdges();
    for (int align : {1, 2}) {
        tool->m_Align = align;
        tool->ResetEdges();
        EXPECT_EQ(tool->GetEdges(), left) << align;
    }
}

TEST_F(LayoutTest, SpacingModesStepAlongTheToolAngle)
{
    struct Case {
        const char* what;
        int mode;
        double angle;
        QPointF step;  // from one character's box centre to the next, minus the glyph's own advance
    };
    // Outlines of three equal glyphs; their own spacing is removed by comparing with distance 0.
    auto tool = TtfText("HHH");
    const Case cases[] = {
        {"mode 1 at 0 degrees", 1, 0, QPointF(2, 0)},
        {"mode 1 at 90 degrees", 1, 90, QPointF(0, 2)},
    };
    // A nine-value identity matrix, so spacing is the only thing that moves the glyphs.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (const Case& c : cases) {
        // The same tool is laid out with distance 0 and then 2. Character i moves by i steps: at 0
        // degrees the third character moves (4, 0), and at 90 degrees the step turns to (0, 2).
        tool->SetToolAngle(c.angle);
        tool->m_DistMode = c.mode;
        tool->m_Dist = 0;
        Glyphs plain;
        tool->TransFormPolysText(tool->m_TextPolys, identity, plain);
        tool->m_Dist = 2;
        Glyphs spaced;
        tool->TransFormPolysText(tool->m_TextPolys, identity, spaced);
        for (int i = 0; i < 3; ++i)
            ExpectNear(Centre(spaced[i]) - Centre(plain[i]), c.step * i, 1e-9, c.what);
    }
    // Mode 2 puts the box centres a distance apart; a blank still takes its step.
    auto centred = TtfText("A BW");
    centred->SetToolAngle(90);
    centred->m_DistMode = 2;
    centred->m_Dist = 3;
    Glyphs placed;
    centred->TransFormPolysText(centred->m_TextPolys, identity, placed);
    // The blank must have no polylines or a null box before the indices below are relied on.
    ASSERT_TRUE(placed[1].isEmpty() || IMarkToolBase::GetBoundRect(placed[1]).isNull());
    ExpectNear(Centre(placed[2]) - Centre(placed[0]), QPointF(0, 6), 1e-6, "mode 2, B");
    ExpectNear(Centre(placed[3]) - Centre(placed[0]), QPointF(0, 9), 1e-6, "mode 2, W");
    // The preview steps along x only.
    Glyphs preview;
    // The static overload takes the mode and distance as arguments and no tool angle, so the same
    // 9 appears along x.
    Letterine::TransFormPolysText(centred->m_TextPolys, identity, 2, 3, preview);
    EXPECT_NEAR(Centre(preview[3]).x() - Centre(preview[0]).x(), 9, 1e-6);
}

TEST_F(LayoutTest, PointsCloserThanAHundredthAreDroppedButEveryFirstPointIsKept)
{
    // A default tool with the identity matrix, so the only change in the output is the dropped
    // points.
    Letterine tool;
    // (0.004, 0.005) lies about 0.0064 from (0, 0) and (1.006, 0) lies 0.006 from (1, 0), so both
    // go; (1.02, 0) lies 0.02 away and stays. The second polyline's first point (1, 0) is kept
    // even though it repeats the point before it.
    const Glyphs glyphs = {{{QPointF(0, 0), QPointF(0.004, 0.005), QPointF(1, 0)},
                            {QPointF(1, 0), QPointF(1.006, 0), QPointF(1.02, 0)}}};
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Glyphs out;
    tool.TransFormPolysText(glyphs, identity, out);
    EXPECT_EQ(out, (Glyphs{{{QPointF(0, 0), QPointF(1, 0)}, {QPointF(1, 0), QPointF(1.02, 0)}}}));
}

TEST_F(LayoutTest, ArcTextAsATable)
{
    const double radius = 10;
    struct Case {
        const char* what;
        QString text;
        int align;
        bool outside;
        int onTop;  // the character whose box centre stands on the base angle
        double middleRadius;  // signed by the half height
    };
    // onTop is the index of the character whose centre should stand at 90 degrees. With the
    // leading blank it is index 1, because the blank is not drawn.
    const Case cases[] = {
        {"centre alignment: the middle of the text on top", "HIH", 1, false, 1, +1},
        {"left alignment: the first character on top", "HIH", 0, false, 0, +1},
        {"right alignment: the last character on top", "HIH", 2, false, 2, +1},
        {"outside: the middle line on the radius less half the height", "HIH", 1, true, 1, -1},
        {"a leading blank with left alignment: the first drawn character", " HIH", 0, false, 1, +1},
    };
    for (const Case& c : cases) {
        auto tool = Arc(c.text, c.align, c.outside);
        const double h = TextHeight(c.text);
        // Inside text puts that centre at y = 10 + h/2 and outside text at 10 − h/2, where h is
        // the straight text's height.
        const Glyphs characters = ByCharacter(*tool);
        // The circle is centred on the text's former centre, here the origin.
        // Hinted glyphs are not quite symmetric: a tenth of a millimetre.
        ExpectNear(Centre(characters[c.onTop]), QPointF(0, radius + c.middleRadius * h / 2), 0.1, c.what);
    }
}

TEST_F(LayoutTest, ArcTextMirroringAndReverse)
{
    auto normal = Arc("HAH", 1);
    auto outside = Arc("HAH", 1, true);
    const Glyphs a = ByCharacter(*normal);
    const Glyphs b = ByCharacter(*outside);
    const QPointF ca = Centre(a[1]);
    const QPointF cb = Centre(b[1]);
    // Both layouts need the same polyline count for the points to be paired one by one.
    ASSERT_EQ(a[1].size(), b[1].size());
    for (int i = 0; i < a[1].size(); ++i) {
        for (int j = 0; j < a[1][i].size(); ++j) {
            // Each point is taken relative to its character's centre, so the outside glyph must be
            // the inside glyph flipped top to bottom, within 0.1.
            const QPointF p = a[1][i][j] - ca;
            ExpectNear(b[1][i][j] - cb, QPointF(p.x(), -p.y()), 0.1, "mirrored top to bottom");
        }
    }
    // With centre alignment, the first character lies left of the top (x below −1), and reverse
    // puts it on the right (x above 1).
    const double firstX = Centre(a[0]).x();
    const double reversedFirstX = Centre(ByCharacter(*Arc("HAH", 1, false, true))[0]).x();
    EXPECT_LT(firstX, -1);
    EXPECT_GT(reversedFirstX, 1) << "reverse runs the text the other way round";
}

TEST_F(LayoutTest, RotationAndScaling)
{
    auto tool = TtfText("AB", 20, 10);
    const PolylineSet before = tool->GetEdges();
    // Rotating by 30 degrees must keep the box centred on the position (20, 10).
    tool->SetToolAngle(30);
    const QRectF turned = Box(tool->GetEdges());
    ExpectNear(turned.center(), QPointF(20, 10), 1e-6, "turned about its own centre");
    PolylineSet expected;
    // The points are translated to the origin, rotated and moved back, so this is a turn about
    // (20, 10). Only the box sizes are compared with the result, within 0.02.
    const QTransform rotation = QTransform().translate(20, 10).rotate(30).translate(-20, -10);
    for (const auto& line : before)
        expected.append(rotation.map(QPolygonF(line)));
    const QRectF expectedBox = Box(expected);
    EXPECT_NEAR(turned.width(), expectedBox.width(), 0.02);
    EXPECT_NEAR(turned.height(), expectedBox.height(), 0.02);

    auto scaled = TtfText("AB", 20, 10);
    // The distance is set before the transform, so that the doubling to 3 can be checked.
    scaled->m_Dist = 1.5;
    const QRectF small = Box(scaled->GetEdges());
    // A uniform scale by 2 doubles the spacing and moves (20, 10) to (40, 20). m_Height stays 5,
    // yet the edges double in both directions.
    scaled->Transform(QMatrix(2, 0, 0, 2, 0, 0));
    EXPECT_DOUBLE_EQ(scaled->m_Dist, 3);
    EXPECT_EQ(scaled->m_Height, 5);
    EXPECT_EQ(QPointF(scaled->m_X, scaled->m_Y), QPointF(40, 20));
    const QRectF large = Box(scaled->GetEdges());
    EXPECT_NEAR(large.width(), 2 * small.width(), 0.03);
    EXPECT_NEAR(large.height(), 2 * small.height(), 0.03);
    ExpectNear(large.center(), QPointF(40, 20), 1e-6, "scaled position");
}

TEST_F(LayoutTest, ValuesThatCannotBeLaidOutGiveNoEdges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(Letterine&)> change;
    };
    // Each case spoils a single input: a zero or non-finite line height, a radius of 0 or less for
    // arc text, or a NaN or infinity in the matrix, height or position.
    const Case cases[] = {
        {"line height 0", [](Letterine& t) { t.m_LineHeight = 0; }},
        {"line height not finite", [nan](Letterine& t) { t.m_LineHeight = nan; }},
        {"arc radius 0", [](Letterine& t) { t.m_Arc = true; t.m_Radius = 0; }},
        {"arc radius below 0", [](Letterine& t) { t.m_Arc = true; t.m_Radius = -3; }},
        {"a NaN in the matrix", [nan](Letterine& t) { t.m_Matrix[4] = nan; }},
        {"an infinite height", [](Letterine& t) { t.m_Height = std::numeric_limits<double>::infinity(); }},
        {"a NaN position", [nan](Letterine& t) { t.m_X = nan; }},
    };
    for (const Case& c : cases) {
        auto tool = TtfText("AB");
        // The untouched tool has edges, so an empty result can come only from the change.
        ASSERT_FALSE(tool->GetEdges().isEmpty());
        c.change(*tool);
        tool->ResetEdges();
        EXPECT_TRUE(tool->GetEdges().isEmpty()) << c.what;
    }
}

TEST_F(LayoutTest, TheStaticPreviewIsFiveMillimetresHigh)
{
    PolylineSet preview;
    char error[128] = {};
    // The static preview is built from the face key and text alone, with no tool.
    Letterine::GetTextPoly(TextFontType_TTF, kSansKey, "AB", false, false, 0, 0, 1, false, 10,
                           false, false, 90, 0, preview, error, BarCodeParam());
    Glyphs glyphs;
    FT_Face face = TTFManager::Instance()->GetFTFace(kSansKey);
    // The raw outlines and line height are read from the same face, to compute the expected height
    // of 5 mm per line height.
    GetTTFPoly(face, "AB", glyphs, true, false, false);
    const double lineHeight = TTFManager::LineHeight(face);
    EXPECT_NEAR(Box(preview).height(), Box(glyphs).height() * 5 / lineHeight, 1e-6);
    EXPECT_NEAR(Box(preview).x(), 0, 1e-6) << "scaled about the outline origin, not moved";

    PolylineSet none;
    // A face key that is not installed gives an empty set rather than edges.
    Letterine::GetTextPoly(TextFontType_TTF, "No Such Font", "AB", false, false, 0, 0, 1, false,
                           10, false, false, 90, 0, none, error, BarCodeParam());
    EXPECT_TRUE(none.isEmpty());
}

} // namespace
