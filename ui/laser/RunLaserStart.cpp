/*
 * Holds the laser-source settings read from the two ini files and drives the card outputs that
 * switch the source on and off. Creation reads every setting through the four Init methods.
 * RunLaser_Start and RunLaser_End pick a sequence from the card type and, for the YLR family, from
 * m_YlrSubType. Every pause goes through Sleep, so a replaced sleeper can skip real waits. Saving
 * goes through SaveFields, which maps member pointers to their file, group and key through kKeys
 * and writes each file at most once.
 */
#include "RunLaserStart.h"

#include "IMarkCardBase.h"
#include "IniRecordFile.h"
#include "LanguageManager.h"
#include "MarkCardInstance.h"
#include "MarkLog.h"
#include "MarkingMParam_TQ.h"
#include "ProgramDir.h"
#include "XProfIniFile.h"
#include "msgBox.h"

#include <QFileInfo>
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

// Values of m_YlrSubType; with any other value, the start and end sequences do nothing for a
// YLR-family card.
enum YlrSubType { SubYLR = 0, SubYLS = 1, SubSN = 2 };

// Where each setting is stored. The group of the DA reset (null here) and
// whether a soft-enable field is written follow the laser type.
struct StoredKey {
    RunLaserStart::Field field;
    bool inBoxFile; // Demarcate.ini, else REDuroRiza.cfg
    const char* group;
    const char* key;
};
// Each member pointer appears once, so SaveParam's loop names every setting once. The two
// soft-enable entries share one key, and IsWrittenForType lets at most one of them through.
const StoredKey kKeys[] = {
    {&RunLaserStart::m_YlrAutoStart, true, kYlr, "OUTB_07"},
    {&RunLaserStart::m_YlrQcw, true, kYlr, "LaserType"},
    {&RunLaserStart::m_YlrSubType, false, kLaser, "bYLS"},
    {&RunLaserStart::m_YlrReadyAfterEnableMS, false, kLaser, "YLRReadyAfterEnableMS"},
    {&RunLaserStart::m_YlrSoftEnable, false, kLaser, kSoftEnable},
    {&RunLaserStart::m_WaveNoLock, false, kLaser, "WaveNoLock"},
    {&RunLaserStart::m_FiberAlarm, true, kLaser, "Fiber_Alarm"},
    {&RunLaserStart::m_PrrBeforeMoPaUS, false, kLaser, "nPrrBeforeMoPaUS"},
    {&RunLaserStart::m_FiberSoftEnable, false, kLaser, kSoftEnable},
    {&RunLaserStart::m_VknType, false, kLaser, "VKN_TYPE"},
    {&RunLaserStart::m_MarkEndResetDaToZero, false, nullptr, "MarkEndResetDaToZero"},
    {&RunLaserStart::m_LockLaserAllow, false, kLaser, "bLockLaserAllow"},
    {&RunLaserStart::m_LockLaserSwitchIO, false, kLaser, "nLockLaserSwitchIO"},
};

// Empty until SetSleeper installs one; Sleep then falls back to QThread::msleep.
RunLaserStart::Sleeper g_sleeper;

// Returns the card only when it exists and reports itself open, so the sequences are skipped
// entirely on a closed card.
IMarkCardBase* OpenCard()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    return card && card->IsCardOpend() ? card : nullptr;
}

// Does nothing when no card instance exists; unlike OpenCard, it does not check that the card is
// open.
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

// Both soft-enable fields come from one key; the laser type decides whose
// value it keeps, and for other types neither is written.
bool IsWrittenForType(RunLaserStart::Field field)
{
    // For a fibre card, m_FiberSoftEnable is written and m_YlrSoftEnable is dropped; for YLR or
    // YLM it is the reverse; for YAG, neither is written.
    if (field == &RunLaserStart::m_FiberSoftEnable)
        return CardType() == MarkCard_FIBER;
    if (field == &RunLaserStart::m_YlrSoftEnable)
        return IsYlrFamily(CardType());
    return true;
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
    ReadParam();
}

void RunLaserStart::ReadParam()
{
    // InitCommonParam reads the DA reset from the group chosen by the current card type, so after
    // a card type change ReadMarkEndReset or ReadParam has to run again.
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
    // Same key as m_FiberSoftEnable in InitFilberParam, so both members start with the file's
    // value.
    m_YlrSoftEnable = cfg->ReadInt(kLaser, kSoftEnable, 0);
    m_YlrReadyAfterEnableMS = cfg->ReadInt(kLaser, "YLRReadyAfterEnableMS", 200);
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
    ReadMarkEndReset();
    m_LockLaserAllow = cfg->ReadInt(kLaser, "bLockLaserAllow", 0);
    m_LockLaserSwitchIO = cfg->ReadInt(kLaser, "nLockLaserSwitchIO", 7);
}

const char* RunLaserStart::MarkEndResetGroup()
{
    return CardType() == MarkCard_FIBER ? "FIBER" : "Main";
}

void RunLaserStart::ReadMarkEndReset()
{
    m_MarkEndResetDaToZero = XProfIniFile_CardCfg::Instance()->ReadInt(MarkEndResetGroup(), "MarkEndResetDaToZero", 0);
}

