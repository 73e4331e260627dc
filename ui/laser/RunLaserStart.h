#pragma once

// The settings the user-interface side keeps about the laser source itself:
// beam-split mode, lock light, the YLR family's sub-type and start options,
// the YAG waveform lock and the fibre laser's options, from group LASER and
// Main of "ini/REDuroRiza.cfg" and groups LASER and LaserS_YLR of
// "ini/Demarcate.ini". Created on first use, which reads them once; never
// deleted. GUI thread only.
class RunLaserStart
{
public:
    static RunLaserStart* Instance();

    // Each reads its group of fields; a missing key gives its default.
    void InitYLRParam();
    void InitYAGParam();
    void InitFilberParam();
    void InitCommonParam();

    int m_VknType = 0;
    int m_MarkEndResetDaToZero = 1;
    int m_LockLaserAllow = 0;
    int m_LockLaserSwitchIO = 7;
    int m_YlrAutoStart = 0;
    int m_YlrSubType = 0;
    int m_YlrSoftEnable = 0;
    int m_YlrReadyAfterEnableMS = 20;
    int m_YlrQcw = 0;
    int m_WaveNoLock = 1;
    // Fibre: the main window takes the laser alarm from the card's alarm word.
    int m_FiberAlarm = 0;
    // Read from the same key as m_YlrSoftEnable; the laser type decides
    // which of the two is stored.
    int m_FiberSoftEnable = 0;
    int m_PrrBeforeMoPaUS = 8000;

    static RunLaserStart* m_pInstance;

private:
    RunLaserStart();
};
