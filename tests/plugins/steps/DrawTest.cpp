// Steps on the canvas: icons of a fixed size at the anchor, the camera's
// shapes in their layers' colours, and the rectangles a click hits.
#include "StepsTestSupport.h"

#include "MarkToolCCD.h"
#include "MarkToolCursor.h"
#include "MarkToolDelay.h"
#include "MarkToolInput.h"
#include "MarkToolMotion.h"
#include "MarkToolOutput.h"
#include "MarkToolSetMotionPos.h"
#include "QRulerView.h"

#include <QImage>
#include <QPainter>
#include <atomic>
#include <thread>

namespace {
// White paper that Draw fills each image with before painting. Inked and Count treat exactly this
// value as blank, so a tool that paints pure white would leave no trace in either.
const QRgb kPaper = qRgb(255, 255, 255);

// Each test gets a 400 by 300 view with layer 0 green and layer 3 blue. The camera test looks for
// those two colours: green for the circle, which sets no number, and blue around the dot, whose
// m_nNumber is 3.
class DrawTest : public StepFixture
{
protected:
    void SetUp() override
    {
        StepFixture::SetUp();
        // The widget size becomes the image size in Draw, and so the area Inked and Count scan.
        view.resize(400, 300);
        SetLayerColour(0, Qt::green);
        SetLayerColour(3, Qt::blue);
    }

    void SetLayerColour(int layer, QColor colour)
    {
        // A reference into the view's layer table, so the colour written here is the one the tool
        // later reads through the view.
        LayerData& data = view.GetLayerParams()->m_LayerData[layer];
        data.ColorR = colour.red();
        data.ColorG = colour.green();
        data.ColorB = colour.blue();
    }

    // The tool drawn as the canvas draws its objects: millimetres mapped to
    // widget pixels by the painter.
    QImage Draw(IMarkToolBase& tool)
    {
        QImage image(view.size(), QImage::Format_RGB32);
        image.fill(kPaper);
        QPainter painter(&image);
        // Two mapped points give the scale and offset. For example, if (0,0) lands at (200,150)
        // and (1,1) at (204,146), unit is (4,-4) and x millimetres are painted at 200 + 4x. The
        // diagonal matrix carries no rotation or shear.
        const QPointF origin = view.MirrorPos2WindPos(QPointF(0, 0));
        const QPointF unit = view.MirrorPos2WindPos(QPointF(1, 1)) - origin;
        painter.setTransform(QTransform(unit.x(), 0, 0, unit.y(), origin.x(), origin.y()));
        tool.Draw(painter, &view);
        return image;
    }

    // The smallest rectangle holding every pixel that is not paper.
    static QRect Inked(const QImage& image)
    {
        // A default QRect is null, and a union with a null rect yields the other rect. An
        // all-paper image therefore returns a null rect, which the tests check with isNull.
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != kPaper)
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    static int Count(const QImage& image, QRgb colour)
    {
        // The comparison adds 1 for each matching pixel.
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    }

    QRulerView view;
};
}

// Six step types must ink exactly a 20 by 20 pixel square centred on the anchor's widget position,
// both at the base zoom and after one enlargement.
TEST_F(DrawTest, IconsKeepTheirSizeAtEveryZoom)
{
    MarkToolOutput output;
    MarkToolInput input;
    MarkToolDelay delay;
    MarkToolCursor cursor;
    MarkToolMotion motionStep;
    MarkToolSetMotionPos setPos;
    for (StepTool* step : std::initializer_list<StepTool*>{&output, &input, &delay, &cursor, &motionStep, &setPos}) {
        SCOPED_TRACE(step->GetToolClassName().toStdString());
        // A fractional anchor puts the centre between pixels. The expected corner uses int(),
        // which truncates toward zero.
        step->SetAnchor(QPointF(10.3, -4.6));
        for (int zoom = 0; zoom < 2; ++zoom) {
            // The enlargement is undone at the end of the pass, so every step starts its first
            // pass at the base zoom.
            if (zoom == 1)
                view.Enlarge(true);
            const QPointF at = view.MirrorPos2WindPos(step->Anchor());
            EXPECT_EQ(Inked(Draw(*step)), QRect(int(at.x() - 10), int(at.y() - 10), 20, 20));
            if (zoom == 1)
                view.Enlarge(false);
        }
    }
    // The jump cursor, and a camera step with no shapes, draw nothing at all.
    MarkToolJumCursor jump;
    EXPECT_TRUE(Inked(Draw(jump)).isNull());
    MarkToolCCD camera;
    EXPECT_TRUE(Inked(Draw(camera)).isNull());
}

