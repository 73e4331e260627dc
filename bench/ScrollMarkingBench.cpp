// How far ahead of the card the host runs with scroll marking: 1000 lines of
// 50 mm along Y, 0.05 mm apart, on an old-box card (version 0x46, 200 mm box
// file), carried by axis 1. With scroll marking everything of a task is
// transformed in the flush of TQ_MarkEnd, so the wall time from the first
// vector to the end of TQ_MarkEnd is the host's whole work. The card time
// (the axis runs included) divided by that wall time ("ratio") should be 10
// or more. The simulated card only counts the packs (decoding off).

#include "BenchSupport.h"
#include "SimCardControl.h"
#include "TQMarkCardLib.h"
#include "TempProgramDir.h"

#include <benchmark/benchmark.h>


#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 1000;
constexpr double kLength = 50.0;
constexpr double kPitch = 0.05;

// A 200 mm grid box file: version 1, type 0, and the model's other records
// at their defaults.
const char* const kBoxFile =
    "1 0 0 0 0.0 0.0\n"
    "1 200.0 0 0 0 0 0 0 0 0 1.0 1.0\n"
    "1 0 0 0.0 0.0\n"
    "1 1.0143 1.0143 0.0 0.0\n"
    "1 0 0\n"
    "1 1.0 1.0 20.0 0.0 0.0\n"
    "0 100.0 0 40.0 60.0 221.0 1.0 20.0 0.0 0.0 1.0 1.0\n";

struct Bench : SimCardProgramDir {
    bool ready = false;

    Bench()
    {
        if (!Make())
            return;
        if (!dir->writeFile(QStringLiteral("ini/Default.box"), kBoxFile) ||
            !dir->writeFile(QStringLiteral("ini/Card1AxisPara.ini"),
                            "[AXIS1]\nScrew=5\nPulsePreScrew=1000\nReduce=1\n[SYSTEM]\nMaxVel=100\nMaxAcc=2000\n"))
            return;
        if (sim->SetProfile(0x46) != 0)
            return;
        if (TQ_InitCard() != 0 || TQ_SetCardParaFile("") != 0)
            return;
        TQ_SetRotateMarkPara(1, 0, 30.0, 1.0);
        // One untimed run first: the buffers of a long-running program have grown by then.
        double wall = 0;
        ready = LoadBenchLayer() == 0 && RunPicture(wall) == 0;
    }

    ~Bench()
    {
        TQ_SetRotateMarkPara(0, 0, 30.0, 1.0);
        TQ_CloseCard();
    }

    // The picture; wall receives the microseconds from the first vector to
    // the end of TQ_MarkEnd.
    static int RunPicture(double& wall)
    {
        if (TQ_MarkStart(0, 0, 0) != 0)
            return 1;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLines; ++i) {
            const double x = -kLength / 2 + i * kPitch;
            DOT3 line[2] = {{x, -kLength / 2, 0.0}, {x, kLength / 2, 0.0}};
            TQ_MarkVector(line, 2, 0);
        }
        const int end = TQ_MarkEnd(0);
        wall = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        return end;
    }
};

Bench& Setup()
{
    static Bench bench;
    return bench;
}

void ScrollPicture(benchmark::State& state)
{
    Bench& bench = Setup();
    if (!bench.ready) {
        state.SkipWithError("the simulated card did not open");
        return;
    }
    bench.sim->SetDecoding(0);
    double cardUs = 0.0;
    double wallUs = 0.0;
    for (auto _ : state) {
        double wall = 0.0;
        if (Bench::RunPicture(wall) != 0) {
            state.SkipWithError("the marking task failed");
            break;
        }
        wallUs += wall;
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

BENCHMARK(ScrollPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
