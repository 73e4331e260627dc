/*
 * Drives the QCW/PWM laser panel over one Modbus RTU link and serves the marking side through the
 * IModbusLaser overrides. Through LinkRunner's hooks, the connect thread probes a freshly opened
 * device and then starts a ModbusThread, whose PollLoop reads three blocks per cycle and emits
 * them to the GUI thread, where OnUpdateLaser redraws only what changed. Panel buttons become coil
 * or register writes posted to LinkControl and run by the poll thread between reads, while the
 * waveform setters hold the bus themselves. Values such as m_holding, m_bConnected and the
 * auto-calc settings are atomics because several threads read them.
 */
#include "ModbusLaserForm.h"
#include "ui_ModbusLaserForm.h"

#include "EnterKey.h"
#include "IniRecordFile.h"
#include "LanguageManager.h"
#include "MachineBox.h"
#include "MarkLog.h"
#include "OperatorEdits.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"
#include "SystemParam.h"

#include <QDebug>
#include <QFileInfo>
#include <QHideEvent>
#include <QIcon>
#include <cerrno>

ModbusLaserForm* ModbusLaserForm::m_pModbusLaserInstance = nullptr;

namespace {
// A button counts as on exactly when its style sheet contains this text, so IsRed and SetRed must
// use the same string.
const char* const kRedStyle = "background-color: rgb(255, 0, 0)";
// Every poll reads this many holding and input registers from address 0; the status-bit read uses
// only 5 of its buffer.
const int kBlockSize = 16;

QString SettingsPath()
{
    return ProgramDir::filePath(QStringLiteral("/ini/LYLaser.ini"));
}

bool IsRed(const QWidget* button)
{
    return button->styleSheet().contains(QLatin1String(kRedStyle));
}

void SetRed(QWidget* button, bool red)
{
    button->setStyleSheet(red ? QString::fromLatin1(kRedStyle) + QLatin1Char(';') : QString());
}

// Type 0 is the M series, which shows the extra fields and writes the delay registers.
bool IsMSeries()
{
    return SystemParam::Instance()->GetLayLaserType() == 0;
}
}

ModbusThread::ModbusThread(ModbusLaserForm* owner)
    : m_pOwner(owner)
{
}

// The form's destructor joins this thread through StopLink before the form's members go.
void ModbusThread::run()
{
    m_pOwner->PollLoop(this);
}

ModbusLaserForm::ModbusLaserForm(QWidget* parent, const QcwLinkTimings& timings)
    : QDialog(parent)
    , ui(new Ui::ModbusLaserForm)
    , m_timings(timings)
    , m_link(timings.line)
    , m_runner(m_link, m_control, m_bConnected, timings.reconnectMs,
               {[this](RtuLink::Holding& holding) { return Probe(holding); }, nullptr, [this] { return LinkUp(); }})
{
    // Queued signals between threads copy their arguments, which needs these vector types
    // registered.
    qRegisterMetaType<QVector<quint8>>();
    qRegisterMetaType<QVector<quint16>>();
    ui->setupUi(this);
    // Greyed until OnLinkChanged(true) arrives while the link is still up.
    setEnabled(false);
    ui->labelVersion->setText(LanguageManager::GetLanText("激光器未连接"));
    SetUIText();
    m_pixGreen.load(QStringLiteral(":/Icon/Res/green.png"));
    m_pixRed.load(QStringLiteral(":/Icon/Res/red.png"));
    m_statusLamps = {ui->labelOut0, ui->labelOut0_2, ui->labelOut0_3, ui->labelOut0_4};
    m_alarmLamps = {ui->labelOut0_5,  ui->labelOut0_6,  ui->labelOut0_7,  ui->labelOut0_8,  ui->labelOut0_9,
                    ui->labelOut0_10, ui->labelOut0_11, ui->labelOut0_12, ui->labelOut0_13, ui->labelOut0_14,
                    ui->labelOut0_15, ui->labelOut0_16, ui->labelOut0_17, ui->labelOut0_18, ui->labelOut0_19,
                    ui->labelOut0_20, ui->labelOut0_21, ui->labelOut0_22, ui->labelOut0_23};
    ui->comboBox->addItems({QStringLiteral("QCW"), QStringLiteral("PWM")});
    // The wave number goes to the laser as it changes: a typed number once it
    // is complete, not each of its digits.
    ui->spinBoxModel->setKeyboardTracking(false);

    ReadParam();
    ui->checkBoxAutoCalc->setChecked(m_bAutoCalc);
    ui->doubleSpinBoxMeanPower->setValue(m_dMeanPower);
    ui->doubleSpinBoxMeanPower->setEnabled(m_bAutoCalc);
    m_pEdits = new OperatorEdits(this);
    m_pEdits->Watch({ui->checkBoxAutoCalc, ui->doubleSpinBoxMeanPower});

    EnterKey::PressesOnly(*this, ui->pushButtonOK);
    connect(this, &ModbusLaserForm::LinkChanged, this, &ModbusLaserForm::OnLinkChanged, Qt::QueuedConnection);
    // The first attempt is the connect thread's, so start-up never waits on
    // a silent laser.
    m_runner.Start();
    m_bInitialized = true;
}

