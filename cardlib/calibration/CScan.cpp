#include "CScan.h"

#include "calibration/CCaliLink.h"
#include "engine/YLog.h"
#include "services/CBrokenBlock.h"
#include "services/CardTask.h"
#include "services/FlashMap.h"
#include "services/SystemPara.h"

CScan g_scan;

void CScan::SetCaliPara()
{
    if (g_Sys.bNewBoxCali) {
        g_caliLink.ReadPara(true);
        return;
    }
    // Old-box cards correct through the box file model, which this library
    // does not read yet: the card keeps the tables it holds.
    logInfo.text("SetCaliPara", YLog::Info, "old-box calibration not available");
}

int CScan::ConformCaliTableOnFalsh()
{
    if (!g_Sys.bNewBoxCali) {
        logInfo.text("ConformCaliTableOnFalsh", YLog::Info,
                     "old-box calibration not available: tables in flash left as they are");
        return 0;
    }
    // Without libCalvero no table is built, and the card keeps its own.
    if (!g_caliLink.CreateTableAll())
        return 0;
    const std::vector<uint8_t> laser = g_caliLink.Image(false);
    const std::vector<uint8_t> red = g_caliLink.Image(true);
    const bool laserWritten =
        g_brokenBlock.ConformTheDataOnFlashAddr(laser.data(), kNewBoxImagePages, PAEG_CALI_LASER);
    const bool redWritten =
        g_brokenBlock.ConformTheDataOnFlashAddr(red.data(), kNewBoxImagePages, PAEG_CALI_RED);
    if (laserWritten || redWritten)
        FlushAndSuccess(4, 0x10000002, 2, 3);
    return 0;
}
