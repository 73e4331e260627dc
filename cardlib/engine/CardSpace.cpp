/*
 * Keeps the host's estimate of how full the card's data memory is, so the sender can tell whether
 * another pack fits. Config runs first and derives page thresholds and the host ring size from the
 * settings. ResetForTask sets the level to full, so the first Full call queries the card. Full and
 * Check refresh nDataLevel from the card's read and write pointers; from the second query of a
 * task on, CountQuery keeps the lowest level seen. Levels count 512-byte pages in a ring of 2^24
 * bytes.
 */
#include "CardSpace.h"

#include "engine/YLog.h"
#include "services/CIniCfg.h"
#include "services/CPortalis.h"
#include "services/CardHelpers.h"
#include "services/SystemPara.h"

#include <algorithm>

SCardSpace g_cardSpace;

namespace {
constexpr uint32_t kCardMemoryBytes = 1u << 24;
constexpr uint32_t kPageBytes = 512;
}

// Ring size from the transfer fraction: 0.999 gives 2045, 0.01 gives 20, and 0.5 gives 1024. With
// valid 0.999, pages are 16777215*0.999/512, about 32735, and the full level is 98% of that,
// 32080. A sleep fraction above 1 gives all pages, and a negative one gives 0. A wob setting of 1
// forces valid to 0.8.
double SCardSpace::Config(bool bRead)
{
    const CIniCfg cfg = SettingsFile();
    const double transfer = cfg.GetProfileDouble("HARDWARE", "dbValideBufPercentTransThread", 0.999, bRead);
    double valid = cfg.GetProfileDouble("HARDWARE", "dbValideBufferSpacePercent", 0.999, bRead);
    const double sleep = cfg.GetProfileDouble("HARDWARE", "dbCanSleepValidSpacePercent", 0.8, bRead);
    nEmptySleepMs = static_cast<uint32_t>(cfg.GetProfileInt("HARDWARE", "nUpFifoEmptyCanSleepMs", 15, bRead));

    dbTransfer = std::clamp(transfer, 0.01, 0.999);
    nRingSize = dbTransfer >= 0.999 ? 2045 : (dbTransfer <= 0.01 ? 20 : static_cast<int>(dbTransfer * 2048));
    valid = std::clamp(valid, 0.01, 0.999);
    if (g_Sys.wob == 1)
        valid = 0.8;
    dbValidSpace = valid;
    const uint32_t pages = static_cast<uint32_t>(valid * 16777215.0 / 512.0);
    nFullLevel = static_cast<uint32_t>(0.98 * pages);
    nSleepLevel = sleep <= 1.0 ? static_cast<uint32_t>(std::max(0.0, sleep) * pages) : pages;
    return pages;
}

void SCardSpace::ResetForTask(uint32_t now)
{
    nLastCheckTime = now;
    nQueries = 0;
    nLowestLevel = nFullLevel;
    nDataLevel = nFullLevel;
}

// Both pointers are reduced modulo 2^24, and a write pointer behind the read pointer wraps. With
// r=0xFFFE00 and w=0x400, the distance is 0x600 bytes, which is 3 pages. Equal pointers give 0.
uint32_t SCardSpace::PagesBetween(uint32_t readPointer, uint32_t writePointer)
{
    const uint32_t r = readPointer & (kCardMemoryBytes - 1);
    const uint32_t w = writePointer & (kCardMemoryBytes - 1);
    const uint32_t bytes = w >= r ? w - r : w + kCardMemoryBytes - r;
    return bytes / kPageBytes;
}

// Fast command 89 answers with the read pointer in p1 and the write pointer in p2. On failure
// nDataLevel keeps its old value.
bool SCardSpace::GetDdrMarkDataSum()
{
    tagCMD reply{};
    if (!g_Driver.SendFastCmd(89, 0, 0, &reply))
        return false;
    nDataLevel = PagesBetween(reply.p1, reply.p2);
    return true;
}

// The first query after ResetForTask is not counted toward the lowest level, since the level still
// holds the assumed full value then.
void SCardSpace::CountQuery()
{
    ++nQueries;
    if (nQueries >= 2)
        nLowestLevel = std::min(nLowestLevel, nDataLevel);
}

// Below the full level the cached count answers without asking the card, so the card is only
// queried once the counted level reaches the full mark.
bool SCardSpace::Full()
{
    if (nDataLevel < nFullLevel)
        return false;
    GetDdrMarkDataSum();
    CountQuery();
    return nDataLevel >= nFullLevel;
}

// The level is printed as nDataLevel/2048 and the words as nWords/256000, with the tick
// milliseconds since the previous check.
void SCardSpace::Check(int nWords, std::string* text)
{
    GetDdrMarkDataSum();
    CountQuery();
    const uint32_t now = static_cast<uint32_t>(GetTickCount());
    const std::string line = std_string_format("gened nDdr=%.3f  Gen=%.3f tmAll=%d ", nDataLevel / 2048.0,
                                               nWords / 256000.0, static_cast<int>(now - nLastCheckTime));
    if (text)
        *text = line;
    else
        logInfo.text("Check", YLog::Info, line);
    nLastCheckTime = now;
}
