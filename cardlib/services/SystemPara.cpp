/*
 * Loads the library's settings from the settings file into the global g_Sys and derives dependent
 * values from them, such as wave-number bit fields, wait masks and flash options. ReadPara runs
 * the groups in a fixed order because later groups read or override fields set by earlier ones:
 * card kind before the main group, laser before other. SetWaitMasks turns the laser and VKN inputs
 * into named waits. ConformConfigByVer matches the stored options to the card version, and
 * SetFlyPara sends or stores the fly and scan-limit commands.
 */
#include "SystemPara.h"

#include "calibration/DriveUnits.h"
#include "engine/CardSpace.h"
#include "engine/ClaserFun.h"
#include "engine/RecordThread.h"
#include "engine/YLog.h"
#include "motion/AxisInterface.h"
#include "services/AfxMessage.h"
#include "services/CIniCfg.h"
#include "services/CPortalis.h"
#include "services/CardHelpers.h"
#include "services/FlashMap.h"
#include "services/MessageTable.h"

#include "LaserGroups.h"

#include <algorithm>
#include <cmath>
#include <limits>

SystemPara g_Sys;

namespace {

const char* kMain = "Main";
const char* kHardware = "HARDWARE";
const char* kScan = "SCAN";
const char* kLaser = "LASER";
const char* kOther = "OTHER";
const char* kFly = "FLY";

// Converts degrees to radians for dbPolygonBreakAng; the default 45 becomes about 0.785.
constexpr double kDegToRad = 0.017453292222222222;

// Fiber lasers (type 2) read the mark-end reset from the FIBER group; all other types read it from
// Main.
const char* MarkEndResetGroup(int laserType)
{
    return laserType == 2 ? "FIBER" : kMain;
}

// The group holding BAUD and EParity for the serial port's use.
const char* SerialGroup(int selector)
{
    // Selectors 1 and 3 share UartCW, and any value other than 1 to 3 uses Uart.
    switch (selector) {
    case 1: return "UartCW";
    case 2: return "UartRed";
    case 3: return "UartCW";
    default: return "Uart";
    }
}

uint32_t FieldClamped(double mm)
{
    // The converted position is clamped to 0 to 65535, so out-of-range millimetres give 0 or
    // 65535.
    return static_cast<uint32_t>(std::clamp(mmPos2DB65535(mm), 0, 65535));
}

// Sends one parameter command now, or appends it to the stored list.
void SendOrAppend(std::vector<tagOffCMD>* list, uint16_t code, uint32_t p1, uint32_t p2)
{
    // A non-null list collects the command for later use; a null list sends it at once through
    // g_Driver.
    if (list) {
        list->push_back(tagOffCMD::Make(code, p1, p2));
        return;
    }
    g_Driver.SendFastCmd(code, p1, p2);
}

} // namespace

int CardVersionByte(uint32_t word)
{
    // Bits 8 to 10 of the word move to bits 5 to 7, and the low five bits stay. For example, 0x123
    // gives 0x20 | 0x03 = 35.
    return static_cast<int>(((word >> 3) & 0xE0) | (word & 0x1F));
}

void SystemPara::ReadPara()
{
    // These fixed values come first because InitParaMain bases nCheckFlashType on nCardKind.
    nCardKind = 1;
    nCmdTimeout = 10;
    nAxisCount = 3;
    const CIniCfg cfg = SettingsFile();
    PID = static_cast<uint16_t>(cfg.GetProfileInt(kHardware, "PID", 32768));
    CARDNO = static_cast<uint16_t>(cfg.GetProfileInt(kHardware, "CARDNO", 32768));
    // Order matters here. InitParaOther overrides VKN fields and LASER_OFF_ON_INTEVAL set by
    // InitParaLaser, and SetWaitMasks uses the laser and VKN inputs read before it.
    InitParaMain(true);
    InitParaScan(true);
    g_cardSpace.Config(true);
    InitParaLaser(true);
    ReadSerialKeys(true);
    InitParaOther(true);
    // At most two lasers get their features, whatever nLaserCount holds.
    for (int i = 0; i < nLaserCount && i < 2; ++i)
        g_laser[i].SetLaserFeature(true, i, bYLS, TopSoftWareControlYlrEnable);
    SetWaitMasks();
    ConfigRecordThread();
}

