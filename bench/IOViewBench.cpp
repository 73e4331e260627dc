// The IO dialog's live view on the simulated card: one tick reads the card's
// input and output words and the encoder, and repaints the 64 lamps (32
// inputs, 32 outputs) where they changed. Measured with every lamp changing
// at every tick, and with nothing changing. Target: under 2 ms a tick.

#include "BenchMain.h"
#include "BenchSupport.h"
#include "GlassParam.h"
#include "IOCheckedSys.h"
#include "IOOutputSet.h"
#include "IOSetting.h"
#include "LanguageManager.h"
#include "MarkCardInstance.h"
#include "MarkingMParam_TQ.h"
#include "ProgramDir.h"
#include "SimCardControl.h"
#include "SystemParam.h"
#include "TQMarkCard.h"
#include "TQMarkCardLib.h"
#include "TempProgramDir.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimerEvent>

#include <memory>

namespace {

struct Bench : SimCardProgramDir {
    std::unique_ptr<TQMarkCard> card;
    IOSetting* dialog = nullptr;
    bool ready = false;

    Bench()
    {
        if (!Make())
            return;
        ProgramDir::setPath(dir->path());
        LanguageManager::InitLanInstance();
        SystemParam::Init();
        IOOutputSet::Instance()->Read();
        GlassParam::Instance()->ReadParam();
        IOCheckedSys::Instance()->ReadList();
        MarkingMParam_TQ::Instance()->InitParaData();
        IOOutputSet::Instance()->SetOutputInv(false);
        card = std::make_unique<TQMarkCard>();
        MarkCardInstance::SetMarkCardInstance(card.get());
        if (!card->OpenCard())
            return;
        dialog = IOSetting::Instance();
        dialog->show();
        ready = dialog->ViewTimerId() != -1;
    }

    ~Bench()
    {
        delete dialog;
        if (card)
            card->CloseCard();
        MarkCardInstance::SetMarkCardInstance(nullptr);
        ProgramDir::setPath(QString());
    }

    // Puts the word on the card's inputs and outputs and waits until the
    // card's IO thread, which polls every 30 ms, has read it.
    bool Show(uint32_t word)
    {
        sim->SetInputs(word);
        sim->SetOutputs(word);
        return SimCardControl::waitUntil(
            [&] { return card->GetInput() == word && card->GetOutput() == word; }, 1000);
    }

    // One tick of the view, as its timer delivers it, and the repaint of
    // what it changed.
    void Tick()
    {
        QTimerEvent tick(dialog->ViewTimerId());
        QCoreApplication::sendEvent(dialog, &tick);
        QCoreApplication::processEvents();
    }
};

// Torn down before the program ends: the simulated card's own statics go
// first at exit, and closing the card then would reach a card already gone.
std::unique_ptr<Bench> g_bench;

Bench& Setup()
{
    if (!g_bench)
        g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void Ticks(benchmark::State& state, bool allChange)
{
    Bench& bench = Setup();
    uint32_t word = 0x55555555u;
    if (!bench.ready || !bench.Show(word)) {
        state.SkipWithError("no simulated card");
        return;
    }
    bench.Tick();
    for (auto _ : state) {
        if (allChange) {
            state.PauseTiming();
            word = ~word;
            if (!bench.Show(word)) {
                state.SkipWithError("the card's words did not follow");
                return;
            }
            state.ResumeTiming();
        }
        bench.Tick();
    }
}

void BM_IOTickAllLampsChange(benchmark::State& state)
{
    Ticks(state, true);
}
// Each change waits for the card's next poll, hence the fixed count.
BENCHMARK(BM_IOTickAllLampsChange)->Unit(benchmark::kMicrosecond)->Iterations(100);

void BM_IOTickSteady(benchmark::State& state)
{
    Ticks(state, false);
}
BENCHMARK(BM_IOTickSteady)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks<QApplication>(argc, argv, [] {
        g_bench.reset();
    });
}
