// How far ahead of the card the host runs: a 50 x 50 mm square hatched at
// 0.05 mm (1000 lines, mark 2000 mm/s, jump 5000 mm/s, otherwise the default
// layer) goes through TQ_MarkStart, TQ_MarkVector and TQ_MarkEnd into the
// simulated card. The card consumes in real time, so the card time produced
// divided by the wall time ("ratio") is the host's lead; it should be 50 or
// more. Run with decoding on the simulated card off (the host alone) and on.

#include "BenchSupport.h"
#include "SimCardControl.h"
#include "TQMarkCardLib.h"
#include "TempProgramDir.h"

#include <benchmark/benchmark.h>


#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kLines = 1000;
constexpr double kSide = 50.0;
constexpr double kPitch = 0.05;

int RunHatch()
{
    if (TQ_MarkStart(0, 0, 0) != 0)
        return 1;
    for (int i = 0; i < kLines; ++i) {
        const double y = -kSide / 2 + i * kPitch;
        const double from = (i % 2 == 0) ? -kSide / 2 : kSide / 2;
        DOT3 line[2] = {{from, y, 0.0}, {-from, y, 0.0}};
        TQ_MarkVector(line, 2, 0);
    }
    return TQ_MarkEnd(0);
}

struct Bench : SimCardProgramDir {
    bool ready = false;

    Bench()
    {
        if (!Make() || TQ_InitCard() != 0 || TQ_SetCardParaFile("") != 0)
            return;
        // One untimed run first: the buffers of a long-running program have grown by then.
        ready = LoadBenchLayer() == 0 && RunHatch() == 0;
    }

    ~Bench()
    {
        TQ_CloseCard();
    }

};

Bench& Setup()
{
    static Bench bench;
    return bench;
}

void HatchedSquare(benchmark::State& state)
{
    Bench& bench = Setup();
    if (!bench.ready) {
        state.SkipWithError("the simulated card did not open");
        return;
    }
    bench.sim->SetDecoding(static_cast<int>(state.range(0)));
    double cardUs = 0.0;
    double wallUs = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (RunHatch() != 0) {
            state.SkipWithError("the marking task failed");
            break;
        }
        wallUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        unsigned int markUs = 0;
        TQ_GetMarkTime(&markUs);
        cardUs += markUs;
    }
    bench.sim->SetDecoding(1);
    state.counters["card_ms"] = benchmark::Counter(cardUs / 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wallUs / 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = wallUs > 0 ? cardUs / wallUs : 0.0;
}

} // namespace

BENCHMARK(HatchedSquare)->ArgName("decoding")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
