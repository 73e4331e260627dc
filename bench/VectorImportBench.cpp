// Vector import and the path generators. Targets on one core (taskset -c 0):
// ImportVectorFile on a DXF of 100,000 LINE entities as drawing programs write
// them (handle, owner, subclass markers, layer, 3-D end points; about 13 MB)
// 0.5 s; each generator on a 10,000-point zigzag 1,000 mm long with the
// dissimilation dialog's defaults (dots every 0.1 mm), and GenPointHelical
// with radii 40 mm, spacing 0.02 mm and 360 points per turn, 50 ms. Without
// target: the canvas's import of that file (reader, object, the canvas's own
// steps with its undo copy) and a PLT of 100,000 segments.

#include "BenchMain.h"
#include "DissimilationGen.h"
#include "IModalAnswerer.h"
#include "ImportVecotrFiles.h"
#include "ModalSeam.h"
#include "ProgramDir.h"
#include "QRulerView.h"
#include "SystemParam.h"
#include "TempProgramDir.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

// Both generated files hold this many segments, and both import benchmarks expect exactly this
// many polylines back.
const int kLines = 100000;

// Builds the drawing as one header section and one entities section, with one LINE per index. The
// hex handles count up from 0x100, so i = 99999 gets 1879F, and the layer names cycle through CUT0
// to CUT3.
QByteArray DrawingText()
{
    QByteArray text = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
                      "0\nSECTION\n2\nENTITIES\n";
    // Reserving about 14 MiB up front lets the roughly 13 MB of appends run without the array
    // growing again and again.
    text.reserve(14 * 1024 * 1024);
    for (int i = 0; i < kLines; ++i) {
        // Lines sit on a grid of 1000 columns by 100 rows, 0.1 apart. For example, i = 1234 has
        // the coordinate pairs (23.4, 0.1) and (23.45, 0.15).
        const double x = (i % 1000) * 0.1, y = (i / 1000) * 0.1;
        text += "0\nLINE\n5\n" + QByteArray::number(0x100 + i, 16).toUpper()
                + "\n330\n1F\n100\nEntityData\n8\nCUT" + QByteArray::number(i % 4)
                + "\n100\nLineData\n10\n" + QByteArray::number(x, 'f', 6) + "\n20\n"
                + QByteArray::number(y, 'f', 6) + "\n30\n0.0\n11\n"
                + QByteArray::number(x + 0.05, 'f', 6) + "\n21\n" + QByteArray::number(y + 0.05, 'f', 6)
                + "\n31\n0.0\n";
    }
    return text + "0\nENDSEC\n0\nEOF\n";
}

QByteArray PlotText()
{
    // Each segment is a pen-up move to a grid point, 4 units apart on both axes, and a pen-down
    // draw 2 units further on each axis. For example, i = 1001 writes PU4,4;PD6,6;.
    QByteArray text = "IN;SP1;";
    for (int i = 0; i < kLines; ++i)
        text += "PU" + QByteArray::number((i % 1000) * 4) + "," + QByteArray::number((i / 1000) * 4)
                + ";PD" + QByteArray::number((i % 1000) * 4 + 2) + "," + QByteArray::number((i / 1000) * 4 + 2) + ";";
    return text;
}

// Made once by TheFiles and shared by every benchmark. Its constructor also points ProgramDir at
// the temporary folder, which main's callback clears again.
struct Files {
    TempProgramDir dir;
    QString dxf, plt;
    Files()
    {
        ProgramDir::setPath(dir.path());
        dxf = dir.path() + "/lines.dxf";
        plt = dir.path() + "/segments.plt";
        QFile a(dxf), b(plt);
        a.open(QIODevice::WriteOnly);
        a.write(DrawingText());
        b.open(QIODevice::WriteOnly);
        b.write(PlotText());
    }
};
std::unique_ptr<Files> g_files;

Files& TheFiles()
{
    if (!g_files)
        g_files = std::make_unique<Files>();
    return *g_files;
}

void BM_ImportDxf(benchmark::State& state)
{
    const QString path = TheFiles().dxf;
    for (auto _ : state) {
        QVector<QVector<QPointF>> polylines;
        QVector<int> layers;
        // The reader must return one polyline per LINE entity; a false return or any other count
        // marks the benchmark as failed.
        if (!ImportVecotrFiles::ImportVectorFile(path, polylines, layers) || polylines.size() != kLines)
            state.SkipWithError("the drawing was not read");
        // Keeps the compiler from dropping the imported result as unused.
        benchmark::DoNotOptimize(polylines.data());
    }
    state.counters["file_mb"] = double(QFile(path).size()) / (1024 * 1024);
}
BENCHMARK(BM_ImportDxf)->Unit(benchmark::kMillisecond);

