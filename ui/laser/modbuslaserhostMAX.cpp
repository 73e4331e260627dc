/*
 * Shows the status of a MAX laser read over Modbus RTU in a window that stays on top. LinkRunner
 * makes the connect attempts, probing register 30001. On success, LinkUp flags a
 * device-information read and hands back a modbusMAXThread, which polls the cycle registers
 * between pauses, decodes them into m_info and passes each result to OnUpdateShow through a queued
 * connection. Connection state reaches the status label through UpdateConnected. Commands such as
 * clearing the alarm are posted to m_control, which runs them on a Holding of the link.
 * DisConnected closes the link and drops queued commands when reads keep failing.
 */
#include "modbuslaserhostMAX.h"
#include "ui_modbuslaserhostMAX.h"

#include "LanguageManager.h"
#include "ProgramDir.h"

#include <QIcon>
#include <cmath>

// The single window made by InitInstance; the destructor clears it only if it names that window.
modbuslaserhostMAX* modbuslaserhostMAX::m_pModbusMAX = nullptr;

namespace {
// Entries of the read list: the device information and the cycle reads.
const int kInformationEntries[] = {4, 5, 6, 7, 8, 9, 10, 11};
const int kCycleEntries[] = {0, 1, 2, 3, 12, 13, 14, 15};
// Written 1 and then 0 to clear the laser's alarms.
const int kClearAlarmRegister = 30037;
// Read once in each connect attempt; any answer counts as the laser being present.
const int kProbeRegister = 30001;
// A failed cycle still shows its values; this many in a row close the link.
const int kFailedCyclesTolerated = 6;

bool Bit(quint16 word, int bit)
{
    return (word >> bit) & 1;
}
}

// Each pair is a start register and a register count, indexed by entry number: entry 10 reads 8
// registers for the serial number, and entry 12 reads four currents. The buffers in
// ReadDeviceInformation (8) and ReadCycle (4) match the largest count among their entries.
modbusMAXThread::modbusMAXThread(modbuslaserhostMAX* owner)
    : m_readList{{30039, 1}, {30001, 1}, {30002, 2}, {30000, 1}, {27, 1}, {28, 1}, {24, 1}, {29, 1},
                 {30, 1},    {32, 2},    {9, 8},     {17, 2},    {40000, 4}, {25, 1}, {40015, 1}, {40016, 1}}
    , m_pOwner(owner)
{
    // Maps each percent from 0 to 100 to a raw value from 0 to 255, truncated: 50 % gives 127
    // (127.5), 1 % gives 2, and 100 % gives 255.
    for (int percent = 0; percent <= 100; ++percent)
        m_powerTable.insert(quint16(percent), quint16(percent * 255.0 / 100.0));
}

