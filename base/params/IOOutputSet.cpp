/*
 * Holds the OUTPUT group of ini/IOUsed.ini in public members and drives the tower lights, red
 * pointer and protective gas on a card the caller passes in. VisitKeys() names every key once with
 * its default; Read() runs it with an IniKeyReader and Save() with an IniKeyWriter, so both use
 * the same keys in the same order. The Set/Get pairs copy members only and reach the file through
 * Save(). The card methods hand the configured bit numbers to IMarkCardBase and do nothing, or
 * report false, when the card is null.
 */
#include "IOOutputSet.h"

#include "IMarkCardBase.h"
#include "IniKeyReader.h"
#include "IniRecordFile.h"
#include "IniKeyWriter.h"
#include "ProgramDir.h"

IOOutputSet* IOOutputSet::m_pInstance = nullptr;

namespace {
const char* const kGroup = "OUTPUT";

QString IOUsedPath()
{
    return ProgramDir::filePath(QStringLiteral("/ini/IOUsed.ini"));
}
}

IOOutputSet* IOOutputSet::Instance()
{
    if (!m_pInstance)
        m_pInstance = new IOOutputSet();
    return m_pInstance;
}

IOOutputSet::IOOutputSet()
{
    Read();
}

// To add a setting, add one line here and both loading and saving pick it up. The key strings,
// including "STOPTRIGERHASEND", "m_EnableReadyOut" and "m_ReadyOut", are what existing files hold;
// renaming one makes old files fall back to its default.
template <class Self, class Visitor>
void IOOutputSet::VisitKeys(Self& s, Visitor& v)
{
    v.Int("LIGHT_RED", s.m_LightRed, -1);
    v.Int("LIGHT_GREEN", s.m_LightGreen, -1);
    v.Int("LIGHT_YELLOW", s.m_LightYellow, -1);
    v.Int("LIGHT_SPEAKER", s.m_LightSpeaker, -1);
    v.Flag("ENABLE_END_SIGNAL", s.m_bEnableEndSignal, 0);
    v.Int("END_OUTPUT", s.m_EndOutput, 100);
    v.Int("END_VALID_LEVEL", s.m_EndValidLevel, 0);
    v.Int("CLEAR_END_TYPE", s.m_ClearEndType, 0);
    v.Int("END_TIME", s.m_EndTime, 0);
    v.Int("RECV_INPUT", s.m_RecvInput, 0);
    v.Int("RECV_LEVEL", s.m_RecvLevel, 0);
    v.Int("RECV_TIMEOUT", s.m_RecvTimeout, 1000);
    v.Flag("SELF_CHECK", s.m_bSelfCheck, 0);
    v.Flag("INVERT", s.m_bOutputInv, 0);
    v.Text("TEXT_RED_LIGHT", s.m_TextRedLight, QString::fromUtf8("指示红光"));
    v.Text("TEXT_PROTECT_GAS", s.m_TextProtectGas, QString::fromUtf8("保护吹气"));
    v.Int("RED_LIGHT_BIT", s.m_RedLightBit, -1);
    v.Int("PROTECT_BIT", s.m_ProtectBit, -1);
    v.Double("PROTECT_DELAY", s.m_ProtectDelay, 20);
    v.Flag("STOPTRIGERHASEND", s.m_bStopTrigerHasEnd, 1);
    v.Flag("m_EnableReadyOut", s.m_bEnableReadyOut, 0);
    v.Int("m_ReadyOut", s.m_ReadyOut, 8);
}

void IOOutputSet::Read()
{
    // Every listed member is overwritten, so a key missing from the file puts its listed default
    // back instead of keeping the value in memory.
    ProfIniFile ini(IOUsedPath());
    IniKeyReader reader(ini, kGroup);
    VisitKeys(*this, reader);
}

bool IOOutputSet::Save()
{
    // All keys go out in one flush; the members stay as they are whether or not the write
    // succeeds.
    return IniRecordFile::Save(IOUsedPath(), [this](ProfIniFile& ini) {
        IniKeyWriter writer(ini, kGroup);
        VisitKeys(*this, writer);
    });
}

void IOOutputSet::SetLight(int red, int green, int yellow, int buzzer)
{
    m_LightRed = red;
    m_LightGreen = green;
    m_LightYellow = yellow;
    m_LightSpeaker = buzzer;
}