void BM_ImportPlt(benchmark::State& state)
{
    const QString path = TheFiles().plt;
    for (auto _ : state) {
        QVector<QVector<QPointF>> polylines;
        QVector<int> layers;
        // Each PU/PD pair must come back as its own polyline, 100,000 in all.
        if (!ImportVecotrFiles::ImportVectorFile(path, polylines, layers) || polylines.size() != kLines)
            state.SkipWithError("the drawing was not read");
    }
}
BENCHMARK(BM_ImportPlt)->Unit(benchmark::kMillisecond);

// Hands the canvas the file in place of the operator.
class FilePicker : public IModalAnswerer
{
public:
    // Answers every open-file request with this path and every message box or dialog with 0, so
    // the canvas's import runs without an operator.
    QString path;
    int AnswerMessageBox(const MessageBoxRequest&) override { return 0; }
    int AnswerDialog(QDialog&) override { return 0; }
    QString AnswerOpenFile(const OpenFileRequest&) override { return path; }
};

void BM_CanvasImportDxf(benchmark::State& state)
{
    Files& files = TheFiles();
    SystemParam::Init();
    SystemParam::Instance()->SetEnableUserManager(false);
    SystemParam::Instance()->SetCanvas(100, 100, 0, 0);
    QRulerView view;
    view.resize(1920, 1080);
    view.ResetView();
    FilePicker picker;
    picker.path = files.dxf;
    // The picker stays installed for the whole loop and is removed with nullptr after the last
    // import.
    ModalSeam::Install(&picker);
    for (auto _ : state) {
        view.ImportVectorFile();
        state.PauseTiming();
        // The whole file must land on the canvas as a single object.
        if (view.GetMarkTools()->Size() != 1) {
            state.SkipWithError("the drawing was not added");
            break;
        }
        // Each round imports onto an empty canvas with an empty history.
        view.SelectAllObj();
        view.DeletSelectObj();
        view.ClearMarkShape();
        state.ResumeTiming();
    }
    ModalSeam::Install(nullptr);
}
BENCHMARK(BM_CanvasImportDxf)->Unit(benchmark::kMillisecond);

QVector<QPointF> Zigzag()
{
    // 10,000 points, 1,000 mm along the path.
    QVector<QPointF> points;
    // Consecutive points differ by step in x and by ±step in y, so each of the 9,999 segments is
    // step × √2 = 1000/9999 ≈ 0.1 mm long.
    const double step = 1000.0 / 9999 / std::sqrt(2.0);
    for (int i = 0; i < 10000; ++i)
        points << QPointF(i * step, (i % 2) * step);
    return points;
}

using LineGenerator = bool (*)(const PointSpiralParam&, QVector<QPointF>&, const QVector<QPointF>&);

// Shared driver for the three line generators, which have the same signature. The parameters are
// default-constructed, and the points counter keeps the last round's output size.
void RunLineGenerator(benchmark::State& state, LineGenerator generate)
{
    const QVector<QPointF> path = Zigzag();
    const PointSpiralParam param;
    for (auto _ : state) {
        QVector<QPointF> out;
        if (!generate(param, out, path))
            state.SkipWithError("refused");
        state.counters["points"] = out.size();
    }
}

void BM_GenLineHelical(benchmark::State& state) { RunLineGenerator(state, &DissimilationGen::GenLineHelical); }
void BM_GenEightHelical(benchmark::State& state) { RunLineGenerator(state, &DissimilationGen::GenEightHelical); }
void BM_GenSinHelical(benchmark::State& state) { RunLineGenerator(state, &DissimilationGen::GenSinHelical); }
BENCHMARK(BM_GenLineHelical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenEightHelical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenSinHelical)->Unit(benchmark::kMillisecond);

void BM_GenPointArrayHelical(benchmark::State& state)
{
    const QVector<QPointF> path = Zigzag();
    // The same zigzag, with the array generator's own default-constructed parameter type.
    const PointSprialArrayParam param;
    for (auto _ : state) {
        QVector<QPointF> out;
        if (!DissimilationGen::GenPointArrayHelical(param, out, path))
            state.SkipWithError("refused");
        state.counters["points"] = out.size();
    }
}
BENCHMARK(BM_GenPointArrayHelical)->Unit(benchmark::kMillisecond);

void BM_GenPointHelical(benchmark::State& state)
{
    // Centred on the origin with both radii at 40; unlike the other generators, this one takes a
    // centre point instead of a path.
    PointSpiralParam param;
    param.m_dbRX = param.m_dbRY = 40;
    param.m_HelicalSpace = 0.02;
    param.m_dbResolv = 360;
    for (auto _ : state) {
        QVector<QPointF> out;
        if (!DissimilationGen::GenPointHelical(param, out, QPointF(0, 0)))
            state.SkipWithError("refused");
        state.counters["points"] = out.size();
    }
}
BENCHMARK(BM_GenPointHelical)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // The callback handed to RunBenchmarks releases the shared files and clears the program folder
    // path that was set when they were made.
    return RunBenchmarks<QApplication>(argc, argv, [] {
        g_files.reset();
        ProgramDir::setPath(QString());
    });
}
