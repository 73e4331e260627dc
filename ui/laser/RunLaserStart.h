#pragma once

#include <QStringList>
#include <QVector>
#include <functional>

class ProfIniFile;

// The settings the user-interface side keeps about the laser source itself:
// beam-split mode, lock light, the YLR family's sub-type and start options,
// the YAG waveform lock and the fibre laser's options, from group LASER (and
// the DA reset's group) of "ini/REDuroRiza.cfg" and groups LASER and
// LaserS_YLR of "ini/Demarcate.ini". Created on first use, which reads them once; never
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

    // A stored setting of this object, named by its member.
    using Field = int RunLaserStart::*;
    using Fields = QVector<Field>;
    // Writes further keys into the card settings file with the same write.
    using CardKeys = std::function<void(ProfIniFile&)>;

    // Sets a setting to what the operator entered and names it in edited.
    void Take(Fields& edited, Field field, int value)
    {
        this->*field = value;
        if (!edited.contains(field))
            edited << field;
    }

    // Writes every setting (the shared soft-enable key from the field of the
    // current laser type only), then syncs the file systems; false when a file
    // could not be written.
    bool SaveParam();
    bool SaveYLRParam();
    bool SaveYAGParam();
    bool SaveFilberParam();
    bool SaveCommonParam();
    // Writes the named settings only, so keys nobody edited stay as they are
    // in the files (a missing key stays missing: the card library may have a
    // default of its own). Each file is written at most once, the card
    // settings file with moreCardKeys, then synced. The names of the files
    // written go to written, of those that could not be written to unwritten.
    bool SaveFields(const Fields& fields, const CardKeys& moreCardKeys = {}, QStringList* unwritten = nullptr,
                    QStringList* written = nullptr);

    // The card library reads the DA reset from the group of its laser type:
    // "FIBER" for a fibre laser, "Main" for the others.
    static const char* MarkEndResetGroup();
    // Reads m_MarkEndResetDaToZero from the group of the current laser type.
    void ReadMarkEndReset();

    void RunLaserYLR();
    void RunLaserYLS();
    void RunLaserSN();
    void RunLaserYAG();
    void RunLaserEndYLR();
    void RunLaserEndYLS();
    void RunLaserEndSN();

    // Reads every setting from the files, as creation does.
    void ReadParam();
    // Each reads its group of fields; a missing key gives its default.
    void InitYLRParam();
    void InitYAGParam();
    void InitFilberParam();
    void InitCommonParam();

    int m_VknType = 0;
    // Missing means 0, as the card library reads it.
    int m_MarkEndResetDaToZero = 0;
    int m_LockLaserAllow = 0;
    int m_LockLaserSwitchIO = 7;
    int m_YlrAutoStart = 0;
    int m_YlrSubType = 0;
    int m_YlrSoftEnable = 0;
    // Missing means 200 ms, the card library's wait then.
    int m_YlrReadyAfterEnableMS = 200;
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