ModbusLaserForm::~ModbusLaserForm()
{
    StopLink();
    if (m_pModbusLaserInstance == this)
        m_pModbusLaserInstance = nullptr;
    delete ui;
}

void ModbusLaserForm::InitInstance()
{
    m_pModbusLaserInstance = new ModbusLaserForm();
    m_pModbusLaserInstance->setGeometry(0, 0, 490, 500);
    m_hInstance = m_pModbusLaserInstance;
    // The extra fields and the external-control switch are shown only for the M series.
    const bool mSeries = IsMSeries();
    m_pModbusLaserInstance->ui->widget_2->setVisible(mSeries);
    m_pModbusLaserInstance->ui->widget->setVisible(mSeries);
    m_pModbusLaserInstance->ui->checkBoxExternCtrl->setVisible(mSeries);
    m_pModbusLaserInstance->ui->label_11->setVisible(false);
}

void ModbusLaserForm::ShowWindow()
{
    if (m_pModbusLaserInstance)
        m_pModbusLaserInstance->show();
}

void ModbusLaserForm::StopInstance()
{
    if (m_pModbusLaserInstance)
        m_pModbusLaserInstance->StopLink();
}

void ModbusLaserForm::StopLink()
{
    if (m_hInstance == this)
        m_hInstance = nullptr;
    // Commands posted now would be dropped by the stop: the red pointer is
    // switched off here, one write bounded by the line's time-out.
    if (IsRed(ui->pushButtonOpenRed) && m_bConnected) {
        // Taken directly on the GUI thread before m_runner.Stop closes the link; after the stop,
        // the write would find the link closed.
        RtuLink::Holding holding(m_link);
        if (holding.IsOpen())
            holding.WriteBit(3, 0);
    }
    SetRed(ui->pushButtonOpenRed, false);
    m_runner.Stop();
}

// Closing, Esc and reject hide the panel as a hide by the program does.
void ModbusLaserForm::hideEvent(QHideEvent* event)
{
    // Hides from the window system, such as minimizing, leave the pointer on; a close or a hide()
    // switches it off.
    if (!event->spontaneous())
        EndRedLight();
    QDialog::hideEvent(event);
}

void ModbusLaserForm::EndRedLight()
{
    if (!IsRed(ui->pushButtonOpenRed))
        return;
    // Posted, so the GUI thread does not wait on the bus; with no link, PostCoil drops it and only
    // the button is reset.
    PostCoil(3, 0);
    SetRed(ui->pushButtonOpenRed, false);
}

void ModbusLaserForm::ConnectModbus()
{
    m_runner.Connect();
}

