#include "BoardType.h"
#include "SundrelTesting.h"

#include <atomic>

namespace {

// The board type is read from many threads (serial links, the USB folder
// query), so the test override is atomic.
std::atomic<bool> g_bOverride{false};
std::atomic<int> g_nOverride{0};

constexpr int kThisBoard = 0;

} // namespace

int GetCMType()
{
    if (g_bOverride.load())
        return g_nOverride.load();
    return kThisBoard;
}

namespace SundrelTesting {

void SetCMTypeOverride(int boardType)
{
    g_nOverride.store(boardType);
    g_bOverride.store(true);
}

void ClearCMTypeOverride()
{
    g_bOverride.store(false);
}

} // namespace SundrelTesting