void SystemPara::InitParaMain(bool read)
{
    const CIniCfg cfg = SettingsFile();
    CardVertion = cfg.GetProfileInt(kMain, "CardVertion", 0, read);
    nHardWareVertionK = cfg.GetProfileInt(kMain, "nHardWareVertionK", 2, read);
    bRecordWhenMark = cfg.GetProfileInt(kMain, "bRecordWhenMark", 0, read);
    bUpdateParaInCardWhenOpen = cfg.GetProfileInt(kMain, "bUpdateParaInCardWhenOpen", 1, read);
    bRecordInThread = cfg.GetProfileInt(kMain, "bRecordInThread", 0, read);
    bAutoCheckMarkInfoFB =
        bRecordInThread ? cfg.GetProfileInt(kMain, "bAutoCheckMarkInfoFB", 0, read) : 0;
    nRecordSleep = cfg.GetProfileInt(kMain, "nRecordSleep", 2, read);
    nRecordMask = cfg.GetProfileInt(kMain, "nRecordMask", 2143289343, read);
    bRecordScan = cfg.GetProfileInt(kMain, "bRecordScan", 1, read);
    bRecordDA = cfg.GetProfileInt(kMain, "bRecordDA", 1, read);
    wob = cfg.GetProfileInt(kMain, "wob", 0, read);
    bTquVKN = cfg.GetProfileInt(kMain, "bTquVKN", 0, read);
    const int checkFlash = cfg.GetProfileInt(kMain, "nCheckFlashType", 2, read);
    // The key is read either way, but card kind 1 discards it and uses 0.
    nCheckFlashType = nCardKind == 1 ? 0 : checkFlash;
    bMessageBoxUsbLongTime = cfg.GetProfileInt(kMain, "bMessageBoxUsbLongTime", 1, read);
    bIgnoreSubCard = cfg.GetProfileInt(kMain, "bIgnoreSubCard", 0, read);

    nWobDocNoStableTmUs = cfg.GetProfileInt(kHardware, "nWobDocNoStableTmUs", 3000, read);
    MarkEnd_X = cfg.GetProfileDouble(kHardware, "MarkEnd_X", 0.0, read);
    MarkEnd_Y = cfg.GetProfileDouble(kHardware, "MarkEnd_Y", 0.0, read);
    MarkEnd_Z = cfg.GetProfileDouble(kHardware, "MarkEnd_Z", 0.0, read);
    FRAME_SPEED = cfg.GetProfileDouble(kHardware, "FRAME_SPEED", 4000.0, read);
}

void SystemPara::InitParaScan(bool read)
{
    const CIniCfg cfg = SettingsFile();
    BASETIME = cfg.GetProfileInt(kScan, "BASETIME", 10, read);
    bHaveScanZ = cfg.GetProfileInt(kScan, "bHaveScanZ", 0, read);
    dbZBox = cfg.GetProfileDouble(kScan, "dbZBox", 100.0, read);
    bCloseFeedback = cfg.GetProfileInt(kScan, "bCloseFeedback", 0, read);
    nScanFeedbackDisLimit = cfg.GetProfileInt(kScan, "nScanFeedbackDisLimit", 0, read);
    nScanFeedbackTimeAllowMs = cfg.GetProfileInt(kScan, "nScanFeedbackTimeAllowMs", 10, read);
    nArriveTime = cfg.GetProfileInt(kScan, "nArriveTime", 20, read);
    nArriveNear = cfg.GetProfileInt(kScan, "nArriveNear", 20, read);
    nScanType = cfg.GetProfileInt(kScan, "nScanType", 0, read);
    // Scan type 1 always clears the feedback distance limit read just above.
    if (nScanType == 1)
        nScanFeedbackDisLimit = 0;
    bScanSpiClose = cfg.GetProfileInt(kScan, "bScanSpiClose", 0, read);
    bCardNotCaliBox = cfg.GetProfileInt(kScan, "bCardNotCaliBox", 0, read);
    nScanStepLimit = cfg.GetProfileInt(kScan, "nScanStepLimit", 1000, read);
    bScanNotBack = cfg.GetProfileInt(kScan, "bScanNotBack", 0, read);
    bFiltLine = cfg.GetProfileInt(kScan, "bFiltLine", 0, read);
    dbFiltLineAng = cfg.GetProfileDouble(kScan, "dbFiltLineAng", 0.3, read);
    dbFiltLineLen = cfg.GetProfileInt(kScan, "dbFiltLineLen", 2000, read);
    bPolygonBreak = cfg.GetProfileInt(kScan, "bPolygonBreak", 0, read);
    // The angle is stored in radians.
    dbPolygonBreakAng = cfg.GetProfileDouble(kScan, "dbPolygonBreakAng", 45.0, read) * kDegToRad;
    bAllowMicMoveScanWhenMark = cfg.GetProfileInt(kScan, "bAllowMicMoveScanWhenMark", 0, read);
    nDashedlineLayNo = cfg.GetProfileInt(kScan, "nDashedlineLayNo", -1, read);
}