bool ModbusLaserForm::Probe(RtuLink::Holding& holding)
{
    uint8_t probe = 0;
    // Any result other than -1 is an answer.
    if (holding.ReadInputBits(0, 1, &probe) != -1)
        return true;
    // A laser that answers the probe with an exception is there.
    if (!m_control.Stopping())
        holding.WriteBit(3, 0);
    // Only a time-out on this holding, or a stop in progress, counts as no laser, and then the
    // runner closes the link.
    return !holding.TimedOut() && !m_control.Stopping();
}

QThread* ModbusLaserForm::LinkUp()
{
    // The first cycle after each connect redraws every lamp and fills the editable spin boxes from
    // the laser.
    m_bFirstUpdate = true;
    auto* thread = new ModbusThread(this);
    // Queued, because the signal is emitted on the poll thread and the slot touches widgets.
    connect(thread, &ModbusThread::UpdateLaser, this, &ModbusLaserForm::OnUpdateLaser, Qt::QueuedConnection);
    // Emitted on the connect thread; the queued connection made in the constructor carries it to
    // the GUI thread.
    emit LinkChanged(true);
    return thread;
}

void ModbusLaserForm::DisConnected()
{
    {
        RtuLink::Holding holding(m_link);
        // A link that is already closed, for example by Stop, gives no second down notice.
        if (!holding.IsOpen())
            return;
        holding.Close();
    }
    m_bConnected = false;
    // Commands queued for the dead link must not run on the next one.
    m_control.DropCommands();
    emit LinkChanged(false);
}

void ModbusLaserForm::OnLinkChanged(bool up)
{
    // A late notice of an earlier link says nothing about the present one.
    setEnabled(up && m_bConnected);
}

void ModbusLaserForm::PollLoop(ModbusThread* thread)
{
    for (;;) {
        // Fresh zeroed buffers each cycle: a block whose read failed reaches the panel as zeros
        // with its flag false, and the panel skips it.
        QVector<quint8> bits(kBlockSize, 0);
        QVector<quint16> holdingRegs(kBlockSize, 0);
        QVector<quint16> inputRegs(kBlockSize, 0);
        bool bls = false;
        bool blp = false;
        bool bla = false;
        // One read, one holding of the bus; false when it timed out.
        auto read = [this](auto call, bool& valid) {
            RtuLink::Holding holding(m_link);
            if (!holding.IsOpen())
                return false;
            // A failure that is not a time-out, such as an exception reply, only marks this block
            // invalid, and polling goes on.
            valid = call(holding) != -1;
            return valid || !holding.TimedOut();
        };
        // A time-out or a closed link breaks out of the loop, and the link is then dropped below.
        if (!read([&](RtuLink::Holding& h) { return h.ReadInputBits(0, 5, bits.data()); }, bls))
            break;
        // False means a stop or a command that closed the link; whoever closed it owns the close,
        // so there is no DisConnected here.
        if (!m_control.Pause(m_timings.pauseAfterBitsMs, m_link))
            return;
        if (!read([&](RtuLink::Holding& h) { return h.ReadRegisters(0, kBlockSize, holdingRegs.data()); }, blp))
            break;
        if (!m_control.Pause(m_timings.pauseAfterHoldingMs, m_link))
            return;
        if (!read([&](RtuLink::Holding& h) { return h.ReadInputRegisters(0, kBlockSize, inputRegs.data()); }, bla))
            break;
        emit thread->UpdateLaser(bits, bls, holdingRegs, blp, inputRegs, bla);
        if (!m_control.Pause(m_timings.pauseAfterCycleMs, m_link))
            return;
    }
    // Reached only through a failed read; the connect thread's next round reconnects.
    DisConnected();
}

void ModbusLaserForm::PostCoil(int coil, int value)
{
    // Nothing is queued while disconnected, so a press with no link has no later effect.
    if (!m_bConnected)
        return;
    // The write's result is ignored; the next poll shows what the laser holds.
    m_control.Post([coil, value](RtuLink::Holding& holding) {
        holding.WriteBit(coil, value);
        return true;
    });
}

