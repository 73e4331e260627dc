// What the canvas paints, checked on pixels of an offscreen grab, and how the
// document draws its tools and overlays into an image.
#include "CanvasTestSupport.h"
#include "LayerParamEx.h"
#include "MarkToolLine.h"
#include "MarkToolRectangle.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

const QColor kRed(255, 0, 0);
const QColor kGrey(205, 205, 205);
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);

// A tool whose edges and edge layers are set by the test.
class EdgesTool : public IMarkToolBase
{
public:
    EdgesTool(const PolylineSet& edges, const QVector<int>& layers = {})
    {
        m_vEdges = edges;
        m_vEdgeLayers = layers;
    }
    IMarkToolBase* CloneSub() override { return new EdgesTool(*this); }
    void SetToolAngleSub(double) override {}
    void SaveSub(QTextStream&) override {}
    QString GetToolClassName() const override { return QStringLiteral("EdgesTool"); }
    QString GetToolModuleName() const override { return QStringLiteral("Test"); }
    void ReadSub(QTextStream&) override {}
    void TransformSub(const QMatrix&) override {}
    void ResetEdges() override {}
};

class CanvasPaintTest : public CanvasFixture
{
protected:
    QColor LayerColour(int layer) { return LayerParamEx::GetDefultColor(layer); }

    // The document drawn into an image as the canvas's paint draws it: the
    // painter maps millimetres to pixels and holds a pen one pixel wide.
    QImage DrawDocument()
    {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        const double s = view->GetScale();
        painter.translate(Window(QPointF(0, 0)));
        painter.scale(view->IsInvertX() ? -s : s, view->IsInvertY() ? -s : s);
        painter.setPen(QPen(QBrush(Qt::black), 1.0 / s));
        Doc()->Draw(painter, view.get());
        return image;
    }

    static bool RedAt(const QImage& image, int x, int y) { return SameColour(image.pixel(x, y), kRed); }
};

TEST_F(CanvasPaintTest, FieldShadowAndCentreCrossAfterAViewReset)
{
    // The field spans x 160..640 and y 60..540 whichever way Y runs; its
    // shadow always lies on the window's bottom and right side.
    for (bool invertY : {false, true}) {
        SCOPED_TRACE(invertY);
        MakeView(false, invertY);
        const QImage image = Grab();
        EXPECT_TRUE(SameColour(image.pixel(300, 200), kWhite));
        EXPECT_TRUE(IsDark(image.pixel(160, 300)));
        EXPECT_TRUE(IsDark(image.pixel(300, 60)));
        EXPECT_TRUE(IsDark(image.pixel(640, 300)));
        EXPECT_TRUE(IsDark(image.pixel(300, 540)));

        const struct {
            QPoint at;
            bool grey;
        } shadow[] = {{{400, 545}, true},  {{170, 545}, true}, {{165, 545}, false},
                      {{645, 300}, true},  {{645, 70}, true},  {{645, 64}, false},
                      {{400, 55}, false},  {{155, 300}, false}, {{645, 552}, false}};
        for (const auto& c : shadow)
            EXPECT_EQ(SameColour(image.pixel(c.at), kGrey), c.grey) << c.at.x() << "," << c.at.y();

        // Dashed 3 on, 3 off from the rulers' inner edge, through (400, 300).
        for (int x = 27; x < 150; ++x)
            EXPECT_EQ(RedAt(image, x, 300), (x - 24) % 6 < 3) << x;
        for (int y = 27; y < 55; ++y)
            EXPECT_EQ(RedAt(image, 400, y), (y - 24) % 6 < 3) << y;
    }
}

