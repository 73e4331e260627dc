#pragma once

#include <functional>

// The settings the user-interface side keeps about the laser source itself:
// beam-split mode, lock light, the YLR family's sub-type and start options,
// the YAG waveform lock and the fibre laser's options, from group LASER and
// Main of "ini/REDuroRiza.cfg" and groups LASER and LaserS_YLR of
// "ini/Demarcate.ini". Created on first use, which reads them once; never
// deleted. GUI thread only.
//
// It also switches the laser source on at start-up and off at every program
// end through outputs of the marking card. The sequences wait on the calling
// thread (the YLS start up to about 31 s); the waits go through a sleep that
// tests replace.
class RunLaserStart
{
public:
    static RunLaserStart* Instance();

    // The sleep every wait of the sequences goes through; an empty function
    // restores the real one.
    using Sleeper = std::function<void(int ms)>;
    static void SetSleeper(Sleeper sleeper);

    // Power-on and power-off of the configured laser type; nothing while the
    // card is closed (the power-off writes an error line then).
    void RunLaser_Start();
    void RunLaser_End();
    // A YLR-family laser between CW (0) and QCW (non-zero); output 23 ends on.
    void ChangeYLRLaserType(int mode);

    // Writes every group, then the soft-enable key of the current type, then
    // flushes the file systems.
    void SaveParam();
    void SaveYLRParam();
    void SaveYAGParam();
    void SaveFilberParam();
    void SaveCommonParam();

    void RunLaserYLR();
    void RunLaserYLS();
    void RunLaserSN();
    void RunLaserYAG();
    void RunLaserEndYLR();
    void RunLaserEndYLS();
    void RunLaserEndSN();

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

    // Reads the input up to `reads` times, sleeping `pauseMs` after each read
    // that is not 0; true when it read 0 (the signal is present).
    bool WaitInputActive(int bit, int reads, int pauseMs);
    void Sleep(int ms);
};