void ModbusLaserForm::PostRegisters(int address, QVector<quint16> values)
{
    if (!m_bConnected)
        return;
    m_control.Post([address, values](RtuLink::Holding& holding) {
        holding.WriteRegisters(address, values.size(), values.constData());
        return true;
    });
}

double ModbusLaserForm::QCWWPulse()
{
    // Register 3 holds the pulse width times 100 (the panel divides by 100): 250 is shown as 2.5
    // and returned here as 2500.
    return m_holding[3] * 10.0;
}

void ModbusLaserForm::AutoCalcPWM(double& frequency, double& duty)
{
    // A nonzero register 1 is PWM mode (combo index 1): the laser's own frequency and duty are
    // used.
    if (m_holding[1] != 0) {
        frequency = m_holding[7];
        duty = m_holding[8];
        return;
    }
    const int product = m_holding[2] * m_holding[3];
    const double meanPower = m_dMeanPower;
    // Peak 500 and pulse register 200 give a product of 100000, so a mean power of 100 yields 100
    // / 1.0 = 100; a zero peak or pulse yields 0 instead of a division by zero.
    frequency = product == 0 ? 0.0 : meanPower / (product / 100000.0);
    duty = 100.0;
    qDebug() << " MeanPower:" << meanPower << " QCWPeak:" << m_holding[2] << " QCWPulse" << m_holding[3]
             << " Fre:" << frequency;
}

void ModbusLaserForm::SetQCWParam(int wave, double peak, double pulseWidth)
{
    // Only wave numbers 0 to 15 are accepted.
    if (!m_bConnected || wave < 0 || wave > 15)
        return;
    // Registers 0 to 3 are wave, mode 0 (QCW), peak, and pulse width times 100, matching how the
    // panel reads them back. The caller's thread holds the bus for this write, and its result is
    // not checked.
    const uint16_t values[4] = {uint16_t(wave), 0, RegisterFromDouble(peak), RegisterFromDouble(pulseWidth * 100)};
    RtuLink::Holding holding(m_link);
    holding.WriteRegisters(0, 4, values);
}

void ModbusLaserForm::SetQCWParam(int mode, int wave, double peak, double pulseWidth, double pwmPeak,
                                  double pwmFrequency, double pwmDuty, double gasDelay, double eyeDelay)
{
    if (!m_bConnected || wave < 0 || wave > 15)
        return;
    // Indexed like the laser's registers, so each range below is written from its own offset.
    uint16_t regs[kBlockSize] = {};
    regs[9] = RegisterFromDouble(gasDelay);
    regs[10] = RegisterFromDouble(eyeDelay);
    const bool mSeries = IsMSeries();
    RtuLink::Holding holding(m_link);
    if (!holding.IsOpen())
        return;
    bool first;
    // Stays true unless the second write runs and fails, so a failure of the first write is the
    // one logged.
    bool second = true;
    if (mode == 0) {
        regs[0] = uint16_t(wave);
        regs[1] = 0;
        regs[2] = RegisterFromDouble(peak);
        regs[3] = RegisterFromDouble(pulseWidth * 100);
        first = holding.WriteRegisters(0, 4, regs) != -1;
        if (first && mSeries)
            second = holding.WriteRegisters(9, 2, regs + 9) != -1;
    } else {
        // In PWM mode the wave number is the one the panel shows, not the wave argument.
        regs[0] = uint16_t(m_panelWave.load());
        regs[1] = 1;
        regs[6] = RegisterFromDouble(pwmPeak);
        regs[7] = RegisterFromDouble(pwmFrequency);
        regs[8] = RegisterFromDouble(pwmDuty);
        first = holding.WriteRegisters(0, 2, regs) != -1;
        // The M series writes the delays in 9 and 10 together with 6 to 8: five registers in one
        // call.
        if (first)
            second = holding.WriteRegisters(6, mSeries ? 5 : 3, regs + 6) != -1;
    }
    if (!first)
        MarkLog::Instance()->ShowNode(NoteType::Error, QString::fromUtf8("镭瑛激光器激光波形数据设置失败"));
    else if (!second)
        MarkLog::Instance()->ShowNode(NoteType::Error, QString::fromUtf8("镭瑛激光器激光波形数据设置失败(M系列)"));
}