TEST_F(CanvasPaintTest, RulerTicksAreSixPixelsApartAndTenEightOrFourLong)
{
    const QImage image = Grab();
    // Top ruler: tick i stands at x = 400 + 6i and runs up from y 21.
    const struct {
        int i;
        int top;
    } ticks[] = {{1, 17}, {2, 17}, {4, 17}, {5, 13}, {-5, 13}, {15, 13}, {10, 11}, {-10, 11}};
    for (const auto& t : ticks) {
        const int x = 400 + 6 * t.i;
        for (int y = t.top; y <= 21; ++y)
            EXPECT_TRUE(IsDark(image.pixel(x, y))) << t.i << " y " << y;
        if (t.top > 11) {
            EXPECT_FALSE(IsDark(image.pixel(x, t.top - 1))) << t.i;
        }
        EXPECT_FALSE(IsDark(image.pixel(x, 22))) << t.i;
        // The left ruler is the same turned: tick i at y = 300 + 6i.
        const int y = 300 + 6 * t.i;
        if (t.top > 11) {
            EXPECT_TRUE(IsDark(image.pixel(t.top, y))) << t.i;
            EXPECT_FALSE(IsDark(image.pixel(t.top - 1, y))) << t.i;
        }
    }
    QVector<int> shortTicks;
    for (int x = 401; x < 460; ++x) {
        if (IsDark(image.pixel(x, 19)))
            shortTicks << x;
    }
    EXPECT_EQ(shortTicks, (QVector<int>{406, 412, 418, 424, 430, 436, 442, 448, 454}));
}

TEST_F(CanvasPaintTest, MouseMarksFollowTheMouseInBothRulers)
{
    Move(QPoint(301, 203));
    const QImage image = Grab();
    for (int y = 2; y <= 22; ++y)
        EXPECT_TRUE(SameColour(image.pixel(301, y), kBlue)) << y;
    for (int x = 2; x <= 22; ++x)
        EXPECT_TRUE(SameColour(image.pixel(x, 203), kBlue)) << x;
    EXPECT_FALSE(SameColour(image.pixel(301, 25), kBlue));
}

// Share of the points on a window circle that have a dark pixel within one pixel.
double DarkShareOnCircle(const QImage& image, QPointF centre, double radius)
{
    int dark = 0;
    const int samples = 72;
    for (int k = 0; k < samples; ++k) {
        const double a = 2 * M_PI * k / samples;
        const int x = int(std::lround(centre.x() + radius * std::cos(a)));
        const int y = int(std::lround(centre.y() + radius * std::sin(a)));
        bool found = false;
        for (int dx = -1; dx <= 1 && !found; ++dx)
            for (int dy = -1; dy <= 1 && !found; ++dy)
                found = IsDark(image.pixel(x + dx, y + dy));
        dark += found ? 1 : 0;
    }
    return double(dark) / samples;
}

TEST_F(CanvasPaintTest, TeachingShowsTheLinesAndTheCircleThroughTheMouse)
{
    view->SetOperatorOnView(OperatorTeachCircle);
    // Points on the circle of radius 10 mm round (5, 5).
    Click(WindowPixel(QPointF(15, 5)));
    QImage image = Grab();
    Move(WindowPixel(QPointF(5, 15)));
    image = Grab();
    // One point: a dashed line from it to the mouse, no circle yet.
    EXPECT_LT(DarkShareOnCircle(image, Window(QPointF(5, 5)), 60), 0.2);
    Click(WindowPixel(QPointF(5, 15)));
    Move(WindowPixel(QPointF(-5, 5)));
    image = Grab();
    EXPECT_GT(DarkShareOnCircle(image, Window(QPointF(5, 5)), 60), 0.4);
    int onLine = 0;
    for (int k = 1; k < 20; ++k) {
        const QPointF p = Window(QPointF(15 - k * 0.5, 5 + k * 0.5));
        onLine += IsDark(image.pixel(p.toPoint())) ? 1 : 0;
    }
    EXPECT_GE(onLine, 6);

    // Three points on one line have no circle: the lines alone.
    Move(WindowPixel(QPointF(-5, 25)));
    image = Grab();
    EXPECT_LT(DarkShareOnCircle(image, Window(QPointF(5, 5)), 60), 0.2);
}

