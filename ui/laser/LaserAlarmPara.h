#pragma once

#include <QObject>
#include <QString>
#include <functional>

// Which card inputs mean a laser alarm, how they are judged, and the output
// that clears the laser's alarm. Stored in group "LaserAlarm" of
// "ini/UserINI.ini", one key per field named like it. Detection drives the
// card's error output. Created on first use, never deleted; GUI thread only.
class LaserAlarmPara
{
public:
    static LaserAlarmPara* Instance();

    void ReadPara();
    // Writes the eleven stored fields and flushes the file systems; false
    // (noted in the error log) when the file could not be written.
    bool SavePara() const;

    // Judges the alarm inputs and returns the alarm text. `alarm` is read and
    // written: the custom rule only ever raises it. The result also sets or
    // clears the card's error output.
    QString DetectAlarm(bool& alarm);

    // Clears the stored state and the error output, and pulses the reset
    // output for kResetPulseMs without blocking. onEnd runs when the pulse
    // has ended, unless `context` has gone by then.
    void ResetAlarm(QObject* context = nullptr, std::function<void()> onEnd = {});

    // The card input number of alarm input 1 to 4 for the current laser type.
    static int AlarmInputBit(int input);

    static const int kResetPulseMs = 200;

    bool m_EnableLaserAlarm = false;
    int m_LaserType = 0;
    bool m_CheckIn1 = false;
    bool m_CheckIn2 = false;
    bool m_CheckIn3 = false;
    bool m_CheckIn4 = false;
    bool m_CheckMask1 = false;
    bool m_CheckMask2 = false;
    bool m_CheckMask3 = false;
    bool m_CheckMask4 = false;
    int m_ResetOut = -1;
    bool m_CheckNeg = false;
    // Result of the last detection; not stored.
    bool m_LaserAlarmState = false;

    static LaserAlarmPara* m_pInstance;

private:
    LaserAlarmPara() = default;
};