void ModbusLaserForm::ReadParam()
{
    ProfIniFile ini(SettingsPath());
    // When the key is absent, auto-calc defaults to on and mean power to 100.
    m_bAutoCalc = ini.ReadInt(QStringLiteral("AutoCalc"), QStringLiteral("IsAutoCalc"), 1) != 0;
    m_dMeanPower = ini.ReadDouble(QStringLiteral("AutoCalc"), QStringLiteral("MeanPower"), 100.0);
}

bool ModbusLaserForm::SaveParam()
{
    // Only fields the operator edited are written; an untouched setting keeps whatever the file
    // holds.
    const bool autoCalc = m_pEdits->IsEdited(ui->checkBoxAutoCalc);
    const bool meanPower = m_pEdits->IsEdited(ui->doubleSpinBoxMeanPower);
    // When nothing was edited, there is no file write, and the result is success.
    if (!autoCalc && !meanPower)
        return true;
    return IniRecordFile::Save(SettingsPath(), [&](ProfIniFile& ini) {
        if (autoCalc)
            ini.Write(QStringLiteral("AutoCalc"), QStringLiteral("IsAutoCalc"), QString::number(m_bAutoCalc ? 1 : 0));
        if (meanPower)
            ini.WriteDouble(QStringLiteral("AutoCalc"), QStringLiteral("MeanPower"), m_dMeanPower);
    });
}

void ModbusLaserForm::SetUIText()
{
    ui->label_13->setText(LanguageManager::GetLanText("出光次数"));
    ui->pushButtonClearLaserCnt->setText(LanguageManager::GetLanText("清除"));
    ui->label_15->setText(LanguageManager::GetLanText("实时功率"));
    ui->label_14->setText(LanguageManager::GetLanText("激光器温度"));
    ui->label_16->setText(LanguageManager::GetLanText("单点功率"));
    ui->checkBoxAutoCalc->setText(LanguageManager::GetLanText("自动计算频率"));
    ui->labelMeanPower->setText(LanguageManager::GetLanText("平均功率"));
    ui->label_11->setText(LanguageManager::GetLanText("吹气延时"));
    ui->label_12->setText(LanguageManager::GetLanText("眼闸延时"));
    ui->label_11->hide();
    ui->widget->hide();
}

void ModbusLaserForm::SetLamp(QAbstractButton* lamp, bool red)
{
    lamp->setIcon(QIcon(red ? m_pixRed : m_pixGreen));
}

void ModbusLaserForm::OnUpdateLaser(QVector<quint8> laser_status, bool bls, QVector<quint16> laser_param, bool blp,
                                    QVector<quint16> laser_alarm, bool bla)
{
    // A block is shown only when its read succeeded and it is long enough for the indexes used
    // below.
    if (bls && laser_status.size() >= 5)
        ShowStatusBits(laser_status);
    if (blp && laser_param.size() >= 11)
        ShowHoldingRegisters(laser_param);
    if (bla && laser_alarm.size() >= 11)
        ShowInputRegisters(laser_alarm);
    // Cleared on the GUI thread once the first cycle has been shown.
    m_bFirstUpdate = false;
}