TEST_F(CanvasPaintTest, AOnePointPolylineShowsACrossAndASquareAtEveryZoom)
{
    Put(new EdgesTool({{QPointF(10, 10)}}));
    Doc()->UnselectAll();
    // The mark keeps its pixel size; at a zoom that puts the point between
    // pixels its lines may land one pixel aside.
    const auto darkNear = [](const QImage& image, int x, int y) {
        return IsDark(image.pixel(x, y)) || IsDark(image.pixel(x + 1, y + 1))
            || IsDark(image.pixel(x - 1, y - 1));
    };
    for (int zoom : {0, 5}) {
        for (int i = 0; i < zoom; ++i)
            view->Enlarge(true);
        const QImage image = DrawDocument();
        const QPoint p = WindowPixel(QPointF(10, 10));
        EXPECT_TRUE(darkNear(image, p.x() + 6, p.y())) << zoom;
        EXPECT_TRUE(darkNear(image, p.x(), p.y() - 6)) << zoom;
        EXPECT_TRUE(SameColour(image.pixel(p.x() + 8, p.y()), kWhite)) << zoom;
        EXPECT_TRUE(SameColour(image.pixel(p.x(), p.y() + 8), kWhite)) << zoom;
        EXPECT_TRUE(RedAt(image, p.x(), p.y())) << zoom;
        EXPECT_TRUE(SameColour(image.pixel(p.x() + 4, p.y() + 4), kWhite)) << zoom;
    }
    // With one layer per polyline the point joins its layer's path: no mark.
    Doc()->RemoveAt(0);
    Put(new EdgesTool({{QPointF(10, 10)}}, {0}));
    Doc()->UnselectAll();
    const QImage image = DrawDocument();
    const QPoint p = WindowPixel(QPointF(10, 10));
    EXPECT_TRUE(SameColour(image.pixel(p.x() + 6, p.y()), kWhite));
}

TEST_F(CanvasPaintTest, PolylinesOnTheirOwnLayersDrawLayerByLayerFromTheLowest)
{
    // Layers 2, 0, 2: the vertical layer-0 line is drawn first, so the
    // layer-2 lines cover it where they cross.
    const Polyline horizontal = {QPointF(-10, 0), QPointF(10, 0)};
    const Polyline vertical = {QPointF(0, -10), QPointF(0, 10)};
    const Polyline lower = {QPointF(-10, 5), QPointF(10, 5)};
    Put(new EdgesTool({horizontal, vertical, lower}, {2, 0, 2}));
    Doc()->UnselectAll();
    const QImage image = DrawDocument();
    EXPECT_TRUE(SameColour(image.pixel(WindowPixel(QPointF(0, 0))), LayerColour(2)));
    EXPECT_TRUE(SameColour(image.pixel(WindowPixel(QPointF(0, 5))), LayerColour(2)));
    EXPECT_TRUE(SameColour(image.pixel(WindowPixel(QPointF(0, -5))), LayerColour(0)));
    EXPECT_TRUE(SameColour(image.pixel(WindowPixel(QPointF(6, 0))), LayerColour(2)));
}

TEST_F(CanvasPaintTest, FillsShowAsLinesOrAsOneRegionInTheLastEnabledRecordsColour)
{
    QVector<FillParam> fills(3);
    fills[0].m_bEnable = true;
    fills[0].m_nLayer = 4;
    fills[0].m_dbDistance = 1;
    fills[2].m_bEnable = true;
    fills[2].m_nLayer = 5;
    fills[2].m_dbDistance = 1;
    fills[2].m_dbAngle = 90;
    const struct {
        QVector<FillParam> fills;
        bool markEdge, showSimple;
        bool solid;        // the inside all in the colour of record 3's layer
        int lineColours;   // how many of the two fill layers' colours show
        bool edge;         // the outline in the tool's colour
    } cases[] = {
        {fills, true, true, true, 0, true},
        {fills, false, false, false, 2, false},
        {QVector<FillParam>(3), true, true, false, 0, true},
    };
    for (const auto& c : cases) {
        Doc()->ReleaseData();
        auto* square = new MarkToolRectangle(0, 0, 10, 10);
        square->SetLayerNumber(1);
        square->SetFillParam(c.fills, c.markEdge, false, c.showSimple);
        Put(square)->GetTool()->SetSelected(false);
        const QImage image = DrawDocument();
        const QRect inside(WindowPixel(QPointF(1, 1)), WindowPixel(QPointF(9, 9)));
        int solid = 0;
        bool layer4 = false;
        bool layer5 = false;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                solid += SameColour(pixel, LayerColour(5)) ? 1 : 0;
                layer4 = layer4 || SameColour(pixel, LayerColour(4));
                layer5 = layer5 || SameColour(pixel, LayerColour(5));
            }
        }
        EXPECT_EQ(solid == inside.width() * inside.height(), c.solid);
        EXPECT_EQ(int(layer4) + int(layer5 && !c.solid), c.lineColours);
        EXPECT_EQ(SameColour(image.pixel(WindowPixel(QPointF(10, 3))), LayerColour(1)), c.edge);
    }
}

