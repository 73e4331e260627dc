#pragma once

#include <QString>

class IMarkCardBase;

// The output assignment of group "OUTPUT" in "ini/IOUsed.ini": tower lights
// and buzzer, the finish signal after a run, red pointer and protective gas,
// the machine-ready output and the inversion of every card output. It also
// switches the lights and the two process outputs on a card the caller gives.
// Created on first use, which reads the file; setters change memory only. A
// bit below 0 is not assigned and is never driven.
class IOOutputSet
{
public:
    static IOOutputSet* Instance();

    void Read();
    // False when the file could not be written.
    bool Save();

    void SetLight(int red, int green, int yellow, int buzzer);
    void GetLight(int& red, int& green, int& yellow, int& buzzer) const;
    void SetRedLight(int& bit, const QString& caption);
    void GetRedLight(int& bit, QString& caption) const;
    void SetProtectGas(int& bit, double& delayMs, const QString& caption);
    void GetProtectGas(int& bit, double& delayMs, QString& caption) const;
    // enabled, output bit, valid level, clear type, time (ms), reply input,
    // reply level, reply time-out (ms), self-check
    void SetEndSignal(bool enable, int output, int level, int clearType, int timeMs,
                      int replyInput, int replyLevel, int timeoutMs, bool selfCheck);
    void GetEndSignal(bool& enable, int& output, int& level, int& clearType, int& timeMs,
                      int& replyInput, int& replyLevel, int& timeoutMs, bool& selfCheck) const;
    bool IsOutputInv() const { return m_bOutputInv; }
    void SetOutputInv(bool invert) { m_bOutputInv = invert; }
    bool EnableReadyOut() const { return m_bEnableReadyOut; }
    void SetEnableReadyOut(bool enable) { m_bEnableReadyOut = enable; }
    int GetReadyOut() const { return m_ReadyOut; }
    void SetReadyOut(int bit) { m_ReadyOut = bit; }

    // Tower lights: each writes green, red, yellow, buzzer in this order and
    // records the light state (also when the card is null or a bit unassigned).
    void SetGreen(IMarkCardBase* card);
    void SetRed(IMarkCardBase* card);
    void SetYellow(IMarkCardBase* card);
    void SetGreenYellow(IMarkCardBase* card);
    void GetLightStatus(bool& red, bool& green, bool& yellow) const;

    void SetProtectGas(IMarkCardBase* card, bool on);
    void SetRedLight(IMarkCardBase* card, bool on);
    bool ProtectGasEnabled(IMarkCardBase* card) const;
    bool RedLightEnabled(IMarkCardBase* card) const;

    static IOOutputSet* m_pInstance;

    int m_LightRed = -1;
    int m_LightGreen = -1;
    int m_LightYellow = -1;
    int m_LightSpeaker = -1;
    bool m_bRedOn = false;
    bool m_bGreenOn = false;
    bool m_bYellowOn = false;
    bool m_bOutputInv = false;
    bool m_bEnableEndSignal = false;
    // A run ended by a stop request also gives the finish signal.
    bool m_bStopTrigerHasEnd = true;
    int m_EndOutput = 100;
    int m_EndValidLevel = 0;
    int m_ClearEndType = 0;
    int m_EndTime = 0;
    int m_RecvInput = 0;
    int m_RecvLevel = 0;
    int m_RecvTimeout = 1000;
    bool m_bSelfCheck = false;
    QString m_TextRedLight;
    QString m_TextProtectGas;
    int m_RedLightBit = -1;
    int m_ProtectBit = -1;
    double m_ProtectDelay = 20;
    bool m_bEnableReadyOut = false;
    int m_ReadyOut = 8;

private:
    IOOutputSet();
    template <class Self, class Visitor>
    static void VisitKeys(Self& set, Visitor& visitor);
    void SwitchLights(IMarkCardBase* card, bool red, bool green, bool yellow, bool buzzer);
};