void SystemPara::InitParaLaser(bool read)
{
    const CIniCfg cfg = SettingsFile();
    LASER_TYPE = cfg.GetProfileInt(kLaser, "LASER_TYPE", 2, read);
    // Only a reading call compares LASER_TYPE with LASER_TYPE_pre. A change is stored back and
    // logged as an error.
    if (read) {
        const int previous = cfg.GetProfileInt(kLaser, "LASER_TYPE_pre", 2);
        if (previous != LASER_TYPE) {
            cfg.SetProfileInt(kLaser, "LASER_TYPE_pre", LASER_TYPE);
            logErr.w("InitParaLaser", YLog::Error, "LASER_TYPE Change to %d", LASER_TYPE);
        }
    }
    LASER_IPG100W_TYPE = cfg.GetProfileInt(kLaser, "LASER_IPG100W_TYPE", 0, read);

    const int vknType = cfg.GetProfileInt(kLaser, "VKN_TYPE", 0, read);
    // VKN_TYPE 1 and 2 set the VKN mode along with their own flag, 3 sets only bVknType3, and 4 to
    // 6 make an energy master with 1 to 3 slaves; other values set none of them. nVknSlaveCount
    // keeps its earlier value unless the type is 4 to 6.
    bVknMode = vknType == 1 || vknType == 2;
    bVknType2 = vknType == 2;
    bVknType1 = vknType == 1;
    bVknEnergyMaster = vknType >= 4 && vknType <= 6;
    if (bVknEnergyMaster)
        nVknSlaveCount = vknType - 3;
    bVknType3 = vknType == 3;
    // The input setting is read only in VKN mode; otherwise it is 0.
    IoInFromVkn = bVknMode ? cfg.GetProfileInt(kLaser, "IoInFromVkn", 1, read) : 0;

    nIO_VKN_Energy_Trig_I = cfg.GetProfileInt(kLaser, "nIO_VKN_Energy_Trig_I", 11, read);
    nIO_VKN_Energy_Host_Trig_O = cfg.GetProfileInt(kLaser, "nIO_VKN_Energy_Host_Trig_O", 3, read);
    nIO_VKN_Energy_Host_Ready_I = cfg.GetProfileInt(kLaser, "nIO_VKN_Energy_Host_Ready_I", 12, read);
    nIO_VKN_Energy_Dev_Ready_O = cfg.GetProfileInt(kLaser, "nIO_VKN_Energy_Dev_Ready_O", 3, read);
    bIgnoreVknIdle = cfg.GetProfileInt(kLaser, "bIgnoreVknIdle", 0, read);
    bVknCusApplyAckIO = cfg.GetProfileInt(kLaser, "bVknCusApplyAckIO", 1, read);
    nVknNeedApplyIO = cfg.GetProfileInt(kLaser, "nVknNeedApplyIO", 30, read);
    nVknNeedAckIO = cfg.GetProfileInt(kLaser, "nVknNeedAckIO", 23, read);
    nAdFilter = cfg.GetProfileInt(kLaser, "nAdFilter", 4, read);
    bLockLaserAllow = cfg.GetProfileInt(kLaser, "bLockLaserAllow", 0, read);
    nLockLaserSwitchIO = cfg.GetProfileInt(kLaser, "nLockLaserSwitchIO", 7, read);
    bForbidLaserIOEn = cfg.GetProfileInt(kLaser, "bForbidLaserIOEn", 0, read);
    nForbidLaserIOMask = cfg.GetProfileInt(kLaser, "nForbidLaserIOMask", 0, read);
    // Clamped to at least 1, so a setting of 0 or a negative one becomes 1.
    nLaserDelayZoom = std::max(1, cfg.GetProfileInt(kLaser, "nLaserDelayZoom", 1, read));
    nDaOutBeforeLaserMS = cfg.GetProfileInt(kLaser, "nDaOutBeforeLaserMS", 4, read);
    TopSoftWareControlYlrEnable = cfg.GetProfileInt(kLaser, "TopSoftWareControlYlrEnable", 0, read);
    ChangeWaveNoDelay_ms = cfg.GetProfileInt(kLaser, "ChangeWaveNoDelay_ms", 90, read);
    nPrrBeforeMoPaUS = cfg.GetProfileInt(kLaser, "nPrrBeforeMoPaUS", 8000, read);
    nPowLockWidthUS = cfg.GetProfileInt(kLaser, "nPowLockWidthUS", 100, read);
    bForceSwitchLs = cfg.GetProfileInt(kLaser, "bForceSwitchLs", 0, read);
    // Settings are multiplied by 48, so the default 20 for nPrePwmL becomes 960.
    nPrePwmH = cfg.GetProfileInt(kLaser, "nPrePwmH", 0, read) * 48;
    nPrePwmL = cfg.GetProfileInt(kLaser, "nPrePwmL", 20, read) * 48;
    // Non-fiber lasers get the fixed idle values 0 and 5, which are not scaled by 48.
    if (LASER_TYPE == 2) {
        nIdlePwmH = cfg.GetProfileInt("FIBER", "nIdlePwmH", 4, read) * 48;
        nIdlePwmL = cfg.GetProfileInt("FIBER", "nIdlePwmL", 396, read) * 48;
        bAllowFiberPwmDutyChange = cfg.GetProfileInt("FIBER", "bAllowFiberPwmDutyChange", 0, read);
    } else {
        nIdlePwmH = 0;
        nIdlePwmL = 5;
    }
    OverTimeAlarm = cfg.GetProfileInt(kHardware, "OverTimeAlarm", 10000, read);
    bLaserOverTimeAlarmEn = cfg.GetProfileInt(kLaser, "bLaserOverTimeAlarmEn", 0, read);
    // Milliseconds are multiplied by 100, so the default 500 becomes 50000.
    nLaserOverTimeAlarmCnt =
        TruncToInt32(cfg.GetProfileDouble(kLaser, "dbLaserOverTimeAlarmCntMs", 500.0, read) * 100);

    // The swap applies only to a configured mask equal to 0xFFBFFFFF. The InitParaMain default
    // 2143289343 is 0x7FBFFFFF and stays as it is.
    if ((LASER_TYPE == 0 || LASER_TYPE == 1) && static_cast<uint32_t>(nRecordMask) == 0xFFBFFFFFu)
        nRecordMask = static_cast<int>(0xFFFFFFFFu);

    MarkEndResetDaToZero = cfg.GetProfileInt(MarkEndResetGroup(LASER_TYPE), "MarkEndResetDaToZero", 0, read);
    LASER_OFF_ON_INTEVAL =
        cfg.GetProfileInt(OffOnIntervalGroup(LASER_TYPE), "LASER_OFF_ON_INTEVAL", 3000, read);

    bool ylsRead = false;
    // Fields a row leaves unset keep their earlier values. ylsRead marks the types whose bYLS
    // setting is read.
    switch (LASER_TYPE) {
    case 0:
        nLaserCount = nPowerCount = 1;
        nWaveNoMode = 1;
        nWaveNoMask = 31;
        nWaveNoFirstBit = 23;
        nWaveNoLock = cfg.GetProfileInt(kLaser, "nWaveNoLock", -1, read);
        ylsRead = true;
        break;
    case 1:
        nLaserCount = nPowerCount = 1;
        nWaveNoMode = -1;
        nWaveNoLock = -1;
        ylsRead = true;
        break;
    case 2:
        nLaserCount = nPowerCount = 1;
        nWaveNoMode = 2;
        nWaveNoMask = 0xFFFF;
        nWaveNoLock = -1;
        break;
    case 3:
        nLaserCount = nPowerCount = 1;
        nWaveNoMode = 1;
        nWaveNoMask = cfg.GetProfileInt("SPI", "bO29WaveNoSPI", 0, read) ? 127 : 63;
        nWaveNoFirstBit = 23;
        nWaveNoLock = -1;
        break;
    case 5:
        nLaserCount = nPowerCount = 2;
        nWaveNoMode = 3;
        nWaveNoLock = -1;
        break;
    case 6:
        nLaserCount = nPowerCount = 2;
        nWaveNoMode = -1;
        nWaveNoLock = -1;
        break;
    case 7:
        nLaserCount = nPowerCount = 2;
        nWaveNoMode = -1;
        nWaveNoLock = -1;
        ylsRead = true;
        break;
    default: // 4 and any family without a row of its own
        nLaserCount = nPowerCount = 1;
        nWaveNoMode = -1;
        nWaveNoLock = -1;
        break;
    }
    // bYLS is 0 for every type except 0, 1 and 7.
    bYLS = ylsRead ? cfg.GetProfileInt(kLaser, "bYLS", 0, read) : 0;
    if (ylsRead) {
        // bYLS values 3, 4 and 5 replace the wave-number fields of types 0, 1 and 7 with their own
        // bit field.
        switch (bYLS) {
        case 3: nWaveNoMode = 1; nWaveNoMask = 7; nWaveNoFirstBit = 25; break;
        case 4: nWaveNoMode = 1; nWaveNoMask = 15; nWaveNoFirstBit = 24; break;
        case 5: nWaveNoMode = 1; nWaveNoMask = 1; nWaveNoFirstBit = 25; break;
        default: break;
        }
    }
}

