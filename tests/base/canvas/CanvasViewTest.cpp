// The canvas's mapping between millimetres and pixels, zoom, pan and the
// selection position it reports.
#include "MarkShapeContainer.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"
#include "ProgramDirFixture.h"
#include "QRulerView.h"
#include "SystemParam.h"
#include "WorkerThreads.h"

#include <QSignalSpy>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

const int kWidth = 824;
const int kHeight = 624;

class CanvasViewTest : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        SystemParam::Init();
        MakeView(false, false);
    }

    // Inversion is set before the view is built, and the view is rebuilt each time, so each case
    // starts from a fresh reset. The resize comes before ResetView because every expected pixel in
    // these tests assumes an 824 x 624 widget.
    void MakeView(bool invertX, bool invertY)
    {
        SystemParam::Instance()->SetInvertX(invertX);
        SystemParam::Instance()->SetInvertY(invertY);
        view = std::make_unique<QRulerView>();
        view->resize(kWidth, kHeight);
        view->ResetView();
    }

    QPointF FieldCentre() const { return SystemParam::Instance()->GetCanvasRect().center(); }

    // The default tolerance is 1e-9 for exact mappings; the zoom and fit tests pass 1e-6.
    void ExpectNear(QPointF actual, QPointF expected, double tolerance = 1e-9)
    {
        EXPECT_NEAR(actual.x(), expected.x(), tolerance);
        EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    }

    std::unique_ptr<QRulerView> view;
};

TEST_F(CanvasViewTest, AResetViewShowsTheFieldCentreInTheDrawingArea)
{
    // After a reset, one millimetre is 6 pixels and labels fall every 10 mm with no decimals. The
    // field centre maps to ((824 - 24) / 2, (624 - 24) / 2) = (400, 300).
    EXPECT_DOUBLE_EQ(view->GetScale(), 6);
    EXPECT_DOUBLE_EQ(view->GetTickSpacing(), 6);
    EXPECT_DOUBLE_EQ(view->GetLabelStep(), 10);
    EXPECT_EQ(QRulerView::DecimalPlaces(view->GetLabelStep()), 0);
    ExpectNear(view->MirrorPos2WindPos(FieldCentre()), QPointF((kWidth - 24) / 2.0, (kHeight - 24) / 2.0));
}

TEST_F(CanvasViewTest, MappingRoundTripsAndFollowsTheAxisInversion)
{
    struct Case {
        bool invertX, invertY;
        QPointF step;   // window movement of one millimetre along +X and +Y
    };
    // Each inverted axis flips the sign of the 6-pixel step for one millimetre along it.
    const Case cases[] = {{false, false, QPointF(6, 6)}, {true, false, QPointF(-6, 6)},
                          {false, true, QPointF(6, -6)}, {true, true, QPointF(-6, -6)}};
    for (const Case& c : cases) {
        MakeView(c.invertX, c.invertY);
        const QPointF origin = view->MirrorPos2WindPos(QPointF(0, 0));
        const QPointF moved = view->MirrorPos2WindPos(QPointF(1, 1));
        ExpectNear(moved - origin, c.step);
        ExpectNear(view->WindPos2MirrorPos(view->MirrorPos2WindPos(QPointF(12.5, -7))), QPointF(12.5, -7));

        const QRectF window = view->MirrorRect2WindRect(QRectF(0, 0, 10, 5));
        EXPECT_NEAR(window.width(), 60, 1e-9);
        EXPECT_NEAR(window.height(), 30, 1e-9);
        // Mapping a rectangle back is not normalised, so an inverted axis gives a negative width
        // or height, e.g. -10 for the 60-pixel width.
        const QRectF back = view->WindRect2MirrorRect(window);
        EXPECT_NEAR(back.width(), c.invertX ? -10 : 10, 1e-9);
        EXPECT_NEAR(back.height(), c.invertY ? -5 : 5, 1e-9);
    }
    // A size of 1.9 mm is 11.4 pixels and comes out as 11, keeping its sign.
    EXPECT_EQ(view->MirrorSizeToDevice(QSizeF(1.9, -1.9)), QSizeF(11, -11));
}

