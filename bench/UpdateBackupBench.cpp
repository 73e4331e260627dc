// The program's maintenance on large files: the signature check of a 200 MB
// update package (target under 2 s on the 2-core machine) and the backup of
// a 200 MB program folder to a drive folder, run as the window runs it, on a
// worker while the GUI thread waits in its local event loop. Reported beside
// the wall time: the GUI thread's longest stall between two 1 ms ticks
// (target under 100 ms). The data is made in temporary folders.

#include "BenchMain.h"
#include "MarkFileArchive.h"
#include "UpdateKeys.h"
#include "UpdateSignature.h"
#include "WorkerWait.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <random>

namespace {
const int kMiB = 1024 * 1024;
const int kTotalMiB = 200;

// Bytes that compress about as well as a program folder's mix of libraries
// and settings: half random, half repeated text.
QByteArray Filler(int bytes, unsigned seed)
{
    QByteArray data(bytes, Qt::Uninitialized);
    std::mt19937 random(seed);
    const QByteArray text = "[Section]\nKey=Value 0123456789\n";
    for (int n = 0; n < bytes; ++n)
        data[n] = (n / 4096) % 2 ? char(random()) : text[n % text.size()];
    return data;
}

struct Data {
    QTemporaryDir dir;
    UpdateKeys keys;
    QString package;
    QByteArray signature;
    QString program;
    bool ready = false;

    Data()
    {
        if (!dir.isValid() || !keys.InstallPublicKey(dir.path()))
            return;
        const QByteArray bytes = Filler(kTotalMiB * kMiB, 1);
        package = dir.filePath("update.zip");
        QFile file(package);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return;
        file.close();
        signature = keys.Sign(bytes);
        // The program folder: 40 files of 5 MiB in a few sub-folders.
        program = dir.filePath("Orbisk");
        for (int n = 0; n < kTotalMiB / 5; ++n) {
            const QString folder = program + QStringLiteral("/part%1").arg(n % 4);
            QDir().mkpath(folder);
            QFile part(folder + QStringLiteral("/file%1.bin").arg(n));
            const QByteArray content = Filler(5 * kMiB, unsigned(n + 2));
            if (!part.open(QIODevice::WriteOnly) || part.write(content) != content.size())
                return;
        }
        QDir().mkpath(dir.filePath("drive/TQBackup"));
        ready = true;
    }
};

Data& Setup()
{
    static Data data;
    return data;
}

void BM_VerifyPackage200MB(benchmark::State& state)
{
    Data& data = Setup();
    if (!data.ready) {
        state.SkipWithError("no data");
        return;
    }
    const QString key = data.dir.filePath("ini/UpdateKey.pem");
    for (auto _ : state) {
        if (!UpdateSignature::VerifyFile(data.package, data.signature, key)) {
            state.SkipWithError("the signature did not verify");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * qint64(kTotalMiB) * kMiB);
}
BENCHMARK(BM_VerifyPackage200MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FullBackup200MB(benchmark::State& state)
{
    Data& data = Setup();
    if (!data.ready) {
        state.SkipWithError("no data");
        return;
    }
    qint64 longestStall = 0;
    qint64 archiveBytes = 0;
    for (auto _ : state) {
        const QString target = data.dir.filePath("drive/TQBackup/x.RUReviZad");
        QFile::remove(target);
        bool done = false;
        QElapsedTimer sinceTick;
        QTimer pulse;
        QObject::connect(&pulse, &QTimer::timeout, [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
        pulse.start(1);
        sinceTick.start();
        WorkerWait::Run([&] { done = MarkFileArchive::CompressTo(data.program, target); });
        pulse.stop();
        if (!done) {
            state.SkipWithError("the backup was not written");
            return;
        }
        archiveBytes = QFileInfo(target).size();
    }
    state.counters["gui_stall_ms"] = double(longestStall);
    state.counters["archive_MiB"] = double(archiveBytes) / kMiB;
}
BENCHMARK(BM_FullBackup200MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
}

int main(int argc, char** argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
