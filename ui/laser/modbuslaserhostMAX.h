#pragma once

#include "LaserSerialBus.h"
#include "LinkControl.h"
#include "LinkRunner.h"

#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QThread>
#include <QVector>
#include <QWidget>
#include <atomic>

namespace Ui {
class modbuslaserhostMAX;
}

class QAbstractButton;
class modbuslaserhostMAX;

// The values of one poll of the MAX laser.
struct MAXInfo
{
    double power = 0;
    double firstPulseHeight = 0;
    double frequency = 0;
    double pulseWidth = 0;
    bool enable1 = false;
    bool enable2 = false;
    bool laserEnable = false;
    bool estopEnable = false;
    bool moOn = false;
    bool bsOn = false;
    bool redLightOn = false;
    bool photodiodeEnable = false;
    double current1 = 0;
    double current2 = 0;
    double current3 = 0;
    double current4 = 0;
    bool errTemperature = false;
    bool errLeakage = false;
    bool errConfig = false;
    bool errCurrent = false;
    bool errOther = false;
    bool errOvercurrent1 = false;
    bool errOvercurrent2 = false;
    bool errOvercurrent3 = false;
    bool errOvercurrent4 = false;
    bool errPhotodiode1 = false;
    bool errPhotodiode2 = false;
    bool errPhotodiode3 = false;
    bool errPhotodiode4 = false;
    QString model;
    QString cpldVersion;
    QString mcuVersion;
    QString hardwareVersion;
    QString lightPathVersion;
    QString ip;
    QString sn;
    QString date;
};
Q_DECLARE_METATYPE(MAXInfo)

// Line and paces of the MAX laser link.
struct MaxLinkTimings
{
    RtuLineSettings line{230400, 127, 2000, 200};
    int pollPauseMs = 80;
    int reconnectMs = 2000;
};

// Polls one MAX link: the device information once, then eight reads per
// cycle. Ends when a device-information read fails, at the seventh failed
// cycle in a row, when a clear-alarm write fails (each closes the link), or
// when the panel stops it.
class modbusMAXThread : public QThread
{
    Q_OBJECT
public:
    explicit modbusMAXThread(modbuslaserhostMAX* owner);

    static QString UshortToMatch(const quint16* registers, int count);
    static QString UshortToString(quint16 value, bool swap);
    static QString UshortToSn(const quint16* registers, int count, bool unused);
    static int doubleToInt(double value);
    quint16 PowervalueToInput(quint16 raw) const;
    // Frequency in kHz from the period registers (low word first).
    static double Frequency(quint16 low, quint16 high);

signals:
    void UpdateShow(MAXInfo info);

protected:
    void run() override;

private:
    bool ReadDeviceInformation();
    bool ReadCycle();
    bool Read(int entry, quint16* registers);

    QVector<QPair<qint32, qint32>> m_readList;
    modbuslaserhostMAX* m_pOwner;
    MAXInfo m_info;
    QMap<quint16, quint16> m_powerTable;
};

// The MAX fiber laser monitor: its panel and its Modbus link. The GUI thread
// never waits on the serial bus: the connect thread opens the link and the
// poll thread carries out the clear-alarm command between its reads.
class modbuslaserhostMAX : public QWidget
{
    Q_OBJECT
public:
    explicit modbuslaserhostMAX(QWidget* parent = nullptr, const MaxLinkTimings& timings = MaxLinkTimings());
    ~modbuslaserhostMAX() override;

    static void InitInstance();
    static modbuslaserhostMAX* Instance() { return m_pModbusMAX; }
    static void ShowWindow();
    static void StopInstance();
    static modbuslaserhostMAX* m_pModbusMAX;

    bool IsConnected() const { return m_bConnected; }
    // One connection attempt; nothing when a link is open.
    void ConnectModbus();
    // Closes the link, if any, with "激光器掉线".
    void DisConnected();
    // Stops the connect and poll threads (each joined) and closes the link.
    void StopLink();
    void SetUIText();

signals:
    void UpdateConnected(bool isConnected, QString msg);

public slots:
    void on_pushButton_clearErr_clicked();
    void OnUpdateShow(MAXInfo info);
    void OnUpdateConnected(bool isConnected, QString msg);

private:
    friend class modbusMAXThread;

    // What this laser adds to its link's attempts: the status text of one
    // that failed, and the poll thread of a link that came up.
    void AttemptFailed(LinkRunner::Failure failure);
    QThread* LinkUp();
    void SetLamp(QAbstractButton* lamp, const QPixmap& picture);

    Ui::modbuslaserhostMAX* ui;
    MaxLinkTimings m_timings;
    RtuLink m_link;
    LinkControl m_control;
    std::atomic<bool> m_bConnected{false};
    std::atomic<bool> m_bReadInfo{true};
    QPixmap m_pixGreen;
    QPixmap m_pixGray;
    QPixmap m_pixRed;
    // Last: it stops the threads before the members they use go.
    LinkRunner m_runner;
};
