// What one store of the run counter costs: "Marking.ini" is stored after every
// pass of a run, on the GUI thread, through the settings accessor. Measured
// beside a plain Qt settings sync of the same file, the way it was stored
// before every store went through the checked writer: the store may cost no
// more than that (one lock, one commit, a disk sync each).
//
// The file lives in a folder under the working directory, not in the system
// temp folder, which may be in memory where a disk sync costs nothing.

#include "BenchMain.h"
#include "ProfIniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const int kStores = 100;

QString CounterFile(const QTemporaryDir& folder)
{
    return folder.filePath(QStringLiteral("Marking.ini"));
}

void BM_RunCounterThroughPlainSettings(benchmark::State& state)
{
    const QTemporaryDir folder(QDir::current().filePath(QStringLiteral("stores-bench-XXXXXX")));
    int count = 0;
    for (auto _ : state) {
        QSettings counter(CounterFile(folder), QSettings::IniFormat);
        counter.setValue(QStringLiteral("MarkCnt"), ++count);
        counter.sync();
        if (counter.status() != QSettings::NoError)
            state.SkipWithError("the counter was not stored");
    }
}
BENCHMARK(BM_RunCounterThroughPlainSettings)->Iterations(kStores)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RunCounterStore(benchmark::State& state)
{
    const QTemporaryDir folder(QDir::current().filePath(QStringLiteral("stores-bench-XXXXXX")));
    int count = 0;
    for (auto _ : state) {
        ProfIniFile counter(CounterFile(folder));
        if (!counter.WriteInt(QString(), QStringLiteral("MarkCnt"), ++count))
            state.SkipWithError("the counter was not stored");
    }
}
BENCHMARK(BM_RunCounterStore)->Iterations(kStores)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