void SystemPara::ReadSerialKeys(bool read)
{
    const CIniCfg cfg = SettingsFile();
    CCD_TIMEOUT = cfg.GetProfileInt("CCDCOMM", "TIMEOUT", 1000, read);
    CCD_BAUD = cfg.GetProfileInt("CCDCOMM", "BAUD", 0, read);
    CCD_MODE = cfg.GetProfileInt("CCDCOMM", "MODE", 0, read);
    CCD_EParity = cfg.GetProfileInt("CCDCOMM", "EParity", 1, read);
    nCCDEven1Odd0 = cfg.GetProfileInt("CCDCOMM", "nCCDEven1Odd0", 0, read);
    nSerialFor3YLPN2Red1CW0none = cfg.GetProfileInt("Uart", "nSerialFor3YLPN2Red1CW0none", 0, read);
    // BAUD and EParity come from the group the selector picks, while nUartEven1Odd0 is always read
    // from Uart.
    const char* group = SerialGroup(nSerialFor3YLPN2Red1CW0none);
    UART_BAUD = cfg.GetProfileInt(group, "BAUD", 0, read);
    UART_EParity = cfg.GetProfileInt(group, "EParity", 0, read);
    nUartEven1Odd0 = cfg.GetProfileInt("Uart", "nUartEven1Odd0", 0, read);
}