void RunLaserStart::RunLaser_Start()
{
    if (!OpenCard())
        return;
    const MarkCardType type = CardType();
    if (IsYlrFamily(type)) {
        // A sub-type outside 0 to 2 starts nothing.
        if (m_YlrSubType == SubYLR)
            RunLaserYLR();
        else if (m_YlrSubType == SubYLS)
            RunLaserYLS();
        else if (m_YlrSubType == SubSN)
            RunLaserSN();
    } else if (type == MarkCard_FIBER) {
        // A fibre laser only needs output 21 raised, and only when its soft enable is set.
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
    // With soft enable on, output 23 is held low while the remote start pulse and the QCW output
    // change, and it is raised 500 ms after output 29 is set. With both options on, the sequence
    // takes 2000 + 200 + 500 = 2700 ms.
    if (m_YlrSoftEnable == 1)
        SetOutput(kOutShutter, 0);
    // Remote start is a 2 s pulse on output 26.
    if (m_YlrAutoStart == 1) {
        SetOutput(kOutRemoteStart, 1);
        Sleep(2000);
        SetOutput(kOutRemoteStart, 0);
    }
    Sleep(200);
    // Output 29 is 1 for QCW and 0 for CW.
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
    // 301 reads with 100 ms pauses wait up to 30.1 s after the 1.1 s of fixed pauses. A timeout
    // only shows a hint and leaves outputs 23 and 26 on.
    if (!WaitInputActive(kInReady, 301, 100))
        ShowHint("YLS激光等待Ready信号超时,请确认");
}

void RunLaserStart::RunLaserSN()
{
    SetOutput(kOutRemoteStart, 1);
    // Each wait allows 201 reads 50 ms apart, about 10 s. The shutter is raised even when the
    // first wait timed out.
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
    // The shutter drops before remote start, the reverse of the start order, with 1 s between.
    SetOutput(kOutShutter, 0);
    Sleep(1000);
    SetOutput(kOutRemoteStart, 0);
}

void RunLaserStart::RunLaserEndSN()
{
    // The SN source ends with the same two outputs and the same pause as the YLS.
    RunLaserEndYLS();
}

bool RunLaserStart::WaitInputActive(int bit, int reads, int pauseMs)
{
    // Sleeps only after a read that found the signal absent, so a 0 on the first read returns
    // without waiting. With no card instance, every read counts as absent.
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
    // Output 23 goes low for 200 ms before output 29 switches and comes back on 500 ms after, the
    // same timing as RunLaserYLR with soft enable.
    SetOutput(kOutShutter, 0);
    Sleep(200);
    SetOutput(kOutQcw, mode != 0 ? 1 : 0);
    Sleep(500);
    SetOutput(kOutShutter, 1);
}

bool RunLaserStart::SaveParam()
{
    // Collects every kKeys member; IsWrittenForType in SaveFields then drops the soft-enable field
    // of the other laser type.
    Fields all;
    for (const StoredKey& stored : kKeys)
        all << stored.field;
    return SaveFields(all);
}

bool RunLaserStart::SaveYLRParam()
{
    // m_YlrSoftEnable is not among these, so its key keeps its value in the file.
    return SaveFields({&RunLaserStart::m_YlrAutoStart, &RunLaserStart::m_YlrQcw, &RunLaserStart::m_YlrSubType,
                       &RunLaserStart::m_YlrReadyAfterEnableMS});
}

bool RunLaserStart::SaveYAGParam()
{
    return SaveFields({&RunLaserStart::m_WaveNoLock});
}

bool RunLaserStart::SaveFilberParam()
{
    // m_FiberSoftEnable is not among these, so its key keeps its value in the file.
    return SaveFields({&RunLaserStart::m_FiberAlarm, &RunLaserStart::m_PrrBeforeMoPaUS});
}

bool RunLaserStart::SaveCommonParam()
{
    return SaveFields({&RunLaserStart::m_VknType, &RunLaserStart::m_MarkEndResetDaToZero,
                       &RunLaserStart::m_LockLaserAllow, &RunLaserStart::m_LockLaserSwitchIO});
}

bool RunLaserStart::SaveFields(const Fields& fields, const CardKeys& moreCardKeys, QStringList* unwritten,
                               QStringList* written)
{
    QVector<const StoredKey*> cardKeys;
    QVector<const StoredKey*> boxKeys;
    // Walks kKeys rather than fields, so keys are written in table order and a field named twice
    // is written once.
    for (const StoredKey& stored : kKeys) {
        if (fields.contains(stored.field) && IsWrittenForType(stored.field))
            (stored.inBoxFile ? boxKeys : cardKeys) << &stored;
    }
    // A null group stands for the DA reset, whose group is chosen from the card type at write
    // time. Values are written as decimal text: m_LockLaserSwitchIO of 7 becomes
    // nLockLaserSwitchIO=7 in group LASER.
    const auto write = [this](const QVector<const StoredKey*>& keys, ProfIniFile& ini) {
        for (const StoredKey* stored : keys)
            ini.Write(QString::fromLatin1(stored->group ? stored->group : MarkEndResetGroup()),
                      QString::fromLatin1(stored->key), QString::number(this->*stored->field));
    };
    QStringList failed;
    QStringList stored;
    // Puts each file's name, without its directory, into stored or failed according to the result
    // of IniRecordFile::Save.
    const auto save = [&](const char* relative, const std::function<void(ProfIniFile&)>& keys) {
        const QString path = ProgramDir::filePath(QString::fromLatin1(relative));
        (IniRecordFile::Save(path, keys) ? stored : failed) << QFileInfo(path).fileName();
    };
    // The card settings file is opened even with no listed key when moreCardKeys is given, so
    // extra keys alone are still written.
    if (!cardKeys.isEmpty() || moreCardKeys) {
        save("/ini/REDuroRiza.cfg", [&](ProfIniFile& ini) {
            write(cardKeys, ini);
            if (moreCardKeys)
                moreCardKeys(ini);
        });
    }
    // Demarcate.ini is left untouched when no box key was named.
    if (!boxKeys.isEmpty())
        save("/ini/Demarcate.ini", [&](ProfIniFile& ini) { write(boxKeys, ini); });
    if (unwritten)
        *unwritten = failed;
    if (written)
        *written = stored;
    // Also true when nothing was written.
    return failed.isEmpty();
}