TEST_F(CanvasViewTest, ZoomStopsAtItsLimitsAndLabelsFollowOneTwoFive)
{
    QVector<double> steps;
    // Seventy steps overrun the limit; the zoom count stops at 65. Only the changes of label step
    // are kept, giving the 10, 5, 2, 1 sequence.
    for (int i = 0; i < 70; ++i) {
        view->Enlarge(true);
        if (steps.isEmpty() || steps.last() != view->GetLabelStep())
            steps << view->GetLabelStep();
    }
    EXPECT_EQ(view->GetZoomCount(), 65);
    ASSERT_GE(steps.size(), 8);
    const double expectedIn[] = {10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(steps[i], expectedIn[i], 1e-12) << i;
    EXPECT_EQ(QRulerView::DecimalPlaces(0.05), 2);
    const double scale = view->GetScale();
    // A further step at the limit leaves the scale as it was.
    view->Enlarge(true);
    EXPECT_DOUBLE_EQ(view->GetScale(), scale);

    view->ResetView();
    EXPECT_DOUBLE_EQ(view->GetLabelStep(), 10);
    steps.clear();
    // Zooming out stops at a count of -41, with label steps growing 10, 20, 50, 100, 200.
    for (int i = 0; i < 50; ++i) {
        view->Enlarge(false);
        if (steps.isEmpty() || steps.last() != view->GetLabelStep())
            steps << view->GetLabelStep();
    }
    EXPECT_EQ(view->GetZoomCount(), -41);
    ASSERT_GE(steps.size(), 5);
    const double expectedOut[] = {10, 20, 50, 100, 200};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(steps[i], expectedOut[i], 1e-9) << i;
    // Ticks always stay between 4 and 10 pixels apart.
    EXPECT_GE(view->GetTickSpacing(), 4);
    EXPECT_LE(view->GetTickSpacing(), 10);
}

TEST_F(CanvasViewTest, AZoomStepKeepsThePointUnderTheCursor)
{
    for (bool zoomIn : {true, false}) {
        // The cursor is given in widget pixels, and the matching mapped position is 12 less on
        // each axis. So the document point shown at (688, 138) must still be there after a step in
        // either direction.
        const QPointF p(700, 150);
        const QPointF shown(p.x() - 12, p.y() - 12);
        const QPointF document = view->WindPos2MirrorPos(shown);
        view->Enlarge(zoomIn, p);
        ExpectNear(view->MirrorPos2WindPos(document), shown, 1e-6);
    }
}

TEST_F(CanvasViewTest, OneWheelEventIsOneStepWhateverItsSize)
{
    // A delta of 720 is still one step in, taking the count to 1. Both -1 and 0 step out, going
    // from 1 to 0 and then to -1.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(400, 300), QPointF(400, 300), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.get(), &event);
    };
    wheel(720);
    EXPECT_EQ(view->GetZoomCount(), 1);
    wheel(-1);
    wheel(0);
    EXPECT_EQ(view->GetZoomCount(), -1);
}

TEST_F(CanvasViewTest, ZoomingToARectangleFitsAndCentresIt)
{
    const double scale = view->GetScale();
    // A rectangle of zero width gives nothing to fit, so the scale stays.
    view->EnlargeRectangle(QRectF(0, 0, 0, 10));
    EXPECT_DOUBLE_EQ(view->GetScale(), scale);

    const QRectF target(10, 10, 20, 5);
    // The 20 x 5 mm target is limited by its width: it fills between 80 % and all of the 800-pixel
    // drawing width and is centred on (424, 324).
    view->EnlargeRectangle(target);
    const QRectF window = view->MirrorRect2WindRect(target);
    EXPECT_LT(window.width(), kWidth - 24);
    EXPECT_GT(window.width(), (kWidth - 24) * 0.8);
    ExpectNear(window.center(), QPointF(kWidth / 2 + 12, kHeight / 2 + 12), 1e-6);
}

TEST_F(CanvasViewTest, ZoomingToASinglePointOnlyPans)
{
    MarkShapeContainer* doc = view->GetMarkTools();
    view->ScaleSelectObjRegion();
    doc->AddMarkTool(new MarkTool(new MarkToolPoint(30, -20)));
    const double scale = view->GetScale();
    // A lone point has no extent to fit, so the scale is kept and the point is centred with
    // integer halves: 12 + 823 / 2 = 423 and 12 + 623 / 2 = 323.
    view->ScaleSelectObjRegion();
    EXPECT_DOUBLE_EQ(view->GetScale(), scale);
    ExpectNear(view->MirrorPos2WindPos(QPointF(30, -20)),
               QPointF(12 + (kWidth - 1) / 2, 12 + (kHeight - 1) / 2));
}

