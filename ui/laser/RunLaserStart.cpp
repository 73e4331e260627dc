#include "RunLaserStart.h"

#include "IMarkCardBase.h"
#include "LanguageManager.h"
#include "MarkCardInstance.h"
#include "MarkLog.h"
#include "MarkingMParam_TQ.h"
#include "SystemActions.h"
#include "XProfIniFile.h"
#include "msgBox.h"

#include <QThread>

RunLaserStart* RunLaserStart::m_pInstance = nullptr;

namespace {
const char* const kLaser = "LASER";
const char* const kYlr = "LaserS_YLR";
const char* const kSoftEnable = "TopSoftWareControlYlrEnable";

// Card outputs and inputs of the laser source.
const int kOutFiberEnable = 21;
const int kOutShutter = 23;
const int kOutRemoteStart = 26;
const int kOutQcw = 29;
const int kInReady = 22; // YLS ready, SN emission
const int kInSnReady = 23;

enum YlrSubType { SubYLR = 0, SubYLS = 1, SubSN = 2 };

RunLaserStart::Sleeper g_sleeper;

IMarkCardBase* OpenCard()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    return card && card->IsCardOpend() ? card : nullptr;
}

void SetOutput(int bit, int on)
{
    if (IMarkCardBase* card = MarkCardInstance::Instance())
        card->SetOutputBit(bit, on);
}

bool IsYlrFamily(MarkCardType type)
{
    return type == MarkCard_YLR || type == MarkCard_YLM;
}

MarkCardType CardType()
{
    return MarkingMParam_TQ::Instance()->GetMarkCardType();
}

void ShowHint(const char* text)
{
    msgBox::show(LanguageManager::GetLanText("提示"), LanguageManager::GetLanText(text), 1);
}
}

void RunLaserStart::SetSleeper(Sleeper sleeper)
{
    g_sleeper = std::move(sleeper);
}

