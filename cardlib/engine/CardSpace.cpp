#include "CardSpace.h"

#include "services/CIniCfg.h"
#include "services/SystemPara.h"

#include <algorithm>

SCardSpace g_cardSpace;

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