void IOOutputSet::GetLight(int& red, int& green, int& yellow, int& buzzer) const
{
    red = m_LightRed;
    green = m_LightGreen;
    yellow = m_LightYellow;
    buzzer = m_LightSpeaker;
}

void IOOutputSet::SetRedLight(int& bit, const QString& caption)
{
    m_RedLightBit = bit;
    m_TextRedLight = caption;
}

void IOOutputSet::GetRedLight(int& bit, QString& caption) const
{
    bit = m_RedLightBit;
    caption = m_TextRedLight;
}

void IOOutputSet::SetProtectGas(int& bit, double& delayMs, const QString& caption)
{
    m_ProtectBit = bit;
    m_ProtectDelay = delayMs;
    m_TextProtectGas = caption;
}

void IOOutputSet::GetProtectGas(int& bit, double& delayMs, QString& caption) const
{
    bit = m_ProtectBit;
    delayMs = m_ProtectDelay;
    caption = m_TextProtectGas;
}

void IOOutputSet::SetEndSignal(bool enable, int output, int level, int clearType, int timeMs,
                               int replyInput, int replyLevel, int timeoutMs, bool selfCheck)
{
    m_bEnableEndSignal = enable;
    m_EndOutput = output;
    m_EndValidLevel = level;
    m_ClearEndType = clearType;
    m_EndTime = timeMs;
    m_RecvInput = replyInput;
    m_RecvLevel = replyLevel;
    m_RecvTimeout = timeoutMs;
    m_bSelfCheck = selfCheck;
}

void IOOutputSet::GetEndSignal(bool& enable, int& output, int& level, int& clearType, int& timeMs,
                               int& replyInput, int& replyLevel, int& timeoutMs, bool& selfCheck) const
{
    enable = m_bEnableEndSignal;
    output = m_EndOutput;
    level = m_EndValidLevel;
    clearType = m_ClearEndType;
    timeMs = m_EndTime;
    replyInput = m_RecvInput;
    replyLevel = m_RecvLevel;
    timeoutMs = m_RecvTimeout;
    selfCheck = m_bSelfCheck;
}

void IOOutputSet::SwitchLights(IMarkCardBase* card, bool red, bool green, bool yellow, bool buzzer)
{
    // The state is recorded before the null check, so GetLightStatus() reports the last request
    // even when no card was given. The buzzer state is not recorded.
    m_bRedOn = red;
    m_bGreenOn = green;
    m_bYellowOn = yellow;
    if (!card)
        return;
    card->SetOutputBit(m_LightGreen, green);
    card->SetOutputBit(m_LightRed, red);
    card->SetOutputBit(m_LightYellow, yellow);
    card->SetOutputBit(m_LightSpeaker, buzzer);
}

void IOOutputSet::SetGreen(IMarkCardBase* card) { SwitchLights(card, false, true, false, false); }
// Red also sounds the buzzer. For example, SetRed() writes green off, red on, yellow off and
// buzzer on, and GetLightStatus() then gives red true, green false and yellow false.
void IOOutputSet::SetRed(IMarkCardBase* card) { SwitchLights(card, true, false, false, true); }
void IOOutputSet::SetYellow(IMarkCardBase* card) { SwitchLights(card, false, false, true, false); }
// This is the only combination with two lamps lit; the buzzer is off.
void IOOutputSet::SetGreenYellow(IMarkCardBase* card) { SwitchLights(card, false, true, true, false); }

void IOOutputSet::GetLightStatus(bool& red, bool& green, bool& yellow) const
{
    red = m_bRedOn;
    green = m_bGreenOn;
    yellow = m_bYellowOn;
}

void IOOutputSet::SetProtectGas(IMarkCardBase* card, bool on)
{
    // Drives the card at once. Unlike the tower lights, nothing is recorded, so this state lives
    // on the card only.
    if (card)
        card->SetOutputBit(m_ProtectBit, on);
}

void IOOutputSet::SetRedLight(IMarkCardBase* card, bool on)
{
    if (card)
        card->SetOutputBit(m_RedLightBit, on);
}

bool IOOutputSet::ProtectGasEnabled(IMarkCardBase* card) const
{
    // Reads the card's current output bit rather than any stored state; a null card gives false.
    return card && card->GetOutputBit(m_ProtectBit);
}

bool IOOutputSet::RedLightEnabled(IMarkCardBase* card) const
{
    return card && card->GetOutputBit(m_RedLightBit);
}