QString modbusMAXThread::UshortToMatch(const quint16* registers, int count)
{
    if (!registers || count <= 0)
        return QString();
    // The low 4 bits give the series and the next 8 bits the power code. The pair picks a suffix
    // from the table; when nothing matches, the suffix stays empty.
    const int series = registers[0] & 0xF;
    const int power = (registers[0] >> 4) & 0xFF;
    struct Row
    {
        int power;
        int series;
        const char* suffix;
    };
    static const Row table[] = {
        {20, 1, "M+"},   {20, 9, "M+百瓦级"},   {20, 11, "-CL-13mj水冷"}, {20, 12, "M+HP系列"},
        {30, 1, "M+"},   {30, 7, "-CL-12mj水冷"}, {30, 9, "M+百瓦级"},    {30, 11, "-CL-13mj水冷"},
        {30, 12, "300/500M+HP系列"},              {25, 1, "M+"},           {25, 9, "M+百瓦级"},
        {25, 11, "-CL-13水冷"},                   {25, 12, "M+HP百瓦级"},  {50, 7, "M+"},
        {50, 9, "M+百瓦级"},                      {50, 10, "M+锂电"},      {50, 11, "-CL-13mj水冷"},
        {50, 12, "500M+HP系列"},                  {1, 7, "M+"},            {2, 7, "M+"},
        {3, 7, "M+"},    {1, 9, "M+十瓦级"},    {2, 9, "M+十瓦级"},       {3, 9, "M+十瓦级"},
        {1, 11, "-CL-12mj水冷"},                  {2, 11, "-CL-12mj水冷"}, {3, 11, "-CL-50~100mj水冷"},
        {10, 8, "MINI"}, {10, 9, "M+百瓦级"},   {10, 11, "-CL-13mj水冷"}, {10, 12, "100M+HP系列"},
        {13, 11, "-CL-13mj水冷"}};
    QString suffix;
    for (const Row& row : table) {
        if (row.power == power && row.series == series) {
            suffix = QString::fromUtf8(row.suffix);
            break;
        }
    }
    const QString base = QStringLiteral("MOPA");
    // Power codes 1 to 3 with series 11, and power code 13, get the suffix straight after MOPA,
    // with no power number.
    const bool direct = (power >= 1 && power <= 3 && series == 11) || power == 13;
    if (direct)
        return base + suffix;
    // Any suffix containing one of these texts gets a space and no computed power number. This
    // includes the HP suffixes that carry a power prefix of their own, such as the one for power
    // 10, series 12.
    for (const char* family : {"M+百瓦级", "M+十瓦级", "M+HP系列"}) {
        if (suffix.contains(QString::fromUtf8(family)))
            return base + QLatin1Char(' ') + suffix;
    }
    // Power 10, series 8 (register value 168) gives MOPA + 100 + MINI = MOPA100MINI.
    return base + QString::number(10 * power) + suffix;
}

QString modbusMAXThread::UshortToString(quint16 value, bool swap)
{
    // Swap exchanges the two bytes first. The value is printed as four lowercase hex digits after
    // V: 0x0102 gives V0102, or V0201 with swap.
    if (swap)
        value = quint16((value << 8) | (value >> 8));
    return QStringLiteral("V%1").arg(value, 4, 16, QLatin1Char('0'));
}

QString modbusMAXThread::UshortToSn(const quint16* registers, int count, bool)
{
    if (!registers || count <= 0)
        return QString();
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        // Each register gives its low byte and then its high byte, so the eight serial registers
        // become 16 bytes decoded as UTF-8.
        bytes.append(char(registers[i] & 0xFF));
        bytes.append(char(registers[i] >> 8));
    }
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

int modbusMAXThread::doubleToInt(double value)
{
    const double whole = std::floor(value);
    // Rounds half up: 2.5 gives 3, 2.4 gives 2, and -2.5 gives -2.
    return int(whole) + (value - whole >= 0.5 ? 1 : 0);
}

double modbusMAXThread::Frequency(quint16 low, quint16 high)
{
    // A zero low word reports 0 whatever the high word holds.
    if (low == 0)
        return 0;
    // Formed in 64 bits: the largest period does not wrap to a zero divisor.
    const qint64 divisor = qint64(low) + 1 + qint64(high) * 65536;
    // The two registers form the divisor low + 1 + high * 65536. With low 99 and high 0, the
    // divisor is 100 and the result 1000.
    return doubleToInt(100000.0 / double(divisor));
}

quint16 modbusMAXThread::PowervalueToInput(quint16 raw) const
{
    // Returns the percent whose raw value equals raw or, at the first entry whose raw value is
    // larger, the percent before it. Visited in ascending order, raw 128 gives 50, since 50 maps
    // to 127 and 51 to 130. A raw value above every entry gives 0.
    for (auto it = m_powerTable.cbegin(); it != m_powerTable.cend(); ++it) {
        if (it.value() == raw)
            return it.key();
        if (it.value() > raw)
            return quint16(it.key() - 1);
    }
    return 0;
}

bool modbusMAXThread::Read(int entry, quint16* registers)
{
    // Gives up without touching the bus while a stop is under way.
    if (m_pOwner->m_control.Stopping())
        return false;
    // Each read takes its own Holding of m_link and fails when the link is not open or the read
    // returns -1.
    RtuLink::Holding holding(m_pOwner->m_link);
    return holding.IsOpen()
           && holding.ReadRegisters(m_readList[entry].first, m_readList[entry].second, registers) != -1;
}

