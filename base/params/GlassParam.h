#pragma once

// Reaction to an open safety door or light curtain.
enum SafeTrigerType : int {
    SafeTriger_Stop = 0,
    SafeTriger_Pause = 1,
};

// Safety-input behaviour, the laser-alarm display switch and the meaning of a
// layer's pulse field; group "GlassParam" of "ini/GlassParam.ini". Created on
// first use, which reads the file; setters change memory only.
class GlassParam
{
public:
    static GlassParam* Instance();

    bool IsCheckeSafeInRun() const { return m_bCheckSafeInRun; }
    void SetCheckSafeInRun(bool on) { m_bCheckSafeInRun = on; }
    SafeTrigerType GetSafeTrigerType() const { return m_SafeTrigerType; }
    void SetSafeTrigerType(SafeTrigerType type) { m_SafeTrigerType = type; }
    bool IsShowLaserAlarm() const { return m_bShowLaserAlarm; }
    void SetShowLaserAlarm(bool on) { m_bShowLaserAlarm = on; }
    // 0: a layer's QpulseWidth is a duty cycle in percent; otherwise a pulse
    // width in microseconds.
    int QPulseWidthType() const { return m_QpulseWidthType; }
    void SetQPulseWidthType(int type) { m_QpulseWidthType = type; }

    void ReadParam();
    // False when the file could not be written.
    bool SaveParam();

    // The power a layer's percentage stands for; no correction is configured
    // on these machines, so the value passes unchanged.
    double GetPPPPower(double percent) const { return percent; }

    static GlassParam* m_pInstance;

private:
    GlassParam();

    bool m_bCheckSafeInRun = false;
    SafeTrigerType m_SafeTrigerType = SafeTriger_Stop;
    bool m_bShowLaserAlarm = false;
    int m_QpulseWidthType = 0;
};