void SystemPara::InitParaOther(bool read)
{
    const CIniCfg cfg = SettingsFile();
    nOutRev = cfg.GetProfileInt(kOther, "nOutRev", 0, read);
    bOut0IsRun = cfg.GetProfileInt(kOther, "bOut0IsRun", 1, read);
    bOut1IsLaser = cfg.GetProfileInt(kOther, "bOut1IsLaser", 1, read);
    bOut3IsSwClosed = cfg.GetProfileInt(kOther, "bOut3IsSwClosed", 0, read);
    bMarkAllowPause = cfg.GetProfileInt(kOther, "bMarkAllowPause", 1, read);
    bEnableSwitchLaserParaWhenLaserOn =
        cfg.GetProfileInt(kOther, "bEnableSwitchLaserParaWhenLaserOn", 0, read);
    scanAdSampleFre10us = cfg.GetProfileInt(kOther, "scanAdSampleFre10us", 8, read);

    HowLongTimeFirstBuf = cfg.GetProfileInt(kMain, "HowLongTimeFirstBuf", 1000000, read);
    nBufDataUs = cfg.GetProfileInt(kMain, "nBufDataUs", 600000, read);
    // The first-buffer time is raised to at least nBufDataUs. With the defaults 1000000 and
    // 600000, it stays 1000000.
    HowLongTimeFirstBuf = std::max(HowLongTimeFirstBuf, nBufDataUs);
    // Values over 30000000 only raise a message; they are kept.
    if (nBufDataUs > 30000000 || HowLongTimeFirstBuf > 30000000)
        AfxMessageBox("参数nHowLongTimeFirstBuf,nBufDataUs设置不能大于30000000");
    nYlogLevel = cfg.GetProfileInt(kMain, "nYlogLevel", 1, read);
    logInfo.SetLevel(nYlogLevel);
    bPrintTime = cfg.GetProfileInt(kMain, "bPrintTime", 0, read);
    // Setting this to 1 makes GetExtIniFileFullName use Card1AxisPara.ini outside a multi-card
    // folder.
    nAxisFileSel = 1;
    // Switching laser parameters with the laser on turns off every VKN mode read by InitParaLaser,
    // shortens the off-on interval to 10 and forbids pausing. nVknSlaveCount is left as it was.
    if (bEnableSwitchLaserParaWhenLaserOn) {
        bVknMode = bVknType2 = bVknType1 = bVknEnergyMaster = bVknType3 = 0;
        IoInFromVkn = 0;
        LASER_OFF_ON_INTEVAL = 10;
        bMarkAllowPause = 0;
    }
}