bool modbusMAXThread::ReadDeviceInformation()
{
    // Reads every entry even after one fails, so the fields that were read are still stored; the
    // result is false if any read failed.
    bool allRead = true;
    for (int entry : kInformationEntries) {
        quint16 regs[8] = {};
        if (!Read(entry, regs)) {
            allRead = false;
            continue;
        }
        switch (entry) {
        case 4:
            m_info.model = UshortToMatch(regs, 1);
            break;
        case 5:
            m_info.cpldVersion = UshortToString(regs[0], false);
            break;
        case 6:
            m_info.mcuVersion = UshortToString(regs[0], true);
            break;
        case 7:
            m_info.hardwareVersion = UshortToString(regs[0], false);
            break;
        case 8:
            m_info.lightPathVersion = UshortToString(regs[0], false);
            break;
        case 9:
            // Two registers carry the four octets, high byte first: 0xC0A8 and 0x0101 give
            // 192.168.1.1.
            m_info.ip = QStringLiteral("%1.%2.%3.%4")
                            .arg(regs[0] >> 8)
                            .arg(regs[0] & 0xFF)
                            .arg(regs[1] >> 8)
                            .arg(regs[1] & 0xFF);
            break;
        case 10:
            m_info.sn = UshortToSn(regs, 8, false);
            break;
        case 11:
            // The first register is printed whole, and the second is split into its high and low
            // bytes.
            m_info.date = QStringLiteral("%1/%2/%3").arg(regs[0]).arg(regs[1] >> 8).arg(regs[1] & 0xFF);
            break;
        }
    }
    return allRead;
}

bool modbusMAXThread::ReadCycle()
{
    bool allRead = true;
    for (int entry : kCycleEntries) {
        quint16 regs[4] = {};
        // A failed read leaves that entry's m_info fields as they were, so the last values stay on
        // show.
        if (!Read(entry, regs)) {
            allRead = false;
            continue;
        }
        switch (entry) {
        case 0:
            m_info.firstPulseHeight = regs[0];
            break;
        case 1:
            m_info.power = PowervalueToInput(regs[0]);
            break;
        case 2:
            m_info.frequency = Frequency(regs[0], regs[1]);
            break;
        case 3:
            m_info.pulseWidth = regs[0];
            break;
        case 12:
            // Each register counts thousandths, so a value of 1500 shows as 1.5.
            m_info.current1 = regs[0] / 1000.0;
            m_info.current2 = regs[1] / 1000.0;
            m_info.current3 = regs[2] / 1000.0;
            m_info.current4 = regs[3] / 1000.0;
            break;
        case 13:
            // Each flag is one bit of the status word, with bit 0 the lowest.
            m_info.errPhotodiode1 = Bit(regs[0], 0);
            m_info.errPhotodiode2 = Bit(regs[0], 1);
            m_info.errPhotodiode3 = Bit(regs[0], 2);
            m_info.errPhotodiode4 = Bit(regs[0], 3);
            m_info.errTemperature = Bit(regs[0], 4);
            m_info.redLightOn = Bit(regs[0], 7);
            m_info.bsOn = Bit(regs[0], 8);
            m_info.moOn = Bit(regs[0], 9);
            m_info.estopEnable = Bit(regs[0], 10);
            m_info.laserEnable = Bit(regs[0], 11);
            m_info.photodiodeEnable = Bit(regs[0], 12);
            m_info.enable2 = Bit(regs[0], 13);
            m_info.enable1 = Bit(regs[0], 14);
            m_info.errConfig = Bit(regs[0], 15);
            break;
        case 14:
            m_info.errOvercurrent1 = Bit(regs[0], 0);
            m_info.errOvercurrent2 = Bit(regs[0], 1);
            m_info.errOvercurrent3 = Bit(regs[0], 2);
            m_info.errOvercurrent4 = Bit(regs[0], 3);
            m_info.errLeakage = Bit(regs[0], 4);
            m_info.errCurrent = Bit(regs[0], 6);
            break;
        case 15:
            // Any non-zero value of this register counts as an error.
            m_info.errOther = regs[0] != 0;
            break;
        }
    }
    return allRead;
}

