/*
 * Holds the laser-alarm settings in one lazily created instance, reads and writes them from the
 * user ini file, and judges the card's inputs against them. DetectAlarm reads the input word once,
 * maps alarm inputs 1 to 4 to card input bits through AlarmInputBit, applies the custom or type-5
 * rule and drives the error output from the result. ResetAlarm clears that state and pulses the
 * configured reset output through a single-shot timer owned by the application.
 */
#include "LaserAlarmPara.h"

#include "IMarkCardBase.h"
#include "IniRecordFile.h"
#include "LanguageManager.h"
#include "MarkCardInstance.h"
#include "MarkingMParam_TQ.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"
#include "ShowDebugInfo.h"
#include "TQMarkCardLib.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTime>
#include <QTimer>

// Created by Instance on its first call and never freed.
LaserAlarmPara* LaserAlarmPara::m_pInstance = nullptr;

namespace {
const char* const kGroup = "LaserAlarm";

enum AlarmLaserType { LaserCustom = 0, LaserChuangxin = 5 };

QString SettingsPath()
{
    return ProgramDir::filePath(QStringLiteral("/ini/UserINI.ini"));
}

void ShowTimeLine()
{
    // Logs the current time with milliseconds, marking when a reset pulse starts and ends.
    ShowDebugInfo::Instance()->AddShowText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")),
                                           DebugInfoDebug);
}
}

LaserAlarmPara* LaserAlarmPara::Instance()
{
    if (!m_pInstance)
        m_pInstance = new LaserAlarmPara();
    return m_pInstance;
}

void LaserAlarmPara::ReadPara()
{
    ProfIniFile ini(SettingsPath());
    // A boolean key reads as true for any nonzero value; a missing key gives false.
    auto flag = [&](const char* key) { return ini.ReadInt(kGroup, key, 0) != 0; };
    m_EnableLaserAlarm = flag("m_EnableLaserAlarm");
    m_LaserType = ini.ReadInt(kGroup, "m_LaserType", 0);
    m_CheckIn1 = flag("m_CheckIn1");
    m_CheckIn2 = flag("m_CheckIn2");
    m_CheckIn3 = flag("m_CheckIn3");
    m_CheckIn4 = flag("m_CheckIn4");
    m_CheckMask1 = flag("m_CheckMask1");
    m_CheckMask2 = flag("m_CheckMask2");
    m_CheckMask3 = flag("m_CheckMask3");
    m_CheckMask4 = flag("m_CheckMask4");
    // A missing key reads as -1, which ResetAlarm treats as no reset output.
    m_ResetOut = ini.ReadInt(kGroup, "m_ResetOut", -1);
    m_CheckNeg = flag("m_CheckNeg");
}

bool LaserAlarmPara::SavePara() const
{
    return IniRecordFile::Save(SettingsPath(), [this](ProfIniFile& ini) {
        const auto number = [&](const char* key, int value) { ini.Write(kGroup, key, QString::number(value)); };
        number("m_EnableLaserAlarm", m_EnableLaserAlarm);
        number("m_LaserType", m_LaserType);
        number("m_CheckIn1", m_CheckIn1);
        number("m_CheckIn2", m_CheckIn2);
        number("m_CheckIn3", m_CheckIn3);
        number("m_CheckIn4", m_CheckIn4);
        number("m_CheckMask1", m_CheckMask1);
        number("m_CheckMask2", m_CheckMask2);
        number("m_CheckMask3", m_CheckMask3);
        number("m_CheckMask4", m_CheckMask4);
        number("m_ResetOut", m_ResetOut);
        number("m_CheckNeg", m_CheckNeg);
    });
}

int LaserAlarmPara::AlarmInputBit(int input)
{
    static const int fiber[] = {22, 23, 24, 25};
    static const int others[] = {27, 3, 4, 5};
    // An input number outside 1 to 4 gives -1. The mapping depends on the card type at call time:
    // a fiber card maps inputs 1 to 4 to bits 22 to 25, and other cards map them to bits 27, 3, 4
    // and 5.
    if (input < 1 || input > 4)
        return -1;
    const bool isFiber = MarkingMParam_TQ::Instance()->GetMarkCardType() == MarkCard_FIBER;
    return isFiber ? fiber[input - 1] : others[input - 1];
}

QString LaserAlarmPara::DetectAlarm(bool& alarm)
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    const unsigned int word = card ? card->GetInput() : 0;
    // in[0] stays unused so that indices match the input numbers; with no card the word is 0, so
    // every input reads low.
    int in[5] = {0, 0, 0, 0, 0};
    for (int n = 1; n <= 4; ++n)
        in[n] = (word >> AlarmInputBit(n)) & 1u;

    QString text;
    // In custom mode, an enabled input alarms when its level equals its mask box: high for a set
    // mask and low otherwise. Example: input 2 enabled, mask 2 clear and input 2 low raises the
    // alarm. No branch here clears the flag.
    if (m_LaserType == LaserCustom) {
        const bool checked[5] = {false, m_CheckIn1, m_CheckIn2, m_CheckIn3, m_CheckIn4};
        const bool level[5] = {false, m_CheckMask1, m_CheckMask2, m_CheckMask3, m_CheckMask4};
        for (int n = 1; n <= 4; ++n) {
            if (checked[n] && in[n] == (level[n] ? 1 : 0))
                alarm = true;
        }
        if (alarm)
            text = LanguageManager::GetLanText("激光器报警(与配置IO状态不匹配)");
    } else if (m_LaserType == LaserChuangxin) {
        // m_CheckNeg picks the active level, 1 when set. Inputs 1 and 2 both active give the first
        // text, and input 2 alone gives the second; input 1 alone counts as no alarm. Other laser
        // types leave alarm as passed and the text empty.
        const int active = m_CheckNeg ? 1 : 0;
        if (in[1] == active && in[2] == active) {
            alarm = true;
            text = QString::fromUtf8("温度超标");
        } else if (in[2] == active) {
            alarm = true;
            text = QString::fromUtf8("PD报警");
        } else {
            alarm = false;
        }
    }
    m_LaserAlarmState = alarm;
    TQ_OutputError(alarm ? 1 : 0);
    return text;
}

void LaserAlarmPara::ResetAlarm(QObject* context, std::function<void()> onEnd)
{
    const int output = m_ResetOut;
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (output != -1 && card)
        card->SetOutputBit(output, 1);
    m_LaserAlarmState = false;
    TQ_OutputError(0);
    // With -1 no pulse is sent: the state clears and onEnd runs before ResetAlarm returns.
    if (output == -1) {
        if (onEnd)
            onEnd();
        return;
    }
    ShowTimeLine();
    // The pulse belongs to the application, not to whoever asked for it: a
    // dialog closed meanwhile still gets its output switched off.
    QPointer<QObject> asker(context);
    const bool hasAsker = context != nullptr;
    // The card is looked up again when the pulse ends. hasAsker tells a null context apart from
    // one destroyed meanwhile: onEnd always runs for a null context, and for a real one only while
    // it still exists.
    QTimer::singleShot(kResetPulseMs, QCoreApplication::instance(), [output, asker, hasAsker, onEnd] {
        ShowTimeLine();
        if (IMarkCardBase* current = MarkCardInstance::Instance())
            current->SetOutputBit(output, 0);
        if (onEnd && (!hasAsker || asker))
            onEnd();
    });
}