void ModbusLaserForm::ShowStatusBits(const QVector<quint8>& bits)
{
    // Input 1 (power source started) is good at 1; the others warn at 1.
    for (int i = 0; i < m_statusLamps.size(); ++i) {
        // Any nonzero input counts as 1; inputs 1,1,0,1 turn lamps 0 and 3 red and lamps 1 and 2
        // green.
        const quint8 bit = bits[i] ? 1 : 0;
        if (m_bFirstUpdate || bit != m_statusBits[i])
            SetLamp(m_statusLamps[i], i == 1 ? bit == 0 : bit == 1);
        m_statusBits[i] = bit;
    }
    QPushButton* power = ui->pushButtonOpenPower;
    // Button colours follow the inputs every cycle: power is red while input 1 is 0, and emission
    // is red while input 2 is 1.
    if (!bits[1] && !IsRed(power))
        SetRed(power, true);
    else if (bits[1] && IsRed(power))
        SetRed(power, false);
    QPushButton* emission = ui->pushButtonEnableLaser;
    if (bits[2] && !IsRed(emission))
        SetRed(emission, true);
    else if (!bits[2] && IsRed(emission))
        SetRed(emission, false);
    if (IsMSeries())
        SetLamp(ui->labelOutPWRSRC, !bits[4]);
}

void ModbusLaserForm::ShowHoldingRegisters(const QVector<quint16>& regs)
{
    // Widgets for registers 0 to 8; registers 0 and 1 go to the wave spin box and the mode combo
    // instead, so their entries stay null.
    QLineEdit* const shown[9] = {nullptr,
                                 nullptr,
                                 ui->lineEditQCWPeak,
                                 ui->lineEditQCWPulse,
                                 ui->lineEditQCWCnt,
                                 ui->lineEditQCWFre,
                                 ui->lineEditPWMPeak,
                                 ui->lineEditPWMFre,
                                 ui->lineEditPWM};
    for (int i = 0; i < 9; ++i) {
        // Only changed registers are redrawn; m_holding starts at 0, so a register reading 0 on
        // the first cycle leaves its field as it was.
        if (regs[i] == m_holding[i])
            continue;
        m_holding[i] = regs[i];
        if (i == 0)
            ui->spinBoxModel->setValue(regs[0]);
        else if (i == 1)
            ui->comboBox->setCurrentIndex(regs[1]);
        else if (i == 3)
            shown[i]->setText(QString::number(regs[3] / 100.0, 'g', 6));
        else
            shown[i]->setText(QString::number(regs[i]));
    }
    ui->spinBox->setValue(regs[9]);
    ui->spinBox_2->setValue(regs[10]);
    // The editable copies are filled only on the first cycle after connecting, so later polls
    // never overwrite what the operator is typing.
    if (m_bFirstUpdate) {
        ui->spinBoxQCWPeak->setValue(m_holding[2]);
        ui->spinBoxQCWPulse->setValue(m_holding[3] / 100.0);
        ui->spinBoxQCWCnt->setValue(m_holding[4]);
        ui->spinBoxQCWFre->setValue(m_holding[5]);
        ui->spinBoxPWMPeak->setValue(m_holding[6]);
        ui->spinBoxPWMFre->setValue(m_holding[7]);
        ui->spinBoxPWM->setValue(m_holding[8]);
    }
}

void ModbusLaserForm::ShowInputRegisters(const QVector<quint16>& regs)
{
    if (regs[0] != m_version[0] || regs[1] != m_version[1]) {
        m_version[0] = regs[0];
        m_version[1] = regs[1];
        // Versions are in hundredths: 123 shows as 1.23.
        ui->labelVersion->setText(QString::asprintf("ProtoVer:%.2f   SoftVer:%.2f", regs[0] / 100.0, regs[1] / 100.0));
    }
    // Registers 2 and 3 form one alarm word, high part first: values 1 and 4 give 65540, which
    // sets bits 2 and 16, and each of the 19 lamps follows its own bit.
    const quint64 alarm = quint64(regs[2]) * 65536 + regs[3];
    if (alarm != m_alarm) {
        for (int bit = 0; bit < m_alarmLamps.size(); ++bit) {
            const quint64 mask = quint64(1) << bit;
            // Only lamps whose bit changed since the last cycle are redrawn.
            if ((alarm & mask) != (m_alarm & mask))
                SetLamp(m_alarmLamps[bit], (alarm & mask) != 0);
        }
    }
    if (IsMSeries()) {
        const auto shortForm = [](double value) { return QString::number(value, 'g', 3); };
        ui->lineEditLaserCnt->setText(QString::number(regs[7] | (regs[6] << 8)));
        ui->lineEditLaserTemp->setText(shortForm(regs[8]));
        ui->lineEditPoingPower->setText(shortForm(regs[9]));
        ui->lineEditLaserPower->setText(shortForm(regs[10]));
    }
    m_alarm = alarm;
}

