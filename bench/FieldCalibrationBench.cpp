// The high-precision correction table of a 65 x 65 grid over a 100 mm range
// on the shipped 100 mm field (every node inside the grid is evaluated):
// barrel distortion with 5 µm measuring noise, and a noisy worst case.

#include "BenchMain.h"
#include "ManualHighCarlibrationData.h"
#include "ProgramDir.h"
#include "TempProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <random>

namespace {

// Sets the store up with a measured 65 x 65 grid; noise in mm.
ManualHighCarlibrationData* Prepare(TempProgramDir& dir, double noise, double barrel)
{
    ProgramDir::setPath(dir.path());
    QDir::setCurrent(dir.path());
    dir.writeFile("ini/REDuroRiza.cfg", "[Calibration]\nTQU1000_NO0_CaliKx=5368627.2\nTQU1000_NO0_CaliKy=5368627.2\n");
    ManualHighCarlibrationData::ResetInstance();
    ManualHighCarlibrationData* s = ManualHighCarlibrationData::Instance();
    s->m_RealArange = 100;
    s->m_Point = 5;
    s->m_PointList.clear();
    std::mt19937 random(5);
    std::normal_distribution<double> error(0.0, noise);
    for (const QPointF& p : s->Calculate(QPointF(-50, -50), 65)) {
        const double r2 = p.x() * p.x() + p.y() * p.y();
        const QPointF measured = p * (1 + barrel * r2) + QPointF(error(random), error(random));
        s->m_PointList << BoxManualData(p, measured);
    }
    return s;
}

void Run(benchmark::State& state, double noise, double barrel, bool write)
{
    TempProgramDir dir;
    ManualHighCarlibrationData* s = Prepare(dir, noise, barrel);
    if (!write)
        QDir().mkpath(dir.filePath("ini/HighPrecisionCali.cl")); // the write is refused at once
    for (auto _ : state)
        benchmark::DoNotOptimize(s->SetCaloPBoxParaFile_Laser(5));
    ManualHighCarlibrationData::ResetInstance();
}

void BM_TableComputation(benchmark::State& state)
{
    Run(state, 0.005, 2e-6, false);
}

void BM_TableComputationAndWrite(benchmark::State& state)
{
    Run(state, 0.005, 2e-6, true);
}

void BM_TableNoisyWorstCase(benchmark::State& state)
{
    Run(state, 0.2, 2e-5, false);
}

}

BENCHMARK(BM_TableComputation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableComputationAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableNoisyWorstCase)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