void SystemPara::InitParaFly(bool read)
{
    const CIniCfg cfg = SettingsFile();
    nFlyType = cfg.GetProfileInt(kFly, "nFlyType", 0, read);
    FlyXTrans = cfg.GetProfileDouble(kFly, "FlyXTrans", 0.65535, read);
    FlyYTrans = cfg.GetProfileDouble(kFly, "FlyYTrans", 0.65535, read);
    bEncEx = cfg.GetProfileInt(kFly, "bEncEx", 1, read);
    bEnEncInner = cfg.GetProfileInt(kFly, "bEnEncInner", 0, read);
    nEncInnerPeriodUS = cfg.GetProfileInt(kFly, "nEncInnerPeriodUS", 10, read);
    nEncInnerDirectNeg = cfg.GetProfileInt(kFly, "nEncInnerDirectNeg", 0, read);
    nEncOutnerDirectNeg = cfg.GetProfileInt(kFly, "nEncOutnerDirectNeg", 0, read);
    nEncRange = cfg.GetProfileInt(kFly, "nEncRange", 1000000, read);
    bEncRange = cfg.GetProfileInt(kFly, "bEncRange", 0, read);
    nEncPPM = cfg.GetProfileInt(kFly, "nEncPPM", 5000, read);
    dbMeasMarkDisMM = cfg.GetProfileDouble(kFly, "dbMeasMarkDisMM", 200.0, read);
    dbEncMaxSpeedMMPS = cfg.GetProfileDouble(kFly, "dbEncMaxSpeedMMPS", 200.0, read);
    nFlyOffHome = cfg.GetProfileInt(kFly, "nFlyOffHome", 1, read);
    dbFlyRotateCentX = cfg.GetProfileDouble(kFly, "dbFlyRotateCentX", 10.0, read);
    dbFlyRotateCentY = cfg.GetProfileDouble(kFly, "dbFlyRotateCentY", 10.0, read);
    FlyAngelTrans = cfg.GetProfileDouble(kFly, "FlyAngelTrans", 1.0, read);
    bFlyMarkRangeEn = cfg.GetProfileInt(kFly, "bFlyMarkRangeEn", 0, read);
    bEncIsAdd = cfg.GetProfileInt(kFly, "bEncIsAdd", 1, read);
    // The scan-limit keys of the SCAN group are read here as well, for SetFlyPara's commands 9 and
    // 10.
    bScanLimitErrEn = cfg.GetProfileInt(kScan, "bScanLimitErrEn", 0, read) != 0;
    dbScanLimitP0 = cfg.GetProfileDouble(kScan, "dbScanLimitP0", 1000.0, read);
    dbScanLimitP1 = cfg.GetProfileDouble(kScan, "dbScanLimitP1", 1000.0, read);
    dbScanLimitN0 = cfg.GetProfileDouble(kScan, "dbScanLimitN0", -1000.0, read);
    dbScanLimitN1 = cfg.GetProfileDouble(kScan, "dbScanLimitN1", -1000.0, read);
    // When the range is disabled, axis, direction and limit keep their earlier values.
    if (bFlyMarkRangeEn) {
        // The axis with the larger scale magnitude wins, and a tie picks Y. For example, X 0.65535
        // and Y -0.8 give axis 1, and since -0.8 is not positive the direction is bEncIsAdd.
        nFlyRangeAxis = std::fabs(FlyXTrans) > std::fabs(FlyYTrans) ? 0 : 1;
        const double dominant = nFlyRangeAxis == 0 ? FlyXTrans : FlyYTrans;
        nFlyRangeDir = dominant > 0.0 ? 1 - bEncIsAdd : bEncIsAdd;
        dbFlyRangeLimit = 0.0;
    }
}