void ModbusLaserForm::on_pushButtonOpenPower_clicked()
{
    // Posts 0 when the button is red and 1 otherwise; the colour itself changes only when a later
    // poll reports the input.
    PostCoil(0, IsRed(ui->pushButtonOpenPower) ? 0 : 1);
}

void ModbusLaserForm::on_pushButtonEnableLaser_clicked()
{
    PostCoil(1, IsRed(ui->pushButtonEnableLaser) ? 0 : 1);
}

void ModbusLaserForm::on_pushButtonClearAlarm_clicked()
{
    PostCoil(2, 1);
}

void ModbusLaserForm::on_pushButtonOpenRed_clicked()
{
    const bool red = IsRed(ui->pushButtonOpenRed);
    PostCoil(3, red ? 0 : 1);
    // Unlike power and emission, the pointer's colour changes at once, since no polled input
    // reflects it; EndRedLight and StopLink decide by this colour.
    SetRed(ui->pushButtonOpenRed, !red);
}

void ModbusLaserForm::on_pushButtonClearLaserCnt_clicked()
{
    PostCoil(5, 1);
}

void ModbusLaserForm::on_checkBoxExternCtrl_stateChanged(int state)
{
    PostCoil(4, state == Qt::Checked ? 1 : 0);
}

void ModbusLaserForm::on_pushButtonSetLaserParam_clicked()
{
    // Nothing goes to the laser while its settings could not be stored: the
    // operator's values stay in the fields for another try.
    if (!SaveParam()) {
        MachineBox::ShowSaveFailed({QFileInfo(SettingsPath()).fileName()}, this);
        return;
    }
    // Registers 0 to 8 in panel order, with the pulse width times 100 as in the other writes, sent
    // in one posted call.
    const QVector<quint16> values = {
        RegisterFromDouble(ui->spinBoxModel->value()),    RegisterFromDouble(ui->comboBox->currentIndex()),
        RegisterFromDouble(ui->spinBoxQCWPeak->value()),  RegisterFromDouble(ui->spinBoxQCWPulse->value() * 100),
        RegisterFromDouble(ui->spinBoxQCWCnt->value()),   RegisterFromDouble(ui->spinBoxQCWFre->value()),
        RegisterFromDouble(ui->spinBoxPWMPeak->value()),  RegisterFromDouble(ui->spinBoxPWMFre->value()),
        RegisterFromDouble(ui->spinBoxPWM->value())};
    PostRegisters(0, values);
}

void ModbusLaserForm::on_checkBoxAutoCalc_toggled(bool checked)
{
    // Ignored during construction, so setting the widgets from the stored values cannot change
    // those values.
    if (m_bInitialized)
        m_bAutoCalc = checked;
    ui->doubleSpinBoxMeanPower->setEnabled(checked);
}

void ModbusLaserForm::on_doubleSpinBoxMeanPower_valueChanged(double value)
{
    if (m_bInitialized)
        m_dMeanPower = value;
}

void ModbusLaserForm::on_spinBoxModel_valueChanged(int value)
{
    // Kept even during construction, so PWM waveform writes use the wave number the panel shows.
    m_panelWave = value;
    if (m_bInitialized)
        PostRegisters(0, {quint16(value)});
}

void ModbusLaserForm::on_comboBox_currentIndexChanged(int index)
{
    // Index 0 is QCW; only the matching group is editable.
    ui->groupBoxQCW->setEnabled(index == 0);
    ui->groupBoxPWM->setEnabled(index != 0);
}