// Each pass first waits in Pause, which returns false when the loop should end; it then reads the
// device information if LinkUp flagged it, and then one cycle. A failed information read ends the
// thread at once. Cycle failures are tolerated: the counter rises to 6, and the seventh failed
// cycle in a row disconnects, with the values of the earlier failed cycles still shown.
void modbusMAXThread::run()
{
    modbuslaserhostMAX* owner = m_pOwner;
    int failedCycles = 0;
    while (owner->m_control.Pause(owner->m_timings.pollPauseMs, owner->m_link)) {
        // exchange clears the flag as it reads it, so the information is read once per connection.
        if (owner->m_bReadInfo.exchange(false) && !ReadDeviceInformation()) {
            // A failure caused by stopping does not report a drop.
            if (!owner->m_control.Stopping())
                owner->DisConnected();
            return;
        }
        const bool allRead = ReadCycle();
        // Values read partly during a stop are not shown.
        if (owner->m_control.Stopping())
            return;
        if (allRead) {
            failedCycles = 0;
        } else if (failedCycles >= kFailedCyclesTolerated) {
            owner->DisConnected();
            return;
        } else {
            ++failedCycles;
        }
        // The queued connection delivers a copy of m_info, so the next cycle can overwrite it
        // while the GUI thread draws.
        emit UpdateShow(m_info);
    }
}

modbuslaserhostMAX::modbuslaserhostMAX(QWidget* parent, const MaxLinkTimings& timings)
    : QWidget(parent)
    , ui(new Ui::modbuslaserhostMAX)
    , m_timings(timings)
    , m_link(timings.line)
    , m_runner(m_link, m_control, m_bConnected, timings.reconnectMs,
               {[](RtuLink::Holding& holding) {
                    // The probe only has to answer; its value is not looked at.
                    quint16 probe = 0;
                    return holding.ReadRegisters(kProbeRegister, 1, &probe) != -1;
                },
                [this](LinkRunner::Failure failure) { AttemptFailed(failure); }, [this] { return LinkUp(); }})
{
    // Registers MAXInfo so that the queued UpdateShow connection can carry it across threads.
    qRegisterMetaType<MAXInfo>("MAXInfo");
    ui->setupUi(this);
    SetUIText();
    m_pixGreen.load(ProgramDir::filePath(QStringLiteral("/Res/Res/green.png")));
    m_pixGray.load(ProgramDir::filePath(QStringLiteral("/Res/Res/gray.png")));
    m_pixRed.load(ProgramDir::filePath(QStringLiteral("/Res/Res/red.png")));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    hide();

    connect(this, &modbuslaserhostMAX::UpdateConnected, this, &modbuslaserhostMAX::OnUpdateConnected);
    // The first attempt is the connect thread's, so start-up never waits on
    // a silent laser; its status text arrives just after construction.
    m_runner.Start();
}

// The link is stopped before ui is deleted, since poll results are drawn into ui widgets.
modbuslaserhostMAX::~modbuslaserhostMAX()
{
    StopLink();
    if (m_pModbusMAX == this)
        m_pModbusMAX = nullptr;
    delete ui;
}

// The constructor hides the window and starts connecting; ShowWindow shows it later.
void modbuslaserhostMAX::InitInstance()
{
    m_pModbusMAX = new modbuslaserhostMAX();
    m_pModbusMAX->setGeometry(0, 80, 620, 710);
    m_pModbusMAX->setWindowTitle(QStringLiteral("MAX"));
}

void modbuslaserhostMAX::ShowWindow()
{
    if (m_pModbusMAX)
        m_pModbusMAX->show();
}

void modbuslaserhostMAX::StopInstance()
{
    // Stops polling and reconnecting but keeps the window.
    if (m_pModbusMAX)
        m_pModbusMAX->StopLink();
}