TEST_F(CanvasViewTest, PointsCloserThanAThousandthAreEqual)
{
    // The threshold is 0.001: a difference of 0.0009 on each axis is equal, while 0.001 is not.
    EXPECT_TRUE(QRulerView::EqulaPt(QPointF(0, 0), QPointF(0.0009, -0.0009)));
    EXPECT_FALSE(QRulerView::EqulaPt(QPointF(0, 0), QPointF(0.001, 0)));
    EXPECT_EQ(QRulerView::DecimalPlaces(10), 0);
    EXPECT_EQ(QRulerView::DecimalPlaces(0.5), 1);
    // 1e-9 gives 0 places and 0.123456 gives 6, so tiny values are not counted digit by digit.
    EXPECT_EQ(QRulerView::DecimalPlaces(1e-9), 0);
    EXPECT_EQ(QRulerView::DecimalPlaces(0.123456), 6);
}

TEST_F(CanvasViewTest, TheSelectionPositionIsTakenAtTheBasePoint)
{
    struct Case {
        bool invertX, invertY;
        BasePoint base;
        QPointF expected;
    };
    // The selection spans x 0..10 and y 0..4.
    const Case cases[] = {
        {false, false, BasePointTopLeft, QPointF(0, 0)},
        {false, false, BasePointCenter, QPointF(5, 2)},
        {false, false, BasePointBottomRight, QPointF(10, 4)},
        {false, false, BasePointRight, QPointF(10, 2)},
        {true, false, BasePointTopLeft, QPointF(10, 0)},
        {false, true, BasePointTopLeft, QPointF(0, 4)},
        {true, true, BasePointBottom, QPointF(5, 0)},
    };
    for (const Case& c : cases) {
        MakeView(c.invertX, c.invertY);
        double x, y, w, h, angle;
        // A fresh view has no selection, and the call reports false.
        EXPECT_FALSE(view->GetSelectObjPos(x, y, w, h, angle));
        view->GetMarkTools()->AddMarkTool(new MarkTool(new MarkToolRectangle(0, 0, 10, 4)));
        view->SetBasePoint(c.base);
        ASSERT_TRUE(view->GetSelectObjPos(x, y, w, h, angle));
        // Inversion moves the base point. With X inverted, the screen's left edge is x = 10, so
        // top-left reads (10, 0).
        EXPECT_EQ(QPointF(x, y), c.expected) << c.base << " " << c.invertX << c.invertY;
        EXPECT_DOUBLE_EQ(w, 10);
        EXPECT_DOUBLE_EQ(h, 4);
        EXPECT_DOUBLE_EQ(angle, 0);
    }
}

TEST_F(CanvasViewTest, AnAddedToolTakesTheCurrentLayerAndTheSelection)
{
    MarkShapeContainer* doc = view->GetMarkTools();
    doc->AddMarkTool(new MarkTool(new MarkToolPoint(1, 1)));
    // The layer is set without moving existing tools. The tool added through the view then takes
    // layer 9 and becomes the only selection and base selection.
    view->SetCurrentLayerWithOutChangeLayer(9);
    view->AddMarkTool(new MarkTool(new MarkToolPoint(2, 2)));
    ASSERT_EQ(doc->Size(), 2);
    EXPECT_EQ((*doc)[1]->GetTool()->GetLayerNumber(), 9);
    EXPECT_EQ(doc->GetSelectedIndex(), QVector<int>{1});
    EXPECT_EQ(doc->GetBaseSelectedIndex(), 1);
    EXPECT_EQ(view->GetSelectedToolCnt(), 1);
    EXPECT_EQ(doc->GetOwerView(), view.get());
}

TEST_F(CanvasViewTest, RepaintsAskedFromAnotherThreadGoThroughTheGuiThread)
{
    QSignalSpy whole(view.get(), qOverload<>(&QRulerView::UpdateClientRect));
    QSignalSpy region(view.get(), qOverload<const QRegion&>(&QRulerView::UpdateClientRect));
    // A repaint asked on the GUI thread emits no whole-canvas signal.
    view->UpdateRect();
    EXPECT_EQ(whole.count(), 0);
    // The counts are checked after RunInWorker returns, so each call from the worker must have
    // emitted its own overload of the signal exactly once.
    RunInWorker([&] {
        view->GetMarkTools()->RepaintOwerView();
        view->GetMarkTools()->RepaintOwerView(QRegion(0, 0, 5, 5));
    });
    EXPECT_EQ(whole.count(), 1);
    EXPECT_EQ(region.count(), 1);
}

} // namespace
