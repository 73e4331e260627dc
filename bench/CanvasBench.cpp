// The canvas on a large document: a 1920 x 1080 canvas after a view reset,
// 10,000 polylines of 100 points (1,000,000 edge points) tiled over the
// 100 x 100 mm field on four layers, every tenth closed and filled at 0.1 mm.
// Targets on one core (taskset -c 0): a full repaint (nothing selected, and
// everything selected) 50 ms (a repaint reuses the picture of an unchanged
// document; "AfterAChange" draws it anew), a click's hit test 1 ms, a rubber band over a
// quarter of the objects 10 ms, recording an undo copy 100 ms, an undo with
// the list rebuilt 100 ms. "rss_mb" is the resident memory with the document
// and its 16 history copies ("rss_before_copies_mb" before the copies).

#include "BenchMain.h"
#include "LargeDocument.h"
#include "ProgramDir.h"
#include "QRulerView.h"
#include "SystemParam.h"
#include "TempProgramDir.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using LargeDocument::kFieldMm;
using LargeDocument::kTilesPerSide;

// Built once; the benchmarks share it.
double ResidentMegabytes();

struct Scene {
    TempProgramDir dir;
    std::unique_ptr<QRulerView> view;
    double documentOnlyMb = 0;

    Scene()
    {
        ProgramDir::setPath(dir.path());
        SystemParam::Init();
        SystemParam::Instance()->SetEnableUserManager(false);
        SystemParam::Instance()->SetCanvas(kFieldMm, kFieldMm, 0, 0);
        view = std::make_unique<QRulerView>();
        view->resize(1920, 1080);
        view->ResetView();
        LargeDocument::Fill(*view->GetMarkTools());
        view->UpdateListView();
        documentOnlyMb = ResidentMegabytes();
        for (int i = 0; i < 16; ++i)
            view->AddContainer();
    }
};

// Made on first use and destroyed before the application object.
std::unique_ptr<Scene> g_scene;

Scene& TheScene()
{
    if (!g_scene)
        g_scene = std::make_unique<Scene>();
    return *g_scene;
}

double ResidentMegabytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

void Repaint(benchmark::State& state, bool selected)
{
    Scene& scene = TheScene();
    MarkShapeContainer* doc = scene.view->GetMarkTools();
    if (selected)
        doc->SelectAll();
    else
        doc->UnselectAll();
    QImage image(scene.view->size(), QImage::Format_RGB32);
    for (auto _ : state)
        scene.view->render(&image);
    doc->UnselectAll();
    state.counters["rss_mb"] = ResidentMegabytes();
}

void BM_RepaintNothingSelected(benchmark::State& state)
{
    Repaint(state, false);
}
BENCHMARK(BM_RepaintNothingSelected)->Unit(benchmark::kMillisecond);

void BM_RepaintAllSelected(benchmark::State& state)
{
    Repaint(state, true);
}
BENCHMARK(BM_RepaintAllSelected)->Unit(benchmark::kMillisecond);

// A paint after one object moved: the picture of the document is drawn anew.
void BM_RepaintAfterAChange(benchmark::State& state)
{
    Scene& scene = TheScene();
    MarkShapeContainer* doc = scene.view->GetMarkTools();
    doc->UnselectAll();
    QImage image(scene.view->size(), QImage::Format_RGB32);
    double step = 0.01;
    for (auto _ : state) {
        (*doc)[0]->Move(step, 0, false);
        step = -step;
        scene.view->render(&image);
    }
}
BENCHMARK(BM_RepaintAfterAChange)->Unit(benchmark::kMillisecond);

// A click on the middle tile's outline, and one on empty space outside the field.
void BM_HitTest(benchmark::State& state)
{
    Scene& scene = TheScene();
    MarkShapeContainer* doc = scene.view->GetMarkTools();
    const int middle = (kTilesPerSide / 2) * kTilesPerSide + kTilesPerSide / 2;
    const QPointF onObject = (*doc)[middle]->BoundRect().center();
    const QPointF point = state.range(0) ? onObject : QPointF(kFieldMm, kFieldMm);
    for (auto _ : state)
        benchmark::DoNotOptimize(doc->selectMarkToolNearPoint(point, scene.view.get()));
    doc->UnselectAll();
}
BENCHMARK(BM_HitTest)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_RubberBandQuarter(benchmark::State& state)
{
    Scene& scene = TheScene();
    MarkShapeContainer* doc = scene.view->GetMarkTools();
    const QRectF band(-kFieldMm / 2, -kFieldMm / 2, kFieldMm / 2, kFieldMm / 2);
    for (auto _ : state)
        doc->selectMarkToolInRect(band);
    state.counters["caught"] = doc->GetSelectedToolCnt();
    doc->UnselectAll();
}
BENCHMARK(BM_RubberBandQuarter)->Unit(benchmark::kMillisecond);

void BM_AddContainer(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.view->AddContainer();
    state.counters["copies"] = scene.view->GetUndoCount();
    state.counters["rss_mb"] = ResidentMegabytes();
    state.counters["rss_before_copies_mb"] = scene.documentOnlyMb;
}
BENCHMARK(BM_AddContainer)->Unit(benchmark::kMillisecond);

// Undo and redo take turns at the end of a full history; each replaces the
// document by a copy and rebuilds the object list.
void BM_Undo(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        bool redo = false;
        bool undo = false;
        scene.view->RedoUndoStatus(redo, undo);
        if (redo)
            scene.view->Redo();
        else
            scene.view->Undo();
    }
    state.counters["rss_mb"] = ResidentMegabytes();
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    return RunBenchmarks<QApplication>(argc, argv, [] {
        g_scene.reset();
        ProgramDir::setPath(QString());
    });
}
