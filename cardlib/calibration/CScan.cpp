/*
 * Sets up the scanner's calibration and writes the correction images to flash. On old-box cards,
 * SetCalibratePara loads the box module, reads the box file into m_cali and builds the fast
 * tables. ConformCaliTableOnFalsh then turns those tables into 130-page images. New-box cards go
 * through g_caliLink instead. m_bOldBoxTables and m_bOldBoxTablesFresh carry the set-up's result
 * to the flash step.
 */
#include "CScan.h"

#include "calibration/CCaliLink.h"
#include "calibration/CCaliModuleLink.h"
#include "engine/YLog.h"
#include "services/AfxMessage.h"
#include "services/CBrokenBlock.h"
#include "services/CIniCfg.h"
#include "services/CardHelpers.h"
#include "services/CardTask.h"
#include "services/FlashMap.h"
#include "services/LibPaths.h"
#include "services/MessageTable.h"
#include "services/SystemPara.h"

#include <cstring>
#include <vector>

CScan g_scan;

namespace {

constexpr int kOldBoxImagePages = 130;

void WriteImages(const uint8_t* laser, const uint8_t* red, int pages)
{
    // Both images are offered even when the first call reports true; one flush follows if either
    // did.
    const bool laserWritten = g_brokenBlock.ConformTheDataOnFlashAddr(laser, pages, PAEG_CALI_LASER);
    const bool redWritten = g_brokenBlock.ConformTheDataOnFlashAddr(red, pages, PAEG_CALI_RED);
    if (laserWritten || redWritten)
        FlushAndSuccess(4, 0x10000002, 2, 3);
}

} // namespace

void CScan::SetCaliPara()
{
    if (g_Sys.bNewBoxCali) {
        g_caliLink.ReadPara(true);
        return;
    }
    SetCalibratePara();
}

int CScan::SetCalibratePara()
{
    const CIniCfg cfg = SettingsFile();
    const std::string name = cfg.GetProfileString("Calibration", GetCaliFileKey().c_str(), "Default.box");
    const std::string path = GetIniFileFullName(name);
    const double orgX = cfg.GetProfileDouble("HARDWARE", "ORG_X", 0.0);
    const double orgY = cfg.GetProfileDouble("HARDWARE", "ORG_Y", 0.0);
    const double rotate = cfg.GetProfileDouble("HARDWARE", "Rotate", 0.0);
    const int coordType = cfg.GetProfileInt("HARDWARE", "COORD_TYPE", 0);
    g_Sys.bHighPrecisionCali = cfg.GetProfileInt("HARDWARE", "bHighPrecisionCali", 0);
    g_Sys.bHighPrecisionCaliR = cfg.GetProfileInt("HARDWARE", "bHighPrecisionCaliR", 0);
    logInfo.w("SetCalibratePara", YLog::Info, "bHighCali=%d", g_Sys.bHighPrecisionCali);
    logInfo.w("SetCalibratePara", YLog::Info, "bHighCaliR=%d", g_Sys.bHighPrecisionCaliR);

    // The module is loaded before the box file is read so that Create can hand the file to it;
    // without the module the model is still read.
    const bool module = g_CaliModuleLink.Load();
    // Cleared before every attempt so that tables from an earlier set-up are never taken as fresh.
    m_bOldBoxTablesFresh = false;
    const int code = m_cali.Create(path);
    if (code != 0) {
        // The card keeps the correction it holds: tables made without the
        // file would replace it with one no file gave.
        m_bOldBoxTables = false;
        ReportCode("SetCalibratePara", code);
        // A wrong box type returns before the offset and coordinate type are applied; other file
        // errors still apply them.
        if (code == TQ_ERR_CALI_TYPE)
            return code;
    }
    m_cali.SetOffset(orgX, orgY, rotate);
    m_cali.SetCoord(coordType);
    // The fast table's own enable is the opposite of the field transform's enable.
    m_fastCali.EnCali(m_cali.GetEnCoordSts() ? 0 : 1);
    if (code != 0)
        return code;
    if (!module) {
        m_bOldBoxTables = false;
        logInfo.text("SetCalibratePara", YLog::Info,
                     "box calibration module not loaded: the card keeps its old-box tables");
        return 0;
    }
    m_bOldBoxTables = m_fastCali.SetCaliTable(m_cali);
    m_bOldBoxTablesFresh = m_bOldBoxTables;
    return 0;
}

void CScan::GetBoxData(bool red, uint8_t* image, int pages) const
{
    const uint16_t* table = m_fastCali.Raw(red);
    const char* name = red ? "BoxR.xls" : "Box.xls";
    if (!ReplaceFileAtomically(GetExePath() + name, table, kFastTableBytes))
        logErr.w("GetBoxData", YLog::Error, "%s not written", name);
    // Each image is pages * 2048 bytes: for 130 pages that is 266240, of which the table fills the
    // first 264196 and the last byte holds 0xA5. pages must leave room for both.
    std::memset(image, 0, static_cast<size_t>(pages) * 2048);
    std::memcpy(image, table, kFastTableBytes);
    image[static_cast<size_t>(pages) * 2048 - 1] = 0xA5;
}

int CScan::ConformCaliTableOnFalsh()
{
    if (!g_Sys.bNewBoxCali) {
        if (!m_bOldBoxTables)
            return 0;
        // Tables not built by the last set-up are rebuilt here; a failed rebuild writes nothing.
        if (!m_bOldBoxTablesFresh && !m_fastCali.SetCaliTable(m_cali))
            return 0;
        // Clearing the flag makes the next call rebuild before writing.
        m_bOldBoxTablesFresh = false;
        std::vector<uint8_t> laser(static_cast<size_t>(kOldBoxImagePages) * 2048);
        std::vector<uint8_t> red(laser.size());
        GetBoxData(false, laser.data(), kOldBoxImagePages);
        GetBoxData(true, red.data(), kOldBoxImagePages);
        WriteImages(laser.data(), red.data(), kOldBoxImagePages);
        return 0;
    }
    // Without libCalvero no table is built, and the card keeps its own.
    if (!g_caliLink.CreateTableAll())
        return 0;
    WriteNewBoxImages();
    return 0;
}

void CScan::WriteNewBoxImages()
{
    const std::vector<uint8_t> laser = g_caliLink.Image(false);
    const std::vector<uint8_t> red = g_caliLink.Image(true);
    WriteImages(laser.data(), red.data(), kNewBoxImagePages);
}