TEST_F(DrawTest, TheCameraStepDrawsItsShapesInTheirLayersColours)
{
    MarkToolCCD camera;
    camera.setMarkShapeContainer(&doc);
    CCDData circle;
    circle.m_nKind = CCDData::ValuePoints;
    circle.m_vValuePoints = {QPointF(-20, 0)};
    circle.m_vValues = {5};
    CCDData dot;
    dot.m_nKind = CCDData::Points;
    dot.m_nNumber = 3;
    dot.m_vPoints = {QPointF(20, 0)};
    CCDBufdata record;
    record.m_nKind = CCDBufdata::Shapes;
    record.m_vShapes = {circle, dot};
    camera.CCDMarkData(record, &layers);

    for (int zoom = 0; zoom < 2; ++zoom) {
        if (zoom == 1)
            view.Enlarge(true);
        const QImage image = Draw(camera);
        // Only checks that some green is present. The circle's exact pixels are not pinned down.
        EXPECT_GT(Count(image, qRgb(0, 255, 0)), 0);
        // The dot's box: 4 x 4 pixels and its outline in the element's layer
        // colour, whatever the zoom; the cross around it is black.
        const QPoint at = view.MirrorPos2WindPos(QPointF(20, 0)).toPoint();
        // The 7 by 7 window reaches 3 pixels past the dot's rounded centre on each side, so a 4 by
        // 4 box lands inside it at either zoom.
        EXPECT_GE(Count(image.copy(at.x() - 3, at.y() - 3, 7, 7), qRgb(0, 0, 255)), 16);
        // A 4 by 3 strip just right of the box must hold some black, an arm of the cross.
        EXPECT_GT(Count(image.copy(at.x() + 3, at.y() - 1, 4, 3), qRgb(0, 0, 0)), 0);
        // The 10 by 16 strip is 160 pixels, all of them paper. Nothing is drawn 8 to 17 pixels
        // right of the dot, at either zoom.
        EXPECT_EQ(Count(image.copy(at.x() + 8, at.y() - 8, 10, 16), kPaper), 160);
    }
}

TEST_F(DrawTest, BoundsAreTheAnchorOrTheUnionOfTheShapes)
{
    MarkToolDelay delay;
    delay.SetAnchor(QPointF(3, 4));
    // With no shapes, the bounds are an empty rectangle at the anchor.
    EXPECT_EQ(delay.BoundRect(), QRectF(3, 4, 0, 0));
    delay.Transform(QMatrix(1, 0, 0, 1, 10, 0));
    EXPECT_EQ(delay.Anchor(), QPointF(13, 4));

    // The step's anchor is (1,1), as the next check and the translated anchor (11,1) show.
    MarkToolCCD camera(1, 1);
    camera.setMarkShapeContainer(&doc);
    EXPECT_EQ(camera.BoundRect(), QRectF(1, 1, 0, 0));
    auto apply = [&](const QVector<CCDData>& shapes) {
        CCDBufdata record;
        record.m_nKind = CCDBufdata::Shapes;
        record.m_vShapes = shapes;
        camera.CCDMarkData(record, &layers);
    };
    CCDData circle;
    circle.m_nKind = CCDData::ValuePoints;
    circle.m_vValuePoints = {QPointF(10.7, -3.2)};
    circle.m_vValues = {2.5};
    apply({circle});
    // The circle spans x 8.2 to 13.2 and y -5.7 to -0.7. The expected edges 8, 13, -5 and 0 are
    // those values truncated toward zero.
    EXPECT_EQ(camera.BoundRect(), QRectF(8, -5, 5, 5));

    // A single point has no area: the anchor again.
    CCDData point;
    point.m_nKind = CCDData::Points;
    point.m_vPoints = {QPointF(4, 4)};
    apply({point});
    EXPECT_EQ(camera.BoundRect(), QRectF(1, 1, 0, 0));

    CCDData lines;
    lines.m_nKind = CCDData::Polylines;
    lines.m_vPolylines = {{QPointF(-1, -1), QPointF(2, 3)}};
    apply({point, lines, circle});
    // The point adds nothing. The polyline spans -1..2 by -1..3 and the circle 8..13 by -5..0, so
    // the union is x -1..13 (width 14) and y -5..3 (height 8).
    EXPECT_EQ(camera.BoundRect(), QRectF(-1, -5, 14, 8));

    // Moving the step moves its anchor; the shapes stay.
    camera.Transform(QMatrix(1, 0, 0, 1, 10, 0));
    EXPECT_EQ(camera.Anchor(), QPointF(11, 1));
    // The bounds still come from the shapes, unmoved by the translation.
    EXPECT_EQ(camera.BoundRect(), QRectF(-1, -5, 14, 8));
}

// Run under the thread checker: the canvas draws the shapes while the
// marking thread replaces them.
TEST_F(DrawTest, ShapesAreReplacedWhileTheCanvasDrawsThem)
{
    MarkToolCCD camera;
    camera.setMarkShapeContainer(&doc);
    std::atomic<bool> done{false};
    std::thread marking([&] {
        for (int i = 0; i < 200; ++i) {
            CCDData circle;
            circle.m_nKind = CCDData::ValuePoints;
            circle.m_vValuePoints = {QPointF(i % 10, 0)};
            circle.m_vValues = {1.0 + i % 3};
            CCDBufdata record;
            record.m_nKind = CCDBufdata::Shapes;
            record.m_vShapes = {circle, circle};
            camera.CCDMarkData(record, &layers);
        }
        done = true;
    });
    int draws = 0;
    // `draws == 0` forces at least one draw even if the marking thread finishes before the loop
    // first runs.
    while (!done || draws == 0) {
        Draw(camera);
        camera.BoundRect();
        ++draws;
    }
    marking.join();
    // Each of the 200 records holds two circles. A final count of 2 shows that a record replaces
    // the stored shapes instead of adding to them.
    EXPECT_EQ(camera.CCDDatas().size(), 2);
}
