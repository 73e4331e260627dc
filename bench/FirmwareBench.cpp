// Card firmware on the simulated card: a 512 KiB image, signed with a key of
// the benchmark's own, read, checked and written page by page by the update
// worker on NOR and on NAND flash. Reported besides the wall time: the
// progress signals (at most 256) and the GUI thread's longest stall while
// the worker runs (target under 100 ms).

#include "BenchMain.h"
#include "BenchSupport.h"
#include "DownloadThread.h"
#include "ProgramDir.h"
#include "SimCardControl.h"
#include "TQMarkCardLib.h"
#include "TempProgramDir.h"
#include "UpdateKeys.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace {
const int kImageBytes = 512 * 1024;
const QStringList kCardFiles{QStringLiteral("ini/REDuroRiza.cfg"), QStringLiteral("ini/CaliPara.cl")};

struct Bench : SimCardProgramDir {
    UpdateKeys keys;
    QString image;
    bool ready = false;

    Bench()
    {
        if (!Make())
            return;
        ProgramDir::setPath(dir->path());
        QByteArray bytes(kImageBytes, Qt::Uninitialized);
        for (int n = 0; n < bytes.size(); ++n)
            bytes[n] = char((n * 7919) >> 3);
        image = dir->filePath(QStringLiteral("fw.rktqbin"));
        if (!keys.InstallPublicKey(dir->path()) || !dir->writeFile(QStringLiteral("fw.rktqbin"), bytes)
            || !dir->writeFile(QStringLiteral("fw.rktqbin.sig"), keys.Sign(bytes)))
            return;
        ready = true;
    }

    ~Bench()
    {
        TQ_CloseCard();
        ProgramDir::setPath(QString());
    }

    // Each case starts, as the tests do, from a card in its power-on state
    // and the shipped settings: the card library keeps the flash type of the
    // card it opened last in its settings and refuses a card with the other.
    bool Open(int profile)
    {
        TQ_CloseCard();
        sim->Reset();
        for (const QString& file : kCardFiles)
            if (!dir->copyDefault(file))
                return false;
        return sim->SetProfile(profile) == 0 && TQ_InitCard() == 0 && TQ_SetCardParaFile("") == 0;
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

void Flash(benchmark::State& state, int profile)
{
    Bench& bench = Setup();
    if (!bench.ready || !bench.Open(profile)) {
        state.SkipWithError("no simulated card");
        return;
    }
    int progress = 0;
    qint64 longestStall = 0;
    for (auto _ : state) {
        DownloadThread worker;
        worker.SetFilePath(bench.image);
        QObject receiver;
        int result = -1;
        progress = 0;
        QEventLoop loop;
        QObject::connect(&worker, &DownloadThread::updateProcess, &receiver, [&] { ++progress; });
        QObject::connect(&worker, &DownloadThread::downLoadFinish, &receiver, [&](int code) {
            result = code;
            loop.quit();
        });
        // The GUI thread's pulse: the longest gap between two 1 ms ticks.
        QElapsedTimer sinceTick;
        QTimer pulse;
        QObject::connect(&pulse, &QTimer::timeout, &receiver, [&] {
            longestStall = std::max(longestStall, sinceTick.restart());
        });
        pulse.start(1);
        sinceTick.start();
        worker.start();
        loop.exec();
        worker.wait();
        if (result != DownloadThread::Written) {
            state.SkipWithError("the image was not written");
            return;
        }
    }
    state.counters["progress_signals"] = progress;
    state.counters["gui_stall_ms"] = double(longestStall);
}

void BM_FlashNor(benchmark::State& state)
{
    Flash(state, 0x60);
}
BENCHMARK(BM_FlashNor)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FlashNand(benchmark::State& state)
{
    Flash(state, 0x35);
}
BENCHMARK(BM_FlashNand)->Unit(benchmark::kMillisecond)->Iterations(3);
}

int main(int argc, char** argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv, [] {
        g_bench.reset();
    });
}
