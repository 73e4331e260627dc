// What one log-in check costs: the password of a stored user is derived with
// its salt and round count and compared with the stored digest (PBKDF2 with
// HMAC-SHA-256, 20,000 rounds). Expected: a few milliseconds on one core;
// above 100 ms the touch-screen log-in would feel slow.

#include "Authority.h"
#include "AuthorityManager.h"
#include "ProgramDir.h"
#include "TempProgramDir.h"

#include <benchmark/benchmark.h>

namespace {

void BM_LoginCheck(benchmark::State& state)
{
    TempProgramDir dir;
    ProgramDir::setPath(dir.path());
    AuthorityManager::InitUsers();
    auto* lee = new Authority;
    if (!lee->SetPassWord("12") || !AuthorityManager::addUser("Lee", lee)) {
        state.SkipWithError("account not created");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(AuthorityManager::CheckPassWord("lee", "12"));
    ProgramDir::setPath(QString());
}
BENCHMARK(BM_LoginCheck)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
