// The object property panel on the large document with all 10,000 objects
// selected. "ReportToPanelRefresh" is the time from the canvas's selection
// report to the end of the panel's refresh (the reported values alternate,
// so every refresh writes its boxes); target 20 ms. "SelectAllToPanelRefresh"
// is the whole select-all for context: the canvas selects, records its undo
// copy, brings its object list in step and reports, and the panel refreshes.

#include "BenchMain.h"
#include "LargeDocument.h"
#include "MarkToolProperty.h"
#include "ProgramDir.h"
#include "QRulerView.h"
#include "SystemParam.h"
#include "TempProgramDir.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Scene {
    TempProgramDir dir;
    std::unique_ptr<QRulerView> view;
    std::unique_ptr<MarkToolProperty> panel;

    Scene()
    {
        ProgramDir::setPath(dir.path());
        SystemParam::Init();
        SystemParam::Instance()->SetEnableUserManager(false);
        SystemParam::Instance()->SetCanvas(LargeDocument::kFieldMm, LargeDocument::kFieldMm, 0, 0);
        view = std::make_unique<QRulerView>();
        view->resize(1920, 1080);
        view->ResetView();
        LargeDocument::Fill(*view->GetMarkTools());
        view->UpdateListView();
        panel = std::make_unique<MarkToolProperty>();
        panel->SetRulerView(view.get());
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

void BM_ReportToPanelRefresh(benchmark::State& state)
{
    Scene& scene = TheScene();
    QRulerView* view = scene.view.get();
    view->GetMarkTools()->SelectAll();
    double x = 0, y = 0, w = 0, h = 0, angle = 0;
    view->GetSelectObjPos(x, y, w, h, angle);
    const int workType = view->GetSelectObjWorkType();
    const int count = view->GetSelectedToolCnt();
    double shift = 0;
    for (auto _ : state) {
        emit view->SelectChanged(x + shift, y + shift, w + shift, h + shift, angle, workType, count);
        shift = shift == 0 ? 1 : 0;
    }
    state.counters["selected"] = count;
    view->GetMarkTools()->UnselectAll();
}
BENCHMARK(BM_ReportToPanelRefresh)->Unit(benchmark::kMillisecond);

void BM_SelectAllToPanelRefresh(benchmark::State& state)
{
    Scene& scene = TheScene();
    QRulerView* view = scene.view.get();
    for (auto _ : state) {
        state.PauseTiming();
        view->GetMarkTools()->UnselectAll();
        state.ResumeTiming();
        view->SelectAllObj();
    }
    state.counters["selected"] = view->GetSelectedToolCnt();
    view->GetMarkTools()->UnselectAll();
}
BENCHMARK(BM_SelectAllToPanelRefresh)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    return RunBenchmarks<QApplication>(argc, argv, [] {
        g_scene.reset();
        ProgramDir::setPath(QString());
    });
}