void SystemPara::ReadParaDependsOnOther(bool read)
{
    MIRCO_MOVE_VEL = SettingsFile().GetProfileInt(kScan, "MIRCO_MOVE_VEL", 10, read);
    // bTquVKN forces bCardNotCaliBox to 1; a 0 leaves the value read from the settings.
    if (bTquVKN)
        bCardNotCaliBox = 1;
}

void SystemPara::SetWaitMasks()
{
    // The custom ack input takes priority. Otherwise hardware version 1 or 2 picks a fixed mask,
    // and any other version leaves the masks as they were. nVknNeedAckIO 23 gives 0x800000, and
    // the & 31 keeps every shift below 32.
    if (bVknCusApplyAckIO) {
        nLaserIdleMask = nLaserIdleValue = 1u << (nVknNeedAckIO & 31);
    } else if (nHardWareVertionK == 1) {
        nLaserIdleMask = nLaserIdleValue = 0x6000000;
    } else if (nHardWareVertionK == 2) {
        nLaserIdleMask = nLaserIdleValue = 0xC00000;
    }
    // The response wait uses the idle mask with an expected value of 0.
    nLaserResponseValue = 0;
    uint32_t slaves = 0;
    // One low bit per slave is shifted to the host-ready input: 2 slaves at input 12 give 0x3000.
    for (int i = 0; i < nVknSlaveCount && i < 32; ++i)
        slaves |= 1u << i;
    slaves <<= (nIO_VKN_Energy_Host_Ready_I & 31);
    // The default input 11 gives 0x800.
    const uint32_t trigger = 1u << (nIO_VKN_Energy_Trig_I & 31);

    // InitWaitMap empties the table, so waits added elsewhere before this call are lost and the
    // built-in waits come back.
    InitWaitMap();
    AddWaitCondition("等待激光器空闲", 1, nLaserIdleMask, nLaserIdleValue);
    AddWaitCondition("等待激光器响应", 1, nLaserIdleMask, nLaserResponseValue);
    AddWaitCondition("等待能分从卡就绪", 1, slaves, 0);
    AddWaitCondition("等待能分从卡就绪释放", 1, slaves, slaves);
    AddWaitCondition("等待能分SynTrig", 1, trigger, 0);
    AddWaitCondition("等待能分SynTrig释放", 1, trigger, trigger);
}

bool SystemPara::ConformConfigByVer(int version)
{
    const CIniCfg cfg = SettingsFile();
    const int configured = cfg.GetProfileInt(kMain, "bConfiguration", 0);
    // The version thresholds are: NOR from 56, numbered commands above 63, new box above 79, and
    // check type 0 up to 79, 1 for 80 to 95, 2 above 95. Version 90 gives 1, 1, 1 and 1.
    const int nor = version >= 56;
    const int numbered = version > 63;
    const int newBox = version > 79;
    const int checkType = version <= 79 ? 0 : (version <= 95 ? 1 : 2);

    bJustM25p64 = cfg.GetProfileInt(kMain, "bJustM25p64", 0);
    bCmdWithNum = cfg.GetProfileInt(kMain, "bCmdWithNum", 0);
    bNewBoxCali = cfg.GetProfileInt(kMain, "bNewBoxCali", 0);
    nBufDataCheckType = cfg.GetProfileInt(kMain, "nBufDataCheckType", 0);

    // The first call, with bConfiguration 0, stores the derived options and marks the settings
    // configured; later calls only compare.
    if (configured == 0) {
        bJustM25p64 = nor;
        bCmdWithNum = numbered;
        bNewBoxCali = newBox;
        nBufDataCheckType = checkType;
        cfg.SetProfileInt(kMain, "bJustM25p64", nor);
        cfg.SetProfileInt(kMain, "bCmdWithNum", numbered);
        cfg.SetProfileInt(kMain, "bNewBoxCali", newBox);
        cfg.SetProfileInt(kMain, "nBufDataCheckType", checkType);
        cfg.SetProfileInt(kMain, "bConfiguration", 1);
    } else if (bJustM25p64 != nor || bCmdWithNum != numbered || bNewBoxCali != newBox ||
               nBufDataCheckType != checkType) {
        // On any mismatch the stored values stay in g_Sys, and false is returned before the flash
        // addresses and command numbering are set up.
        AfxMessageBox("软件记录的卡版本与当前卡版本不匹配，请重新打V6补丁或重装软件");
        return false;
    }
    InitFlashAddr();
    g_Driver.SetNumberedCommands(bCmdWithNum != 0);
    InitExtCmd();
    return true;
}

