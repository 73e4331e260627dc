#include "RunLaserStart.h"

#include "XProfIniFile.h"

RunLaserStart* RunLaserStart::m_pInstance = nullptr;

namespace {
const char* const kLaser = "LASER";
const char* const kYlr = "LaserS_YLR";
const char* const kSoftEnable = "TopSoftWareControlYlrEnable";
}

RunLaserStart* RunLaserStart::Instance()
{
    if (!m_pInstance)
        m_pInstance = new RunLaserStart();
    return m_pInstance;
}

RunLaserStart::RunLaserStart()
{
    InitYLRParam();
    InitYAGParam();
    InitFilberParam();
    InitCommonParam();
}

void RunLaserStart::InitYLRParam()
{
    ProfIniFile* box = XProfIniFile_TQBOXINI::Instance();
    ProfIniFile* cfg = XProfIniFile_CardCfg::Instance();
    m_YlrAutoStart = box->ReadInt(kYlr, "OUTB_07", 0);
    m_YlrQcw = box->ReadInt(kYlr, "LaserType", 0);
    m_YlrSubType = cfg->ReadInt(kLaser, "bYLS", 0);
    m_YlrSoftEnable = cfg->ReadInt(kLaser, kSoftEnable, 0);
    m_YlrReadyAfterEnableMS = cfg->ReadInt(kLaser, "YLRReadyAfterEnableMS", 20);
}

void RunLaserStart::InitYAGParam()
{
    m_WaveNoLock = XProfIniFile_CardCfg::Instance()->ReadInt(kLaser, "WaveNoLock", 1);
}

void RunLaserStart::InitFilberParam()
{
    ProfIniFile* cfg = XProfIniFile_CardCfg::Instance();
    m_FiberAlarm = XProfIniFile_TQBOXINI::Instance()->ReadInt(kLaser, "Fiber_Alarm", 0);
    m_PrrBeforeMoPaUS = cfg->ReadInt(kLaser, "nPrrBeforeMoPaUS", 8000);
    m_FiberSoftEnable = cfg->ReadInt(kLaser, kSoftEnable, 0);
}

void RunLaserStart::InitCommonParam()
{
    ProfIniFile* cfg = XProfIniFile_CardCfg::Instance();
    m_VknType = cfg->ReadInt(kLaser, "VKN_TYPE", 0);
    m_MarkEndResetDaToZero = cfg->ReadInt("Main", "MarkEndResetDaToZero", 1);
    m_LockLaserAllow = cfg->ReadInt(kLaser, "bLockLaserAllow", 0);
    m_LockLaserSwitchIO = cfg->ReadInt(kLaser, "nLockLaserSwitchIO", 7);
}