void modbuslaserhostMAX::StopLink()
{
    m_runner.Stop();
}

void modbuslaserhostMAX::ConnectModbus()
{
    m_runner.Connect();
}

void modbuslaserhostMAX::AttemptFailed(LinkRunner::Failure failure)
{
    // A device that could not be opened and one that opened but failed the probe get different
    // status texts.
    emit UpdateConnected(false, failure == LinkRunner::Failure::DeviceNotOpened ? QStringLiteral("激光器连接失败")
                                                                                 : QStringLiteral("激光器读取失败"));
}

QThread* modbuslaserhostMAX::LinkUp()
{
    // Set before the thread exists, so its first pass reads the device information.
    m_bReadInfo = true;
    emit UpdateConnected(true, QStringLiteral("激光器连接成功"));
    auto* thread = new modbusMAXThread(this);
    // The returned thread goes to LinkRunner; its results reach this widget queued.
    connect(thread, &modbusMAXThread::UpdateShow, this, &modbuslaserhostMAX::OnUpdateShow, Qt::QueuedConnection);
    return thread;
}

// Called from the poll thread. Clearing m_bConnected makes the clear-alarm button do nothing, and
// dropping commands keeps posted writes from running on a closed link.
void modbuslaserhostMAX::DisConnected()
{
    m_link.Close();
    m_bConnected = false;
    m_control.DropCommands();
    emit UpdateConnected(false, QStringLiteral("激光器掉线"));
}

void modbuslaserhostMAX::on_pushButton_clearErr_clicked()
{
    if (!m_bConnected)
        return;
    // Both writes run as one posted command. A failed write closes the holding and marks the link
    // down with the same status text as DisConnected, without dropping other commands.
    m_control.Post([this](RtuLink::Holding& holding) {
        // Both writes in one holding, the second at once after the first.
        if (holding.WriteRegister(kClearAlarmRegister, 1) != -1
            && holding.WriteRegister(kClearAlarmRegister, 0) != -1)
            return true;
        holding.Close();
        m_bConnected = false;
        emit UpdateConnected(false, QStringLiteral("激光器掉线"));
        return false;
    });
}

void modbuslaserhostMAX::SetUIText()
{
    const auto tr = [](const char* text) { return LanguageManager::GetLanText(text); };
    ui->groupBox->setTitle(tr("控制"));
    ui->groupBox_2->setTitle(tr("状态"));
    ui->groupBox_3->setTitle(tr("报警"));
    ui->groupBox_4->setTitle(tr("基本信息"));
    const QList<QPair<QLabel*, const char*>> labels = {
        {ui->label_power, "功率(%)"},
        {ui->label_pulsehight, "首脉冲高度(%)"},
        {ui->label_hz, "频率(KHZ)"},
        {ui->label_pulse, "脉宽(ns)"},
        {ui->label_enable1, "使能1"},
        {ui->label_enable2, "使能2"},
        {ui->label_laserenable, "激光使能"},
        {ui->label_Estopenable, "急停使能"},
        {ui->label_MOenable, "MO开启"},
        {ui->label_BSenable, "BS开启"},
        {ui->label_redenable, "开红光"},
        {ui->label_PDenable, "PD使能"},
        {ui->label_IA1, "电流1(A)"},
        {ui->label_IA2, "电流2(A)"},
        {ui->label_IA3, "电流3(A)"},
        {ui->label_IA4, "电流4(A)"},
        {ui->label_errT, "温度"},
        {ui->label_errLeakage, "漏电流"},
        {ui->label_errSet, "配置错误"},
        {ui->label_errI, "电流异常"},
        {ui->label_errOther, "其他错误"},
        {ui->label_errOvercurrent1, "电流1过流"},
        {ui->label_errOvercurrent2, "电流2过流"},
        {ui->label_errOvercurrent3, "电流3过流"},
        {ui->label_errOvercurrent4, "电流4过流"},
        {ui->label_errPD1, "PD1"},
        {ui->label_errPD2, "PD2"},
        {ui->label_errPD3, "PD3"},
        {ui->label_errPD4, "PD4"},
        {ui->label_model, "设备型号"},
        {ui->label_CPLDversion, "CPLD版本"},
        {ui->label_MCUversion, "MCU版本"},
        {ui->label_hardwareversion, "硬件版本"},
        {ui->label_lightpathversion, "光路版本"},
        {ui->label_ip, "IP"},
        {ui->label_sn, "SN"},
        {ui->label_date, "生产日期"}};
    for (const auto& label : labels)
        label.first->setText(tr(label.second));
}

