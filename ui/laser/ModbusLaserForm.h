#pragma once

#include "IModbusLaser.h"
#include "LaserSerialBus.h"
#include "LinkControl.h"
#include "LinkRunner.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QThread>
#include <QVector>
#include <atomic>

namespace Ui {
class ModbusLaserForm;
}

class OperatorEdits;
class QAbstractButton;
class ModbusLaserForm;

// Line, pauses and reconnect pace of the QCW laser link.
struct QcwLinkTimings
{
    RtuLineSettings line{115200, 1, 2000, 2000};
    int pauseAfterBitsMs = 20;
    int pauseAfterHoldingMs = 20;
    int pauseAfterCycleMs = 200;
    int reconnectMs = 2000;
};

// Polls one link: input bits, holding and input registers, then hands the
// cycle to the panel. Ends at the first read time-out (dropping the link) or
// when the panel stops it.
class ModbusThread : public QThread
{
    Q_OBJECT
public:
    explicit ModbusThread(ModbusLaserForm* owner);

signals:
    void UpdateLaser(QVector<quint8> laser_status, bool bls, QVector<quint16> laser_param, bool blp,
                     QVector<quint16> laser_alarm, bool bla);

protected:
    void run() override;

private:
    ModbusLaserForm* m_pOwner;
};

// The QCW/PWM laser on the Modbus line: the operator's panel and the
// system's IModbusLaser. The GUI thread never waits on the serial bus: the
// link is opened by the connect thread, the panel's commands are carried out
// by the poll thread, and only the marking thread's waveform writes take the
// bus directly. The red pointer the panel switched on goes off with the
// panel, however it ends; Enter in a field presses the panel's OK, never a
// switch of the laser.
class ModbusLaserForm : public QDialog, public IModbusLaser
{
    Q_OBJECT
public:
    explicit ModbusLaserForm(QWidget* parent = nullptr, const QcwLinkTimings& timings = QcwLinkTimings());
    ~ModbusLaserForm() override;

    static void InitInstance();
    static void ShowWindow();
    // Stops the threads and closes the link; the instance stays, but is no
    // longer the system's Modbus laser.
    static void StopInstance();
    static ModbusLaserForm* m_pModbusLaserInstance;

    double QCWWPulse() override;
    bool IsConnected() override { return m_bConnected; }
    bool IsAutoCalcPWM() override { return m_bAutoCalc; }
    void AutoCalcPWM(double& frequency, double& duty) override;
    void SetQCWParam(int wave, double peak, double pulseWidth) override;
    void SetQCWParam(int mode, int wave, double peak, double pulseWidth, double pwmPeak, double pwmFrequency,
                     double pwmDuty, double gasDelay, double eyeDelay) override;

    // One connection attempt; nothing when a link is open.
    void ConnectModbus();
    // Closes the link, if any; the panel is greyed with its last state.
    void DisConnected();
    // Switches the panel's red pointer off, stops the connect and poll threads
    // (each joined) and closes the link.
    void StopLink();

    void ReadParam();
    // Writes the switch and the mean power, each only once the operator has
    // edited it: a stored value stays as it is written until then. False
    // when the file could not be written.
    bool SaveParam();
    void SetUIText();

public slots:
    void OnUpdateLaser(QVector<quint8> laser_status, bool bls, QVector<quint16> laser_param, bool blp,
                       QVector<quint16> laser_alarm, bool bla);

signals:
    // The link came up or went down; carried to the GUI thread.
    void LinkChanged(bool up);

protected:
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_pushButtonOpenPower_clicked();
    void on_pushButtonEnableLaser_clicked();
    void on_pushButtonClearAlarm_clicked();
    void on_pushButtonOpenRed_clicked();
    void on_pushButtonClearLaserCnt_clicked();
    void on_checkBoxExternCtrl_stateChanged(int state);
    void on_pushButtonSetLaserParam_clicked();
    void on_checkBoxAutoCalc_toggled(bool checked);
    void on_doubleSpinBoxMeanPower_valueChanged(double value);
    void on_spinBoxModel_valueChanged(int value);
    void on_comboBox_currentIndexChanged(int index);
    void on_pushButtonOK_clicked() {}

private:
    friend class ModbusThread;

    // What this laser adds to its link's attempts: the probe of a freshly
    // opened device, and the poll thread of a link that came up.
    bool Probe(RtuLink::Holding& holding);
    QThread* LinkUp();
    void PollLoop(ModbusThread* thread);
    void OnLinkChanged(bool up);
    // Hands one write to the poll thread; dropped while there is no link.
    void PostCoil(int coil, int value);
    void PostRegisters(int address, QVector<quint16> values);
    void ShowStatusBits(const QVector<quint8>& bits);
    void ShowHoldingRegisters(const QVector<quint16>& registers);
    void ShowInputRegisters(const QVector<quint16>& registers);
    void SetLamp(QAbstractButton* lamp, bool red);
    // The red pointer off, if the panel switched it on.
    void EndRedLight();

    Ui::ModbusLaserForm* ui;
    OperatorEdits* m_pEdits = nullptr;
    QcwLinkTimings m_timings;
    RtuLink m_link;
    LinkControl m_control;

    std::atomic<bool> m_bAutoCalc{false};
    std::atomic<double> m_dMeanPower{100.0};
    std::atomic<bool> m_bConnected{false};
    std::atomic<bool> m_bFirstUpdate{true};
    bool m_bInitialized = false;
    // Holding registers 0 to 8 as last shown; read by other threads.
    std::atomic<int> m_holding[9] = {};
    // The wave number the panel shows, written by PWM waveform writes.
    std::atomic<int> m_panelWave{0};
    int m_version[2] = {-1, -1};
    quint64 m_alarm = 0;
    quint8 m_statusBits[4] = {};

    QPixmap m_pixGreen;
    QPixmap m_pixRed;
    QList<QAbstractButton*> m_statusLamps;
    QList<QAbstractButton*> m_alarmLamps;

    // Last: it stops the threads before the members they use go.
    LinkRunner m_runner;
};