void SystemPara::SetFlyPara(std::vector<tagOffCMD>* list)
{
    // Linear fly: the X and Y scales go out as fixed point times 2^24, so the default 0.65535
    // gives 10994948.
    if (nFlyType != 1) {
        SendOrAppend(list, 97, static_cast<uint32_t>(TruncToInt32(FlyXTrans * 16777216.0)),
                     static_cast<uint32_t>(TruncToInt32(FlyYTrans * 16777216.0)));
    } else {
        const uint32_t ppm = static_cast<uint32_t>(nEncPPM);
        // Rotary fly: the angle scale times pi x 32768 divided by the encoder pulses, in the same
        // fixed point. Zero pulses give 0 instead of a division by zero.
        const double scale =
            ppm == 0 ? 0.0 : FlyAngelTrans * M_PI * 32768.0 / ppm * 16777216.0;
        SendOrAppend(list, 97, static_cast<uint32_t>(TruncToInt32(scale)), 0);
        // The rotary centre is not kept in the stored list: it goes out now.
        SendOrAppend(nullptr, 106, static_cast<uint32_t>(mmPos2DB65535(dbFlyRotateCentY)),
                     static_cast<uint32_t>(mmPos2DB65535(dbFlyRotateCentX)));
    }
    // Command 98 packs the inner-encoder enable at bit 28, its direction at bit 24, and three
    // times the period, cut to 12 bits, at bits 4 to 15. A period of 10 us gives 0x1E0.
    SendOrAppend(list, 98, static_cast<uint32_t>(bEncEx),
                 (static_cast<uint32_t>(bEnEncInner) << 28) |
                     (static_cast<uint32_t>(nEncInnerDirectNeg) << 24) |
                     ((static_cast<uint32_t>(nEncInnerPeriodUS * 3) & 0xFFF) << 4));
    // When enabled, the encoder range is cut to 24 bits; 0x1000000 marks it disabled.
    SendOrAppend(list, 99, static_cast<uint32_t>(nEncOutnerDirectNeg),
                 bEncRange ? (static_cast<uint32_t>(nEncRange) & 0xFFFFFF) : 0x1000000u);
    // Each word packs one direction: P1 or N1 in the upper 16 bits, P0 or N0 in the lower 16.
    SendOrAppend(list, 9, (FieldClamped(dbScanLimitP1) << 16) | FieldClamped(dbScanLimitP0),
                 (FieldClamped(dbScanLimitN1) << 16) | FieldClamped(dbScanLimitN0));
    SendOrAppend(list, 10, 1, bScanLimitErrEn);
    // Range word: direction at bit 17, axis at bit 16, limit in the low 16 bits.
    SendOrAppend(list, 10, 2,
                 (static_cast<uint32_t>(nFlyRangeDir) << 17) |
                     (static_cast<uint32_t>(nFlyRangeAxis) << 16) | FieldClamped(dbFlyRangeLimit));
}

unsigned SystemPara::ScanMmToBit(double mm, unsigned* out) const
{
    // Maps -dbZBox/2 to +dbZBox/2 onto 0 to 65535. With dbZBox 100, 0 mm gives trunc(32767.5) =
    // 32767, and 60 mm gives 65535 after the clamp. A zero box, a negative result or NaN gives 0.
    double bit = dbZBox != 0.0 ? std::trunc((mm + dbZBox * 0.5) * 65535.0 / dbZBox) : 0.0;
    if (!(bit >= 0.0))
        bit = 0.0;
    const unsigned value = static_cast<unsigned>(std::min(bit, 65535.0));
    if (out)
        *out = value;
    return value;
}

extern "C" int TQ_SetRotateMarkPara(int enable, int axis, double speed, double scale)
{
    // The values go straight into g_Sys without a frame, and nothing is sent to the card. The
    // acceleration length is re-read from the settings on each call, and the result is always 0.
    g_Sys.bScan2Motor = enable;
    g_Sys.nMotorScanAxis = axis;
    g_Sys.dbMotorSpeed = speed;
    g_Sys.dbMotorScale = scale;
    g_Sys.dbMotorAccLenMM = SettingsFile().GetProfileDouble(kScan, "dbMotorAccLenMM", 5.0);
    if (enable)
        logInfo.text("TQ_SetRotateMarkPara", YLog::Info, "");
    return 0;
}