TEST_F(CanvasPaintTest, SelectedToolsGetFramesAndTheBaseToolFilledSquares)
{
    Put(new MarkToolRectangle(-20, -20, 10, 10));
    Put(new MarkToolRectangle(10, 10, 10, 10));
    const auto squareCentres = [&](int index) {
        const QRectF w = view->MirrorRect2WindRect((*Doc())[index]->BoundRect());
        const QRectF f(w.x() - 2, w.y() - 2, w.width() + 4, w.height() + 4);
        return QVector<QPoint>{QPointF(f.left() - 4, f.top() - 4).toPoint(),
                               QPointF(f.right() + 3, f.bottom() + 3).toPoint()};
    };
    // One selected tool: the dashed frame and the arrows, no squares.
    QImage image = DrawDocument();
    for (const QPoint& p : squareCentres(1))
        EXPECT_FALSE(SameColour(image.pixel(p), kBlue));
    const QRectF frame = view->MirrorRect2WindRect((*Doc())[1]->BoundRect()).adjusted(-2, -2, 2, 2);
    int dashes = 0;
    for (int x = int(frame.left()) + 2; x < int(frame.right()) - 2; ++x)
        dashes += SameColour(image.pixel(x, int(frame.top())), kBlue) ? 1 : 0;
    EXPECT_GT(dashes, 10);
    EXPECT_LT(dashes, int(frame.width()) - 10);
    EXPECT_TRUE(IsDark(image.pixel(int(frame.left()) - 16, int(frame.top()) - 16)));

    // Two: each its own frame and squares, the base tool's filled.
    Doc()->SelectAll();
    Doc()->SetBaseSelectedIndex(1);
    image = DrawDocument();
    for (const QPoint& p : squareCentres(1))
        EXPECT_TRUE(SameColour(image.pixel(p), kBlue)) << p.x() << "," << p.y();
    for (const QPoint& p : squareCentres(0))
        EXPECT_TRUE(SameColour(image.pixel(p), kWhite)) << p.x() << "," << p.y();
}

TEST_F(CanvasPaintTest, SortModeNumbersEveryToolAndASwitchedOffToolKeepsOnlyItsBox)
{
    Put(new MarkToolRectangle(-30, -30, 10, 10));
    Put(new MarkToolRectangle(0, 0, 10, 10));
    Put(new MarkToolLine({QPointF(20, 20), QPointF(30, 25)}));
    (*Doc())[1]->GetTool()->SetWork(false);
    Doc()->UnselectAll();
    view->Sort();
    EXPECT_EQ(view->GetOperatorOnView(), OperatorSort);
    EXPECT_EQ(Doc()->GetSortList(), (QVector<int>{0, 1, 2}));
    const QImage image = DrawDocument();
    QVector<QImage> boxes;
    for (int i = 0; i < 3; ++i) {
        const QRect box = Doc()->GetSortRect((*Doc())[i], view.get());
        EXPECT_EQ(box.size(), QSize(20, 14));
        EXPECT_TRUE(SameColour(image.pixel(box.topLeft()), kBlue)) << i;
        const QImage inside = image.copy(box);
        int white = 0;
        for (int y = 0; y < inside.height(); ++y)
            for (int x = 0; x < inside.width(); ++x)
                white += SameColour(inside.pixel(x, y), kWhite) ? 1 : 0;
        EXPECT_GT(white, 3) << "number " << i + 1;
        boxes << inside;
    }
    EXPECT_NE(boxes[0], boxes[1]);
    EXPECT_NE(boxes[1], boxes[2]);
    // The switched-off rectangle itself is not drawn.
    EXPECT_TRUE(SameColour(image.pixel(WindowPixel(QPointF(0, 5))), kWhite));

    // A change in sort mode restarts the numbering instead of reading past
    // the end of the old numbers.
    view->AddMarkPoint(QPointF(35, -35));
    Grab();
    EXPECT_EQ(Doc()->GetSortList(), (QVector<int>{0, 1, 2, 3}));
}