void RunLaserStart::Sleep(int ms)
{
    if (g_sleeper)
        g_sleeper(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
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

void RunLaserStart::RunLaser_Start()
{
    if (!OpenCard())
        return;
    const MarkCardType type = CardType();
    if (IsYlrFamily(type)) {
        if (m_YlrSubType == SubYLR)
            RunLaserYLR();
        else if (m_YlrSubType == SubYLS)
            RunLaserYLS();
        else if (m_YlrSubType == SubSN)
            RunLaserSN();
    } else if (type == MarkCard_FIBER) {
        if (m_FiberSoftEnable)
            SetOutput(kOutFiberEnable, 1);
    } else if (type == MarkCard_YAG) {
        RunLaserYAG();
    }
}

void RunLaserStart::RunLaser_End()
{
    if (!OpenCard()) {
        // The program ends with the laser as it was: say so rather than nothing.
        MarkLog::Instance()->ShowNode(NoteType::Error,
                                      QString::fromUtf8("激光器关闭时序未执行:卡未打开"));
        return;
    }
    const MarkCardType type = CardType();
    if (IsYlrFamily(type)) {
        if (m_YlrSubType == SubYLR)
            RunLaserEndYLR();
        else if (m_YlrSubType == SubYLS)
            RunLaserEndYLS();
        else if (m_YlrSubType == SubSN)
            RunLaserEndSN();
    } else if (type == MarkCard_FIBER) {
        if (m_FiberSoftEnable)
            SetOutput(kOutFiberEnable, 0);
    }
}

void RunLaserStart::RunLaserYLR()
{
    if (m_YlrSoftEnable == 1)
        SetOutput(kOutShutter, 0);
    if (m_YlrAutoStart == 1) {
        SetOutput(kOutRemoteStart, 1);
        Sleep(2000);
        SetOutput(kOutRemoteStart, 0);
    }
    Sleep(200);
    SetOutput(kOutQcw, m_YlrQcw != 0 ? 1 : 0);
    if (m_YlrSoftEnable == 1) {
        Sleep(500);
        SetOutput(kOutShutter, 1);
    }
}

void RunLaserStart::RunLaserYLS()
{
    SetOutput(kOutShutter, 1);
    Sleep(1000);
    SetOutput(kOutRemoteStart, 1);
    Sleep(100);
    if (!WaitInputActive(kInReady, 301, 100))
        ShowHint("YLS激光等待Ready信号超时,请确认");
}

void RunLaserStart::RunLaserSN()
{
    SetOutput(kOutRemoteStart, 1);
    if (!WaitInputActive(kInSnReady, 201, 50))
        ShowHint("施恩激光器等待RDY_23超时,请确认");
    SetOutput(kOutShutter, 1);
    if (!WaitInputActive(kInReady, 201, 50))
        ShowHint("施恩激光器等待EMISS_22超时,请确认");
}

void RunLaserStart::RunLaserYAG()
{
}

void RunLaserStart::RunLaserEndYLR()
{
    if (m_YlrSoftEnable == 1)
        SetOutput(kOutShutter, 0);
}

void RunLaserStart::RunLaserEndYLS()
{
    SetOutput(kOutShutter, 0);
    Sleep(1000);
    SetOutput(kOutRemoteStart, 0);
}

void RunLaserStart::RunLaserEndSN()
{
    RunLaserEndYLS();
}

bool RunLaserStart::WaitInputActive(int bit, int reads, int pauseMs)
{
    for (int n = 0; n < reads; ++n) {
        IMarkCardBase* card = MarkCardInstance::Instance();
        // An input reads 0 while its signal is active.
        if (card && !card->GetInputBit(bit))
            return true;
        Sleep(pauseMs);
    }
    return false;
}

void RunLaserStart::ChangeYLRLaserType(int mode)
{
    if (!OpenCard())
        return;
    SetOutput(kOutShutter, 0);
    Sleep(200);
    SetOutput(kOutQcw, mode != 0 ? 1 : 0);
    Sleep(500);
    SetOutput(kOutShutter, 1);
}

void RunLaserStart::SaveParam()
{
    SaveYLRParam();
    SaveYAGParam();
    SaveFilberParam();
    SaveCommonParam();
    ProfIniFile* cfg = XProfIniFile_CardCfg::Instance();
    // Both fields come from one key; the laser type decides whose value it keeps.
    const MarkCardType type = CardType();
    if (type == MarkCard_FIBER)
        cfg->WriteInt(kLaser, kSoftEnable, m_FiberSoftEnable);
    else if (IsYlrFamily(type))
        cfg->WriteInt(kLaser, kSoftEnable, m_YlrSoftEnable);
    cfg->Flush();
    XProfIniFile_TQBOXINI::Instance()->Flush();
    SystemActions::Instance().Sync();
}

void RunLaserStart::SaveYLRParam()
{
    ProfIniFile* box = XProfIniFile_TQBOXINI::Instance();
    ProfIniFile* cfg = XProfIniFile_CardCfg::Instance();
    box->WriteInt(kYlr, "OUTB_07", m_YlrAutoStart);
    box->WriteInt(kYlr, "LaserType", m_YlrQcw);
    cfg->WriteInt(kLaser, "bYLS", m_YlrSubType);
    cfg->WriteInt(kLaser, "YLRReadyAfterEnableMS", m_YlrReadyAfterEnableMS);
}

void RunLaserStart::SaveYAGParam()
{
    XProfIniFile_CardCfg::Instance()->WriteInt(kLaser, "WaveNoLock", m_WaveNoLock);
}

void RunLaserStart::SaveFilberParam()
{
    XProfIniFile_TQBOXINI::Instance()->WriteInt(kLaser, "Fiber_Alarm", m_FiberAlarm);
    XProfIniFile_CardCfg::Instance()->WriteInt(kLaser, "nPrrBeforeMoPaUS", m_PrrBeforeMoPaUS);
}

void RunLaserStart::SaveCommonParam()
{
    ProfIniFile* cfg = XProfIniFile_CardCfg::Instance();
    cfg->WriteInt(kLaser, "VKN_TYPE", m_VknType);
    cfg->WriteInt("Main", "MarkEndResetDaToZero", m_MarkEndResetDaToZero);
    cfg->WriteInt(kLaser, "bLockLaserAllow", m_LockLaserAllow);
    cfg->WriteInt(kLaser, "nLockLaserSwitchIO", m_LockLaserSwitchIO);
}