void modbuslaserhostMAX::OnUpdateConnected(bool isConnected, QString msg)
{
    // Disabling the whole window keeps its controls, the clear-alarm button among them, from being
    // used while the laser is not connected.
    setEnabled(isConnected);
    ui->label_status->setText(LanguageManager::GetLanText(msg));
}

void modbuslaserhostMAX::SetLamp(QAbstractButton* lamp, const QPixmap& picture)
{
    lamp->setIcon(QIcon(picture));
}

void modbuslaserhostMAX::OnUpdateShow(MAXInfo info)
{
    // Up to six significant digits: a current of 1.5 shows as 1.5, and a frequency of 1000 as
    // 1000.
    const auto number = [](double value) { return QString::number(value, 'g', 6); };
    ui->lineEdit_power->setText(number(info.power));
    ui->lineEdit_pulsehight->setText(number(info.firstPulseHeight));
    ui->lineEdit_hz->setText(number(info.frequency));
    ui->lineEdit_pulse->setText(number(info.pulseWidth));
    const QList<QPair<QAbstractButton*, bool>> status = {
        {ui->label_benable1, info.enable1},         {ui->label_benable2, info.enable2},
        {ui->label_blaserenable, info.laserEnable}, {ui->label_bEstopenable, info.estopEnable},
        {ui->label_bMOenable, info.moOn},           {ui->label_bBSenable, info.bsOn},
        {ui->label_bredenable, info.redLightOn},    {ui->label_bPDenable, info.photodiodeEnable}};
    // Status lamps are green when on and gray when off; alarm lamps below are red when set.
    for (const auto& lamp : status)
        SetLamp(lamp.first, lamp.second ? m_pixGreen : m_pixGray);
    ui->lineEdit_IA1->setText(number(info.current1));
    ui->lineEdit_IA2->setText(number(info.current2));
    ui->lineEdit_IA3->setText(number(info.current3));
    ui->lineEdit_IA4->setText(number(info.current4));
    const QList<QPair<QAbstractButton*, bool>> alarms = {
        {ui->label_berrT, info.errTemperature},
        {ui->label_berrLeakage, info.errLeakage},
        {ui->label_berrSet, info.errConfig},
        {ui->label_berrI, info.errCurrent},
        {ui->label_berrOther, info.errOther},
        {ui->label_berrOvercurrent1, info.errOvercurrent1},
        {ui->label_berrOvercurrent2, info.errOvercurrent2},
        {ui->label_berrOvercurrent3, info.errOvercurrent3},
        {ui->label_berrOvercurrent4, info.errOvercurrent4},
        {ui->label_berrPD1, info.errPhotodiode1},
        {ui->label_berrPD2, info.errPhotodiode2},
        {ui->label_berrPD3, info.errPhotodiode3},
        {ui->label_berrPD4, info.errPhotodiode4}};
    for (const auto& lamp : alarms)
        SetLamp(lamp.first, lamp.second ? m_pixRed : m_pixGray);
    // The information texts are refreshed on every update; they stay empty until the first
    // information read succeeds.
    ui->lineEdit_model->setText(info.model);
    ui->lineEdit_CPLDversion->setText(info.cpldVersion);
    ui->lineEdit_MCUversion->setText(info.mcuVersion);
    ui->lineEdit_hardwareversion->setText(info.hardwareVersion);
    ui->lineEdit_lightpathversion->setText(info.lightPathVersion);
    ui->lineEdit_ip->setText(info.ip);
    ui->lineEdit_sn->setText(info.sn);
    ui->lineEdit_date->setText(info.date);
}