TEST_F(CanvasPaintTest, DisplayingSwitchesTheSelectedToolsAndDrawsThemAtOnce)
{
    Put(new MarkToolRectangle(-20, -20, 10, 10));
    Put(new MarkToolRectangle(10, 10, 10, 10));
    Doc()->SelectItems({1});
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.translate(Window(QPointF(0, 0)));
        painter.scale(view->GetScale(), view->GetScale());
        painter.setPen(QPen(QBrush(Qt::black), 1.0 / view->GetScale()));
        Doc()->DisplayTools(painter, view.get(), true);
        Doc()->DisplayTools(painter, nullptr, false);
    }
    EXPECT_TRUE(SameColour(image.pixel(WindowPixel(QPointF(20, 15))), LayerColour(0)));
    EXPECT_TRUE(SameColour(image.pixel(WindowPixel(QPointF(-10, -15))), kWhite));
    EXPECT_TRUE((*Doc())[1]->GetTool()->IsWork());

    QPainter painter(&image);
    Doc()->DisplayTools(painter, view.get(), false);
    EXPECT_FALSE((*Doc())[1]->GetTool()->IsWork());
    EXPECT_TRUE((*Doc())[0]->GetTool()->IsWork());
}

// A canvas keeps a picture of its field and tools between paints; after any
// change its grab must equal that of a new canvas showing the same document.
TEST_F(CanvasPaintTest, ThePictureKeptBetweenPaintsFollowsEveryChange)
{
    Put(new MarkToolRectangle(-30, -30, 20, 10));
    Put(new MarkToolLine({QPointF(0, 0), QPointF(20, 10), QPointF(30, -20)}));
    Put(new MarkToolRectangle(5, 15, 10, 10));
    Doc()->UnselectAll();
    const auto expectSameAsNewCanvas = [&](const char* change) {
        QRulerView fresh;
        fresh.resize(kWidth, kHeight);
        fresh.ResetView();
        for (int i = 0; i < view->GetZoomCount(); ++i)
            fresh.Enlarge(true);
        *fresh.GetLayerParams() = *view->GetLayerParams();
        fresh.GetMarkTools()->CopyData(*Doc());
        EXPECT_TRUE(Grab() == fresh.grab().toImage().convertToFormat(QImage::Format_RGB32)) << change;
    };
    Grab();
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    QVector<FillParam> fills(3);
    fills[0].m_bEnable = true;
    fills[0].m_nLayer = 6;
    const Change changes[] = {
        {"move", [&] { (*Doc())[0]->Move(3, 2, false); }},
        {"switch off", [&] { (*Doc())[1]->GetTool()->SetWork(false); }},
        {"layer", [&] { (*Doc())[2]->GetTool()->SetLayerNumber(5); }},
        {"fill", [&] { (*Doc())[2]->GetTool()->SetFillParam(fills, true, false, true); }},
        {"points", [&] { (*Doc())[1]->GetTool()->SetParam(QVector<QPointF>{{-5, -5}, {5, 5}}); }},
        {"switch on", [&] { (*Doc())[1]->GetTool()->SetWork(true); }},
        {"layer colour", [&] {
             LayerData* layer = nullptr;
             view->GetLayerParams()->GetLayerData(0, layer);
             layer->ColorG = 200;
         }},
        {"zoom", [&] { view->Enlarge(true); }},
        {"delete", [&] { Doc()->RemoveAt(0); }},
        {"undo", [&] { view->AddContainer(); view->Undo(); }},
    };
    for (const Change& c : changes) {
        c.apply();
        expectSameAsNewCanvas(c.name);
    }
}

} // namespace
