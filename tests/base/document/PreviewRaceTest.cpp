// A looping red-light preview while another thread moves the objects, as the
// canvas does with the arrow keys: every polyline the card receives must be
// a whole object at one of its positions, never a mix of two.
#include "MarkTool.h"
#include "MarkToolCircle.h"
#include "MarkToolLine.h"
#include "MarkToolRectangle.h"
#include "MarkingTestSupport.h"
#include "QRulerView.h"
#include "SystemParam.h"
#include "WorkerThreads.h"

#include <QMutexLocker>
#include <QThread>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>

namespace {

const double kStep = 30;     // objects jump between x and x + kStep
const int kMoves = 200;
const int kFillLayer = 3;

class PreviewRaceTest : public MarkingFixture
{
};

// Whether every point lies in the box shifted by 0 or kStep, the same for all.
bool WholeAtOnePosition(const QVector<QPointF>& points, const QRectF& box)
{
    for (double shift : {0.0, kStep}) {
        const QRectF at = box.translated(shift, 0).adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
        bool all = true;
        for (const QPointF& p : points)
            all = all && at.contains(p);
        if (all)
            return true;
    }
    return false;
}

TEST_F(PreviewRaceTest, MovingObjectsDuringALoopingPreviewNeverTearsAPolyline)
{
    // The position notes make the loop read each object's bounds and first point too.
    SystemParam::Instance()->SetSaveDebug(true);
    SystemParam::Instance()->InitSaveLogBit();
    QRulerView view;
    MarkShapeContainer& doc = *view.GetMarkTools();
    auto* square = new MarkToolRectangle(-45, -40, 10, 10);
    QVector<FillParam> fills(3);
    fills[0].m_bEnable = true;
    fills[0].m_dbDistance = 0.5;
    fills[0].m_nLayer = kFillLayer;
    square->SetFillParam(fills, true, false, true);
    doc.AddMarkTool(new MarkTool(square));
    doc.AddMarkTool(new MarkTool(new MarkToolLine({QPointF(-45, 0), QPointF(-40, 5), QPointF(-35, 0)})));
    auto* circle = new MarkToolCircle(QPointF(-40, 30), 5, 5, 0, 360);
    circle->SetLayerNumber(1);
    doc.AddMarkTool(new MarkTool(circle));
    const QVector<QRectF> boxes = {QRectF(-45, -40, 10, 10), QRectF(-45, 0, 10, 5),
                                   QRectF(-45, 25, 10, 10)};
    const QVector<int> sizes = {5, 3, 73};

    std::atomic<int> polylines{0};
    std::atomic<int> torn{0};
    card.recordPolylines = false;
    card.onPolyline = [&](const QVector<QPointF>& points, int layer) {
        ++polylines;
        const int object = layer == kFillLayer ? 0 : (layer == 1 ? 2 : (points.size() == 3 ? 1 : 0));
        const bool sizeOk = layer == kFillLayer || points.size() == sizes[object];
        if (!sizeOk || !WholeAtOnePosition(points, boxes[object]))
            ++torn;
    };

    auto seen = [&](int count) {
        for (int i = 0; i < 20000 && polylines.load() < count; ++i)
            QThread::usleep(100);
    };
    bool result = true;
    RunInWorkers({[&] { result = Run(doc, MarkType_RedLight, false, true); },
                  [&] {
                      seen(1);
                      for (int move = 0; move < kMoves; ++move) {
                          const double dx = move % 2 == 0 ? kStep : -kStep;
                          {
                              QMutexLocker paint(view.GetPaintLock());
                              for (int i = 0; i < doc.Size(); ++i)
                                  doc[i]->GetTool()->Transform(QMatrix(1, 0, 0, 1, dx, 0));
                          }
                          doc.UpdateRedViewTools();
                          // Let the preview take some of the objects before the next move.
                          seen(polylines.load() + 2);
                      }
                      card.SetMarkStaus(MarkStatus_Stop);
                      card.StopMark();
                  }},
                 120000);

    EXPECT_FALSE(result);
    EXPECT_GT(polylines.load(), kMoves);
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
