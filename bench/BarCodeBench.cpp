// Bar codes and the code record: tracing the outlines of three large module
// matrices (a QR Code version 40, a Data Matrix 144 x 144 and a comb of one
// region with 89 teeth) by the tracer and by the straightforward reference,
// and a check of the code record at a million rows, one that finds the code
// and one that records a new code and commits it.

#include "BenchMain.h"
#include "BarCodeSymbols.h"
#include "CodeRecord.h"
#include "ProgramDir.h"
#include "ReferenceTracer.h"
#include "TempProgramDir.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <sqlite3.h>

namespace {

// Copies the generator's row arrays into a matrix that owns its cells, then releases them with
// ReleaseIntIntPtr, so nothing from the generator outlives the call.
ModuleMatrix FromSymbol(int** matrix, int rows, int columns)
{
    ModuleMatrix m(rows, columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            m[r][c] = matrix[r][c];
    }
    ReleaseIntIntPtr(matrix, rows);
    return m;
}

// Index 0 gives the QR Code, 1 the Data Matrix and any other the comb; the order matches kSymbols.
ModuleMatrix Symbol(int which)
{
    // Both generators get the same 1800 bytes of 'a'.
    QByteArray text(1800, 'a');
    auto* data = reinterpret_cast<unsigned char*>(text.data());
    int** matrix = nullptr;
    int rows = 0;
    int columns = 0;
    char err[128];
    if (which == 0) {
        int version = 40;
        GenQRCode(data, version, 1, 0, -1, matrix, rows, columns, err);
        return FromSymbol(matrix, rows, columns);
    }
    if (which == 1) {
        int size = 24;
        GenDMCode(data, size, 0, 0, matrix, rows, columns, err);
        return FromSymbol(matrix, rows, columns);
    }
    // Every even row is set in full, and column 0 in every row, so the 89 even rows (0, 2, ...
    // 176) hang from one column as one region with 89 teeth.
    ModuleMatrix comb(177, 177);
    for (int r = 0; r < 177; ++r) {
        for (int c = 0; c < 177; ++c)
            comb[r][c] = (r % 2 == 0 || c == 0) ? 1 : 0;
    }
    return comb;
}

const char* const kSymbols[] = {"QR version 40", "Data Matrix 144 x 144", "comb 177 x 177"};

void BM_Trace(benchmark::State& state)
{
    // The matrix is built before the timed loop, so only the tracing is measured.
    ModuleMatrix m = Symbol(int(state.range(0)));
    state.SetLabel(kSymbols[state.range(0)]);
    for (auto _ : state) {
        BarCodePolygons polys;
        GetPolyFrmData(m.Data(), m.Rows(), m.Columns(), polys, 1, 0.5f);
        benchmark::DoNotOptimize(polys);
    }
}
BENCHMARK(BM_Trace)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_TraceReference(benchmark::State& state)
{
    ModuleMatrix m = Symbol(int(state.range(0)));
    state.SetLabel(kSymbols[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReferenceTrace(m.Data(), m.Rows(), m.Columns(), 1, 0.5f));
}
// Each symbol runs exactly three iterations here, where BM_Trace leaves the count to the library.
BENCHMARK(BM_TraceReference)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// A record of a million codes in a program directory of its own.
struct Record
{
    static constexpr int kRows = 1000000;

    // Makes the database with CreateCodeRecord in the temporary program directory, then writes the
    // rows through a connection of its own inside one transaction, so the million inserts share a
    // single commit.
    Record()
    {
        ProgramDir::setPath(dir.path());
        CreateCodeRecord();
        sqlite3* db = nullptr;
        sqlite3_open(dir.filePath("CodeRecordFile.db").toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO code_table(CODE) VALUES(?1)", -1, &insert, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const QByteArray code = QByteArray("CODE-") + QByteArray::number(i);
            // SQLITE_TRANSIENT makes sqlite copy the text, since code is destroyed at the end of
            // each pass.
            sqlite3_bind_text(insert, 1, code.constData(), code.size(), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        CreateCodeRecord();
    }
    ~Record() { ReleaseCodeRecord(); }

    TempProgramDir dir;
};

Record& TheRecord()
{
    // Built by whichever benchmark runs first and kept for the rest; its destructor releases the
    // code record at program exit.
    static Record record;
    return record;
}

void BM_LookUpOfARecordedCode(benchmark::State& state)
{
    TheRecord();
    int i = 0;
    for (auto _ : state) {
        // Stepping by 7919 modulo kRows spreads the lookups over the table: i = 2 asks for
        // CODE-15838.
        const QString code = QStringLiteral("CODE-%1").arg((i++ * 7919) % Record::kRows);
        if (CheckCode(code) != CodeCheck::Duplicate)
            state.SkipWithError("the code was not found");
    }
}
BENCHMARK(BM_LookUpOfARecordedCode)->Unit(benchmark::kMicrosecond);

void BM_CommittedInsertOfANewCode(benchmark::State& state)
{
    TheRecord();
    static int next = 0;
    for (auto _ : state) {
        // next is static, so a repeated run never reuses a NEW- code and each check has a new code
        // to record.
        if (CheckCode(QStringLiteral("NEW-%1").arg(next++)) != CodeCheck::Recorded)
            state.SkipWithError("the code was not recorded");
    }
}
BENCHMARK(BM_CommittedInsertOfANewCode)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
