#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

struct tagOffCMD;

// The card library's settings record, filled from "REDuroRiza.cfg", plus the
// values derived from the card's version byte. One per process (g_Sys).
struct SystemPara {
    uint16_t PID = 0;
    uint16_t CARDNO = 0;
    uint16_t nCardKind = 0;
    int nCmdTimeout = 0;
    int nAxisCount = 0;

    int bRecordWhenMark = 0;
    int bUpdateParaInCardWhenOpen = 0;
    std::atomic<int> bRecordInThread{0};
    int bAutoCheckMarkInfoFB = 0;
    std::atomic<int> nRecordSleep{0};
    int nRecordMask = 0;
    int bRecordScan = 0;
    int bRecordDA = 0;
    int wob = 0;
    int bTquVKN = 0;
    int nWobDocNoStableTmUs = 3000;
    int CardVertion = 0;
    int nCardVer = 0;
    int nHardWareVertionK = 0;
    int bJustM25p64 = 0;
    int bCmdWithNum = 0;
    int bDebugOpen = 0;
    int nCheckFlashType = 0;
    int bNewBoxCali = 0;
    int nBufDataCheckType = 0;
    std::atomic<int> bMessageBoxUsbLongTime{0};
    int bIgnoreSubCard = 0;
    int BASETIME = 0;
    int bHighPrecisionCali = 0;
    int bHighPrecisionCaliR = 0;
    double MarkEnd_X = 0.0;
    double MarkEnd_Y = 0.0;
    double MarkEnd_Z = 0.0;
    int bHaveScanZ = 0;
    double dbZBox = 0.0;
    int bScan2Motor = 0;
    int nMotorScanAxis = 0;
    double dbMotorScale = 1.0;
    double dbMotorAccLenMM = 5.0;
    double dbMotorSpeed = 30.0;
    int MIRCO_MOVE_VEL = 0;
    double FRAME_SPEED = 0.0;
    int bCloseFeedback = 0;
    int nScanFeedbackDisLimit = 0;
    int nScanFeedbackTimeAllowMs = 0;
    int nArriveTime = 0;
    int nArriveNear = 0;
    int nScanType = 0;
    int bScanSpiClose = 0;
    int bCardNotCaliBox = 0;
    int nScanStepLimit = 0;
    int bScanNotBack = 0;
    uint8_t bScanLimitErrEn = 0;
    double dbScanLimitP0 = 0.0;
    double dbScanLimitP1 = 0.0;
    double dbScanLimitN0 = 0.0;
    double dbScanLimitN1 = 0.0;
    int nFlyRangeAxis = 0;
    int nFlyRangeDir = 0;
    int bEncIsAdd = 0;
    double dbFlyRangeLimit = 0.0;
    int nDashedlineLayNo = 0;
    int bFiltLine = 0;
    double dbFiltLineAng = 0.0;
    double dbFiltLineLen = 0.0;
    int bPolygonBreak = 0;
    double dbPolygonBreakAng = 0.0;
    int bAllowMicMoveScanWhenMark = 0;
    int nLaserDelayZoom = 0;
    int bLockLaserAllow = 0;
    int nLockLaserSwitchIO = 0;
    int bForbidLaserIOEn = 0;
    int nForbidLaserIOMask = 0;
    int bLaserLocked = 0;
    int LASER_TYPE = 0;
    int LASER_IPG100W_TYPE = 0;
    int nLaserCount = 0;
    int nPowerCount = 0;
    uint8_t bVknMode = 0;
    uint8_t bVknType2 = 0;
    uint8_t bVknType1 = 0;
    uint8_t bVknEnergyMaster = 0;
    uint8_t bVknType3 = 0;
    int nIO_VKN_Energy_Trig_I = 0;
    int nIO_VKN_Energy_Host_Trig_O = 0;
    int nIO_VKN_Energy_Host_Ready_I = 0;
    int nVknSlaveCount = 0;
    int nIO_VKN_Energy_Dev_Ready_O = 0;
    int IoInFromVkn = 0;
    int bIgnoreVknIdle = 0;
    int nAdFilter = 0;
    int bYLS = 0;
    int MarkEndResetDaToZero = 0;
    int nDaOutBeforeLaserMS = 0;
    int LASER_OFF_ON_INTEVAL = 0;
    int TopSoftWareControlYlrEnable = 0;
    int bForceSwitchLs = 0;
    int nPrePwmH = 0;
    int nPrePwmL = 0;
    int nIdlePwmH = 0;
    int nIdlePwmL = 5;
    int nMaxEventGap = 0x700000;
    int nWaveNoMode = 0;
    int nWaveNoMask = 0;
    int nWaveNoFirstBit = 0;
    int nWaveNoLock = 0;
    int ChangeWaveNoDelay_ms = 0;
    int nPrrBeforeMoPaUS = 0;
    int nPowLockWidthUS = 0;
    int bAllowFiberPwmDutyChange = 0;
    uint32_t nLaserIdleMask = 0;
    int bVknCusApplyAckIO = 1;
    int nVknNeedApplyIO = 30;
    int nVknNeedAckIO = 23;
    uint32_t nLaserIdleValue = 0;
    uint32_t nLaserResponseValue = 0;
    int CCD_TIMEOUT = 0;
    int CCD_BAUD = 0;
    int CCD_MODE = 0;
    int CCD_EParity = 0;
    int nCCDEven1Odd0 = 0;
    double dbZMapping[4] = {0.0, 0.0, 0.0, 0.0};
    int nSerialFor3YLPN2Red1CW0none = 0;
    int UART_BAUD = 0;
    int UART_EParity = 0;
    int nUartEven1Odd0 = 0;
    int nFlyType = 0;
    double FlyXTrans = 0.0;
    double FlyYTrans = 0.0;
    int bEncEx = 0;
    int bEnEncInner = 0;
    int nEncInnerDirectNeg = 0;
    int nEncInnerPeriodUS = 0;
    int nEncOutnerDirectNeg = 0;
    int nEncRange = 0;
    double dbMeasMarkDisMM = 0.0;
    double dbEncMaxSpeedMMPS = 0.0;
    int bEncRange = 0;
    int nEncPPM = 0;
    int bFlyMarkRangeEn = 0;
    double dbFlyRotateCentX = 0.0;
    double dbFlyRotateCentY = 0.0;
    double FlyAngelTrans = 0.0;
    int nFlyOffHome = 0;
    int OverTimeAlarm = 0;
    int bLaserOverTimeAlarmEn = 0;
    int nLaserOverTimeAlarmCnt = 0;
    int HowLongTimeFirstBuf = 0;
    int nBufDataUs = 0;
    int nYlogLevel = 0;
    int bPrintTime = 0;
    int bOut0IsRun = 1;
    int bOut1IsLaser = 1;
    int bOut3IsSwClosed = 0;
    int nAxisFileSel = 0;
    int nOutRev = 0;
    int bMarkAllowPause = 0;
    int bEnableSwitchLaserParaWhenLaserOn = 0;
    int scanAdSampleFre10us = 0;

    // Fills the record from the settings file (every group, reading on) and
    // starts the library's background threads unless they run.
    void ReadPara();
    void InitParaMain(bool read);
    void InitParaScan(bool read);
    void InitParaLaser(bool read);
    void InitParaOther(bool read);
    void InitParaFly(bool read);
    void ReadParaDependsOnOther(bool read);
    // Reconciles the version-derived keys with the card's version byte.
    bool ConformConfigByVer(int version);
    // Fly, encoder and scan-limit parameters: sent at once with a null list,
    // else appended to it (command 106 of a rotary fly always goes at once).
    void SetFlyPara(std::vector<tagOffCMD>* list);
    // Z in millimetres to a 16-bit Z value.
    unsigned ScanMmToBit(double mm, unsigned* out = nullptr) const;
    // The camera and laser serial-port keys.
    void ReadSerialKeys(bool read);
    // The laser-idle and beam-split wait masks and the six named input waits.
    void SetWaitMasks();
};

extern SystemPara g_Sys;

// The version byte of a hardware word: bits 8-10 become bits 5-7, bits 0-4 stay.
int CardVersionByte(uint32_t hardwareWord);
