/*
 * Ties the card's 32 inputs and outputs to one dialog. A timer started on show polls the card
 * every 80 ms to paint the lamps and the encoder position. The output, wave and red-pointer tests
 * run through SwitchOutputs, which records each touched pin's earlier level so that PutOutputsBack
 * can restore them on a program hide or on destruction. Names come from IOName.ini, overlaid with
 * laser-type captions, and are written back key by key while name editing is on. The function
 * editor edits in-memory copies of the IO function records, guarded by m_bInit while a record is
 * loaded into the widgets. Both save buttons go through StoreEdited.
 */
#include "IOSetting.h"
#include "ui_IOSetting.h"

#include "EnterKey.h"
#include "GlassParam.h"
#include "IOCheckedSys.h"
#include "IMarkCardBase.h"
#include "IOOutputSet.h"
#include "LanguageManager.h"
#include "MachineBox.h"
#include "MainWindow.h"
#include "MarkCardInstance.h"
#include "MarkingMParam_TQ.h"
#include "OneLine.h"
#include "OperatorEdits.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"
#include "SystemActions.h"
#include "TQMarkCardLib.h"

#include <QHideEvent>
#include <QPixmap>
#include <QShowEvent>

// The single dialog; the destructor clears it only when it points at the dialog being destroyed,
// so the next Instance call builds a new one.
IOSetting* IOSetting::m_pIOSettingInstance = nullptr;
// Shared by every instance; the wave test cycles it through 0..kWaveCount-1.
int IOSetting::nWave = 0;

namespace {
// Every widget vector has this many entries, one per bit, so masks built as 1u << n stay within an
// unsigned word.
const int kBits = 32;
// About 12 polls of the card per second while the dialog is shown.
const int kViewPeriodMs = 80;
// nWave wraps after 15, so the wave test sends numbers 0 to 15 in turn.
const int kWaveCount = 16;

// A store is written from a copy with the edit made, and the store in use
// takes the edit only once its file holds it: the supervision acts on the
// stores at once, and values that never reached the file would be gone at
// the next start. A file not written is added to failed.
template <class Store, class Edit>
bool StoreEdited(Store& inUse, bool (Store::*save)(), const Edit& edit, const char* file, QStringList& failed)
{
    // Store needs a copy constructor; the copy is what reaches the file, so a failed save leaves
    // the store in use exactly as it was.
    Store copy(inUse);
    // The edit runs twice, on the copy and then on the store in use, so it must depend only on
    // values captured before the call.
    edit(copy);
    if (!(copy.*save)()) {
        failed << QString::fromLatin1(file);
        return false;
    }
    edit(inUse);
    return true;
}

// A caption of a laser connector's pin: output or input, bit, text.
struct PinCaption {
    bool output;
    int bit;
    const char* text;
};

// What each laser type uses on the card's laser connector; types beyond
// these use nothing of it.
QVector<PinCaption> CaptionsOf(MarkCardType type)
{
    // Every bit in these tables lies in 19..31, inside the 32-entry name lists that
    // ChangeIOTextShow indexes with it.
    switch (type) {
    case MarkCard_FIBER:
        return {{true, 19, "RED"},        {true, 20, "Booster_Gate"}, {true, 21, "MO-Enable"},
                {true, 22, "激光触发"},   {true, 23, "D0"},           {true, 24, "D1"},
                {true, 25, "D2"},         {true, 26, "D3"},           {true, 27, "D4"},
                {true, 28, "D5"},         {true, 29, "D6"},           {true, 30, "D7"},
                {true, 31, "Latch"},      {false, 22, "Sta0"},        {false, 23, "Sta1"},
                {false, 24, "Sta2"},      {false, 25, "Sta3"}};
    case MarkCard_YLR:
    case MarkCard_YLM:
        return {{true, 22, "激光触发"},   {true, 23, "激光器使能"},   {true, 24, "激光器复位"},
                {true, 25, "MO"},         {true, 26, "激光器远程开关"}, {true, 28, "红光"},
                {true, 29, "激光器模式选择"}, {false, 22, "Ready"},  {false, 23, "出光中"},
                {false, 27, "激光器报警"}};
    case MarkCard_YAG:
        return {{true, 22, "激光触发"}, {true, 23, "波形1"}, {true, 24, "波形2"},
                {true, 25, "波形4"},    {true, 26, "波形8"}, {true, 27, "波形16"},
                {true, 28, "红光"},     {true, 29, "波形锁"}, {true, 30, "申请光路"}};
    case MarkCard_SPI:
        return {{true, 19, "RED"}, {true, 20, "EnGate"}, {true, 21, "Enable"}, {true, 22, "激光触发"},
                {true, 23, "D0"},  {true, 24, "D1"},     {true, 25, "D2"},     {true, 26, "D3"},
                {true, 27, "D4"},  {true, 28, "D5"},     {true, 29, "PULSE"},  {false, 22, "SYSTEM_FAULT"},
                {false, 23, "LASER_IS_ON"}};
    case MarkCard_EP:
        return {{true, 19, "RED"}, {true, 20, "Booster_Gate"}, {true, 22, "激光触发"},
                {true, 26, "首脉冲抑制"}, {true, 31, "Latch"}};
    // No captions: every pin keeps the name read from the names file.
    default:
        return {};
    }
}

// The red pointer of the laser: output 28 on YLR, YAG and YLM lasers, 19 on the others.
int RedLightOutput()
{
    // Example: a YAG card gives 28, a FIBER card 19.
    const MarkCardType type = MarkingMParam_TQ::Instance()->GetMarkCardType();
    return type == MarkCard_YLR || type == MarkCard_YAG || type == MarkCard_YLM ? 28 : 19;
}

// "In5" for bit 5; it is both the ini key and the default name when the file has none.
QString InKey(int bit)
{
    return QStringLiteral("In") + QString::number(bit);
}

QString OutKey(int bit)
{
    return QStringLiteral("Out") + QString::number(bit);
}

// The pattern's %1 becomes the bit, e.g. "labelOut%1" gives labelOut0..labelOut31; findChild
// yields null for a name the form lacks.
template <class T>
QVector<T*> Collect(QWidget* parent, const QString& pattern)
{
    QVector<T*> widgets;
    for (int n = 0; n < kBits; ++n)
        widgets << parent->findChild<T*>(pattern.arg(n));
    return widgets;
}
}

IOSetting* IOSetting::Instance(QWidget* parent)
{
    // Built lazily on first call; once it exists, a parent given later is ignored.
    if (!m_pIOSettingInstance)
        m_pIOSettingInstance = new IOSetting(parent ? parent : MainWindow::Instance());
    return m_pIOSettingInstance;
}

void IOSetting::ShowWindow()
{
    IOSetting* dialog = Instance();
    // Captions depend on the laser type, which may have changed since the dialog was last shown.
    dialog->ChangeIOTextShow();
    dialog->show();
}

unsigned int IOSetting::SetBitValue(unsigned int& word, unsigned int bit, unsigned int on)
{
    // Taking the bit modulo 32 keeps the shift defined: bit 33 gives mask 1u << 1.
    const unsigned int mask = 1u << (bit % kBits);
    // The word is changed in place and also returned.
    word = on ? (word | mask) : (word & ~mask);
    return word;
}

IOSetting::IOSetting(QWidget* parent) : QDialog(parent), ui(new Ui::IOSetting)
{
    // setupUi must come first: InitUI finds the widgets by object name.
    ui->setupUi(this);
    InitUI();
    InitOutput();
    SetUIText();
    // Filled before WatchOutputFields, so these programmatic values do not count as operator
    // edits.
    FillOutputFields();
    WatchOutputFields();
    m_iconLit = QIcon(QPixmap(QStringLiteral(":/Icon/Res/green.png")));
    m_iconDark = QIcon(QPixmap(QStringLiteral(":/Icon/Res/gray.png")));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // Last, as EnterKey requires: every button exists by now; with no OK given, Enter presses
    // nothing.
    EnterKey::PressesOnly(*this, nullptr);
}

IOSetting::~IOSetting()
{
    // Destroyed with the main window: its hide comes too late for this class.
    StopViewTimer();
    PutOutputsBack();
    if (m_pIOSettingInstance == this)
        m_pIOSettingInstance = nullptr;
    delete ui;
}

void IOSetting::InitUI()
{
    // Names are loaded before the fields are collected, because the loops below index m_vecOutName
    // and m_vecInName by bit.
    LoadIONames();
    m_vecOutNameEdit = Collect<QLineEdit>(this, QStringLiteral("lineEditOut%1"));
    m_vecInNameEdit = Collect<QLineEdit>(this, QStringLiteral("lineEditIn%1"));
    m_vecOutLamp = Collect<QPushButton>(this, QStringLiteral("labelOut%1"));
    m_vecInLamp = Collect<QPushButton>(this, QStringLiteral("labelIn%1"));
    // Read-only fields get the window's colour so they look like labels; on_checkBox_stateChanged
    // switches between this and white.
    const QColor window = palette().color(QPalette::Window);
    const QString windowStyle =
        QString::asprintf("background-color:rgb(%d,%d,%d)", window.red(), window.green(), window.blue());
    for (int n = 0; n < kBits; ++n) {
        m_vecOutNameEdit[n]->setStyleSheet(windowStyle);
        m_vecOutNameEdit[n]->setReadOnly(true);
        m_vecOutNameEdit[n]->setText(m_vecOutName[n]);
        // Connected before ChangeIOTextShow fills the fields; on_textChanged writes nothing unless
        // the name-editing box is checked.
        connect(m_vecOutNameEdit[n], &QLineEdit::textChanged, this, &IOSetting::on_textChanged);
    }
    for (int n = 0; n < kBits; ++n) {
        m_vecInNameEdit[n]->setStyleSheet(windowStyle);
        m_vecInNameEdit[n]->setReadOnly(true);
        m_vecInNameEdit[n]->setText(m_vecInName[n]);
        connect(m_vecInNameEdit[n], &QLineEdit::textChanged, this, &IOSetting::on_textChanged);
    }
    for (QPushButton* lamp : m_vecOutLamp)
        connect(lamp, &QPushButton::clicked, this, &IOSetting::on_SetOutputClick);
    ChangeIOTextShow();

    m_vecInLabel = Collect<QLabel>(this, QStringLiteral("label%1"));
    m_vecInMask = Collect<QCheckBox>(this, QStringLiteral("checkBoxM%1"));
    m_vecInValue = Collect<QCheckBox>(this, QStringLiteral("checkBoxV%1"));
    m_vecOutLabel = Collect<QLabel>(this, QStringLiteral("label%1_2"));
    m_vecOutMask = Collect<QCheckBox>(this, QStringLiteral("checkBoxM%1_2"));
    m_vecOutValue = Collect<QCheckBox>(this, QStringLiteral("checkBoxV%1_2"));
    // All 128 boxes share one slot, which tells them apart by comparing the sender with each
    // vector.
    for (const QVector<QCheckBox*>* boxes : {&m_vecInMask, &m_vecInValue, &m_vecOutMask, &m_vecOutValue})
        for (QCheckBox* box : *boxes)
            connect(box, &QCheckBox::stateChanged, this, &IOSetting::on_checkBoxIOFunc_stateChanged);

    // The editor works on this copy; IOCheckedSys only receives it when tab 1 is saved.
    m_vecFunc = IOCheckedSys::Instance()->GetIOFunctions();
    for (const IOFuncList& function : m_vecFunc)
        ui->comboBoxSignalName->addItem(LanguageManager::GetLanText(function.m_strName));
    // An empty function list leaves the combo without a current item, so CurrentFunction yields
    // null and nothing is edited.
    ui->comboBoxSignalName->setCurrentIndex(m_vecFunc.isEmpty() ? -1 : 0);
    // Called directly so that the pattern boxes' enabled state matches the two switches from the
    // start.
    on_checkBoxEnableInput_stateChanged(ui->checkBoxEnableInput->checkState());
    on_checkBoxEnableOutput_stateChanged(ui->checkBoxEnableOutput->checkState());

    int red = -1;
    int green = -1;
    int yellow = -1;
    int buzzer = -1;
    IOOutputSet* outputs = IOOutputSet::Instance();
    outputs->GetLight(red, green, yellow, buzzer);
    ui->spinBoxRed->setValue(red);
    ui->spinBoxGreen->setValue(green);
    ui->spinBoxYellow->setValue(yellow);
    ui->spinBoxBuzzer->setValue(buzzer);
    ui->checkBoxReadyOut->setChecked(outputs->EnableReadyOut());
    ui->spinBoxReadyOut->setValue(outputs->GetReadyOut());
    // These six widgets are kept in the form but never shown.
    for (QWidget* spare : QList<QWidget*>{ui->label, ui->spinBox, ui->label_2, ui->spinBox_2, ui->label_3, ui->spinBox_3})
        spare->hide();
    ui->checkBoxCheckSafeInRun->setChecked(GlassParam::Instance()->IsCheckeSafeInRun());
}

void IOSetting::LoadIONames()
{
    m_strIONamePath = ProgramDir::filePath(QStringLiteral("/ini/IOName.ini"));
    ProfIniFile names(m_strIONamePath);
    m_vecInName.clear();
    m_vecOutName.clear();
    // Read with the key itself as default, so a missing entry shows as "In7" or "Out7".
    for (int n = 0; n < kBits; ++n) {
        m_vecInName << names.Read(QStringLiteral("Input"), InKey(n), InKey(n));
        m_vecOutName << names.Read(QStringLiteral("Output"), OutKey(n), OutKey(n));
    }
}

void IOSetting::ChangeIOTextShow()
{
    // Bits without a caption keep their stored names: the names are read
    // again, so the captions of an earlier laser type do not linger.
    LoadIONames();
    // Outputs 0, 1 and 2 always get these fixed captions, whatever the file holds and whatever the
    // laser type.
    m_vecOutName[0] = LanguageManager::GetLanText("运行状态专用");
    m_vecOutName[1] = LanguageManager::GetLanText("激光状态专用");
    m_vecOutName[2] = LanguageManager::GetLanText("卡报警专用");
    for (const PinCaption& caption : CaptionsOf(MarkingMParam_TQ::Instance()->GetMarkCardType())) {
        QStringList& names = caption.output ? m_vecOutName : m_vecInName;
        // Example: on a FIBER card {false, 22, "Sta0"} replaces the name of input 22, {true, 31,
        // "Latch"} that of output 31.
        names[caption.bit] = LanguageManager::GetLanText(caption.text);
    }
    for (int n = 0; n < kBits; ++n) {
        m_vecInNameEdit[n]->setReadOnly(true);
        m_vecOutNameEdit[n]->setReadOnly(true);
        m_vecInNameEdit[n]->setText(m_vecInName[n]);
        m_vecOutNameEdit[n]->setText(m_vecOutName[n]);
    }
}

void IOSetting::InitOutput()
{
    bool enable = false;
    int output = 0;
    int level = 0;
    int clearType = 0;
    int timeMs = 0;
    int replyInput = 0;
    int replyLevel = 0;
    int timeoutMs = 0;
    bool selfCheck = false;
    // The locals receive the stored finish-signal settings through the reference parameters.
    IOOutputSet::Instance()->GetEndSignal(enable, output, level, clearType, timeMs, replyInput, replyLevel,
                                          timeoutMs, selfCheck);
    ui->checkBoxEnableEndSignal->setChecked(enable);
    ui->frame_3->setEnabled(enable);
    ui->spinBoxOutIndex->setValue(output);
    // Both level combos take this same list, so a stored level is simply its index in it.
    const QStringList levels{LanguageManager::GetLanText("低电平"), LanguageManager::GetLanText("高电平")};
    ui->comboBoxValidLevel->addItems(levels);
    ui->comboBoxValidLevel->setCurrentIndex(level);
    // Index order matters: SetOutSignalUI treats 0 and 3 as timed, 1 as neither, 2 as waiting for
    // a reply.
    ui->comboBoxClearType->addItems({LanguageManager::GetLanText("阻塞一段时间"),
                                     LanguageManager::GetLanText("下次运行关闭"),
                                     LanguageManager::GetLanText("等待应答信号"),
                                     LanguageManager::GetLanText("多线程阻塞")});
    // A stored index without an entry leaves no current item; TakeOutputFields keeps the stored
    // value unless the operator picks one.
    ui->comboBoxClearType->setCurrentIndex(clearType);
    ui->spinBoxTime->setValue(timeMs);
    ui->spinBoxRecvInput->setValue(replyInput);
    ui->comboBoxValidLevelInput->addItems(levels);
    ui->comboBoxValidLevelInput->setCurrentIndex(replyLevel);
    ui->spinBoxTimeOut->setValue(timeoutMs);
    ui->checkBoxEnableSignalCheck->setChecked(selfCheck);
    // Runs after the combos and the enable box are set, since it reads both.
    SetOutSignalUI();
}

void IOSetting::SetUIText()
{
    setWindowTitle(QStringLiteral("IO") + LanguageManager::GetLanText("参数设置"));
    ui->tabWidget->setTabText(0, QStringLiteral("IO") + LanguageManager::GetLanText("显示"));
    ui->tabWidget->setTabText(1, QStringLiteral("IO") + LanguageManager::GetLanText("响应设置"));
    ui->tabWidget->setTabText(2, LanguageManager::GetLanText("输出信号设置"));
    ui->groupBox->setTitle(LanguageManager::GetLanText("输出"));
    ui->groupBox_2->setTitle(LanguageManager::GetLanText("输入"));
    ui->checkBoxTestOutput->setText(LanguageManager::GetLanText("测试输出"));
    ui->checkBoxSetIOName->setText(LanguageManager::GetLanText("编辑") + QStringLiteral("IO")
                                   + LanguageManager::GetLanText("名称"));
    ui->pushButtonSaveIOName->setText(LanguageManager::GetLanText("保存"));
    ui->groupBox_3->setTitle(QStringLiteral("IO") + LanguageManager::GetLanText("响应"));
    ui->checkBoxEnableInput->setText(LanguageManager::GetLanText("输入"));
    ui->checkBoxEnableOutput->setText(LanguageManager::GetLanText("输出"));
    for (QLabel* label : {ui->label_33, ui->label_36, ui->label_37, ui->label_40})
        label->setText(LanguageManager::GetLanText("有效"));
    for (QLabel* label : {ui->label_34, ui->label_35, ui->label_38, ui->label_39})
        label->setText(LanguageManager::GetLanText("取反"));
    ui->checkBoxDelay->setText(LanguageManager::GetLanText("延时响应"));
    ui->checkBoxCheckSafeInRun->setText(LanguageManager::GetLanText("只有运行检测安全状态"));
    ui->pushButtonSave->setText(LanguageManager::GetLanText("保存"));
    ui->groupBoxEndSignal->setTitle(LanguageManager::GetLanText("完成信号设置"));
    ui->checkBoxEnableEndSignal->setText(LanguageManager::GetLanText("启用完成信号"));
    ui->checkBoxEnableSignalCheck->setText(LanguageManager::GetLanText("启用信号自校验"));
    ui->labelOutIndex->setText(LanguageManager::GetLanText("输出号"));
    ui->labelValidLevel->setText(LanguageManager::GetLanText("有效电平"));
    ui->labelClearType->setText(LanguageManager::GetLanText("清除方式"));
    ui->labelTime->setText(LanguageManager::GetLanText("持续时间"));
    ui->labelTimeRecvInput->setText(LanguageManager::GetLanText("应答输入号"));
    ui->labelValidLevelInput->setText(LanguageManager::GetLanText("应答电平"));
    ui->labelTimeOut->setText(LanguageManager::GetLanText("应答超时时间"));
    ui->checkBox->setText(LanguageManager::GetLanText("StopHasEndSig"));
    ui->groupBox_5->setTitle(LanguageManager::GetLanText("三色灯"));
    ui->labelRed->setText(LanguageManager::GetLanText("红"));
    ui->labelGreen->setText(LanguageManager::GetLanText("绿"));
    ui->labelYellow->setText(LanguageManager::GetLanText("黄"));
    ui->labelBuzzer->setText(LanguageManager::GetLanText("蜂鸣器"));
    ui->groupBoxSafeGate->setTitle(LanguageManager::GetLanText("安全门/安全光栅响应方式"));
    ui->radioButtonStop->setText(LanguageManager::GetLanText("终止"));
    ui->radioButtonPause->setText(LanguageManager::GetLanText("暂停"));
    ui->checkBoxOutputInv->setText(LanguageManager::GetLanText("输出反向"));
    ui->checkBoxReadyOut->setText(LanguageManager::GetLanText("就绪信号启用"));
    ui->pushButtonSaveOut->setText(LanguageManager::GetLanText("保存"));

    // Without a card the button shows the pointer as off, and the next press switches it on.
    ShowRedLight(MarkCardInstance::Instance() && MarkCardInstance::Instance()->GetOutputBit(RedLightOutput()));
}

void IOSetting::ShowRedLight(bool on)
{
    ui->pushButtonRedCtrl->setText(LanguageManager::GetLanText(on ? "关闭红光" : "开启红光"));
    // The level the next press of the red-light button writes: the opposite of the one shown.
    m_bRedNext = !on;
}

void IOSetting::FillOutputFields()
{
    IOOutputSet* outputs = IOOutputSet::Instance();
    int bit = -1;
    double delayMs = 0;
    QString caption;
    outputs->GetProtectGas(bit, delayMs, caption);
    ui->lineEditRedLight->setText(LanguageManager::GetLanText("GasDelay"));
    ui->spinBoxProtectGas->setValue(bit);
    ui->doubleSpinBoxDelayTime->setValue(delayMs);
    ui->lineEditProtectGas->setText(LanguageManager::GetLanText("ProcGas"));
    // An exclusive radio pair cannot be unchecked, so exclusivity is lifted to clear both and
    // restored before one is checked.
    ui->radioButtonStop->setAutoExclusive(false);
    ui->radioButtonStop->setChecked(false);
    ui->radioButtonPause->setChecked(false);
    ui->radioButtonStop->setAutoExclusive(true);
    // Any safety type other than pause is shown as stop.
    if (GlassParam::Instance()->GetSafeTrigerType() == SafeTriger_Pause)
        ui->radioButtonPause->setChecked(true);
    else
        ui->radioButtonStop->setChecked(true);
    ui->checkBoxOutputInv->setChecked(outputs->IsOutputInv());
    ui->checkBox->setChecked(outputs->m_bStopTrigerHasEnd);
}

void IOSetting::WatchOutputFields()
{
    // Created only after the fields are filled, so the values put there by the program are not
    // taken as the operator's.
    m_pEdits = new OperatorEdits(this);
    for (QComboBox* field : {ui->comboBoxValidLevel, ui->comboBoxClearType, ui->comboBoxValidLevelInput})
        m_pEdits->Watch(field);
    m_pEdits->Watch(ui->radioButtonStop);
    m_pEdits->Watch(ui->radioButtonPause);
}

// --- tab 0: the live view ---

void IOSetting::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The timer starts once per showing; a repeated show event does not start a second one.
    if (m_nTimerId == -1)
        m_nTimerId = startTimer(kViewPeriodMs);
}

// Closing, Esc and reject hide the dialog as a hide by the program does; a
// window the system merely minimised goes on.
void IOSetting::hideEvent(QHideEvent* event)
{
    // A spontaneous hide, such as a minimise, keeps polling and leaves the tested outputs as they
    // are.
    if (!event->spontaneous()) {
        StopViewTimer();
        PutOutputsBack();
    }
    QDialog::hideEvent(event);
}

// The pins are read from the card itself before and after the test: the
// cached words lag, and which pins a waveform number drives is the card
// library's to say.
void IOSetting::SwitchOutputs(const std::function<void()>& test)
{
    unsigned int before = 0;
    // If the first read fails, the test still runs but nothing is recorded, so PutOutputsBack will
    // not restore that change.
    const bool read = TQ_GetOutput(&before) == 0;
    test();
    unsigned int after = 0;
    if (!read || TQ_GetOutput(&after) != 0)
        return;
    // Only pins that changed now and were not already recorded count, so each pin keeps its level
    // from before the first test. Example: before 0101, after 0011, recorded 0001 gives 0110.
    const unsigned int first = (before ^ after) & ~m_nSwitchedOutputs;
    // Continuing the example: bits 1 and 2 take their levels from before (0 and 1), bit 0 keeps
    // its earlier record, and the recorded mask becomes 0111.
    m_nLevelsBefore = (m_nLevelsBefore & ~first) | (before & first);
    m_nSwitchedOutputs |= first;
}

void IOSetting::PutOutputsBack()
{
    // With nothing recorded, the card is not touched and the red-light caption stays as it is.
    if (m_nSwitchedOutputs == 0)
        return;
    // Passes the mask of the switched pins together with their recorded levels; only those pins
    // are meant to change.
    TQ_Output(m_nSwitchedOutputs, m_nLevelsBefore);
    m_nSwitchedOutputs = 0;
    unsigned int pins = 0;
    if (TQ_GetOutput(&pins) == 0)
        ShowRedLight(((pins >> RedLightOutput()) & 1u) != (IOOutputSet::Instance()->IsOutputInv() ? 1u : 0u));
}

void IOSetting::StopViewTimer()
{
    // Safe to call twice, as hideEvent and the destructor both do: the id is -1 after the first
    // call.
    if (m_nTimerId != -1)
        killTimer(m_nTimerId);
    m_nTimerId = -1;
}

void IOSetting::timerEvent(QTimerEvent* event)
{
    // Only the view timer is acted on; events from any other timer of the dialog are ignored.
    if (event->timerId() != m_nTimerId)
        return;
    if (IMarkCardBase* card = MarkCardInstance::Instance()) {
        // Without a card the lamps keep their last state, but the encoder position is still read.
        SetInputStatus(card->GetInput());
        SetOutputStatus(card->GetOutput());
    }
    int position = 0;
    TQ_GetEncPos(&position);
    ui->spinBox_4->setValue(position);
}

void IOSetting::PaintLamps(const QVector<QPushButton*>& lamps, unsigned int litBits, unsigned int& shown,
                           bool& painted, const QIcon& lit, const QIcon& dark)
{
    // The first paint redraws all 32 lamps; after that only the bits that changed. Example: lit
    // 1010 after shown 0011 gives changed 1001, repainting lamps 0 and 3.
    const unsigned int changed = painted ? (litBits ^ shown) : ~0u;
    for (int n = 0; n < kBits; ++n) {
        if (changed & (1u << n))
            lamps[n]->setIcon((litBits & (1u << n)) ? lit : dark);
    }
    shown = litBits;
    painted = true;
}

void IOSetting::SetInputStatus(unsigned int inputs)
{
    // An input reads 0 while its signal is present.
    PaintLamps(m_vecInLamp, ~inputs, m_nShownInputs, m_bInputsPainted, m_iconLit, m_iconDark);
}

void IOSetting::SetOutputStatus(unsigned int outputs)
{
    PaintLamps(m_vecOutLamp, outputs, m_nShownOutputs, m_bOutputsPainted, m_iconLit, m_iconDark);
}

void IOSetting::on_SetOutputClick()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    // Clicking a lamp switches nothing unless the test-output box is checked and a card exists.
    if (!ui->checkBoxTestOutput->isChecked() || !card)
        return;
    // The clicked lamp's position is the output bit it stands for.
    const int n = m_vecOutLamp.indexOf(qobject_cast<QPushButton*>(sender()));
    if (n < 0)
        return;
    // The toggle uses the card's own GetOutputBit, while SwitchOutputs reads the raw pins before
    // and after it.
    SwitchOutputs([card, n] { card->SetOutputBit(n, card->GetOutputBit(n) ? 0 : 1); });
}

void IOSetting::on_pushButton_clicked()
{
    SwitchOutputs([] { TQ_OutputWaveNo(nWave); });
    // Advanced after every press, even if the output failed; 15 wraps to 0.
    nWave = (nWave + 1) % kWaveCount;
}

void IOSetting::on_pushButtonRedCtrl_clicked()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    // Captured first, because ShowRedLight flips m_bRedNext.
    const bool level = m_bRedNext;
    if (card)
        SwitchOutputs([card, level] { card->SetOutputBit(RedLightOutput(), level ? 1 : 0); });
    // The caption changes even without a card, so the next press offers the opposite level.
    ShowRedLight(level);
}

// --- tab 0: the names ---

void IOSetting::on_checkBoxSetIOName_stateChanged(int state)
{
    // The name-editing switch and the slot connected by hand share one body.
    on_checkBox_stateChanged(state);
}

void IOSetting::on_checkBox_stateChanged(int state)
{
    // Editable fields turn white; read-only fields take the window colour, as in InitUI.
    const bool editable = state != 0;
    QString style = QStringLiteral("background-color:rgb(255,255,255)");
    if (!editable) {
        const QColor window = palette().color(QPalette::Window);
        style = QString::asprintf("background-color:rgb(%d,%d,%d)", window.red(), window.green(), window.blue());
    }
    for (const QVector<QLineEdit*>* fields : {&m_vecInNameEdit, &m_vecOutNameEdit}) {
        for (QLineEdit* field : *fields) {
            field->setStyleSheet(style);
            field->setReadOnly(!editable);
        }
    }
}

void IOSetting::on_textChanged(const QString& text)
{
    // Changes made by the program while the box is unchecked, such as the caption refresh, are not
    // written.
    if (ui->checkBoxSetIOName->checkState() != Qt::Checked)
        return;
    auto* field = qobject_cast<QLineEdit*>(sender());
    QString section = QStringLiteral("Input");
    QStringList* names = &m_vecInName;
    // The field is looked up among the inputs first, then among the outputs; a sender in neither
    // list is ignored.
    int n = m_vecInNameEdit.indexOf(field);
    QString key = InKey(n);
    if (n < 0) {
        n = m_vecOutNameEdit.indexOf(field);
        if (n < 0)
            return;
        section = QStringLiteral("Output");
        names = &m_vecOutName;
        key = OutKey(n);
    }
    // A name is one line of the names file; a pasted line break becomes a
    // blank, and the field's corrected text is what is stored.
    const QString oneLine = OneLine(text);
    if (oneLine != text) {
        // setText emits textChanged again with the one-line text, and that call stores it;
        // returning here avoids a second write.
        field->setText(oneLine);
        return;
    }
    // What is written is the text passed through GetLanText, not the raw typed text.
    const QString name = LanguageManager::GetLanText(text);
    ProfIniFile file(m_strIONamePath);
    // Every keystroke rewrites the file and syncs it to disk.
    file.Write(section, key, name);
    const bool written = file.Flush();
    SystemActions::Instance().Sync();
    // The field keeps the operator's name, so the next key tries again. A
    // name not written is told once, not at every key, until one is written.
    if (!written) {
        if (!m_bNamesUnwritten)
            MachineBox::ShowSaveFailed({QStringLiteral("IOName.ini")}, this);
        m_bNamesUnwritten = true;
        return;
    }
    // The in-memory name changes only after a successful write, and a later success re-arms the
    // one-time warning.
    m_bNamesUnwritten = false;
    (*names)[n] = name;
}

// --- tab 1: the IO functions ---

IOFuncList* IOSetting::CurrentFunction()
{
    const int index = ui->comboBoxSignalName->currentIndex();
    // Null while a record is being loaded (m_bInit false) or with no valid selection, so the slots
    // that fire during loading write nothing into a record.
    if (!m_bInit || index < 0 || index >= m_vecFunc.size())
        return nullptr;
    return &m_vecFunc[index];
}

void IOSetting::EnableBoxes(const QVector<QCheckBox*>& boxes, bool enable)
{
    for (QCheckBox* box : boxes)
        box->setEnabled(enable);
}

void IOSetting::on_comboBoxSignalName_currentIndexChanged(int index)
{
    if (index < 0 || index >= m_vecFunc.size())
        return;
    // A copy: the setters below fire slots that must not write into m_vecFunc while it is being
    // read.
    const IOFuncList function = m_vecFunc[index];
    m_bInit = false;
    // These fire the enable slots, which grey the pattern boxes but write nothing, because m_bInit
    // is false.
    ui->checkBoxEnableInput->setChecked(function.m_bInput);
    ui->checkBoxEnableOutput->setChecked(function.m_bOutput);
    for (int n = 0; n < kBits; ++n) {
        const unsigned int bit = 1u << n;
        // Each box is checked when bit n of its word is set; e.g. an input mask of 0x5 checks
        // boxes 0 and 2.
        m_vecInMask[n]->setChecked(function.m_InputMask & bit);
        m_vecInValue[n]->setChecked(function.m_InputValue & bit);
        m_vecOutMask[n]->setChecked(function.m_OutputMask & bit);
        m_vecOutValue[n]->setChecked(function.m_OutputValue & bit);
    }
    ui->checkBoxDelay->setChecked(function.m_bDelay);
    ui->spinBoxDelayTime->setValue(function.m_DelayTime);
    // Set here explicitly: with m_bInit false the delay slot does nothing, and an unchanged state
    // emits no signal.
    ui->spinBoxDelayTime->setEnabled(ui->checkBoxDelay->isChecked());
    m_bInit = true;
}

void IOSetting::on_checkBoxEnableInput_stateChanged(int state)
{
    // The boxes follow the switch even when there is no record to update.
    EnableBoxes(m_vecInValue, state != 0);
    EnableBoxes(m_vecInMask, state != 0);
    if (IOFuncList* function = CurrentFunction())
        function->m_bInput = state != 0;
}

void IOSetting::on_checkBoxEnableOutput_stateChanged(int state)
{
    EnableBoxes(m_vecOutValue, state != 0);
    EnableBoxes(m_vecOutMask, state != 0);
    if (IOFuncList* function = CurrentFunction())
        function->m_bOutput = state != 0;
}

void IOSetting::on_checkBoxIOFunc_stateChanged(int state)
{
    IOFuncList* function = CurrentFunction();
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (!function || !box)
        return;
    // Inputs are searched before outputs, and the first match sets or clears bit n of its word;
    // e.g. checking checkBoxV5_2 sets bit 5 of the output value.
    const unsigned int on = state != 0 ? 1u : 0u;
    for (int n = 0; n < kBits; ++n) {
        if (box == m_vecInMask[n]) {
            SetBitValue(function->m_InputMask, unsigned(n), on);
            return;
        }
        if (box == m_vecInValue[n]) {
            SetBitValue(function->m_InputValue, unsigned(n), on);
            return;
        }
    }
    for (int n = 0; n < kBits; ++n) {
        if (box == m_vecOutMask[n]) {
            SetBitValue(function->m_OutputMask, unsigned(n), on);
            return;
        }
        if (box == m_vecOutValue[n]) {
            SetBitValue(function->m_OutputValue, unsigned(n), on);
            return;
        }
    }
}

void IOSetting::on_checkBoxDelay_stateChanged(int state)
{
    if (IOFuncList* function = CurrentFunction()) {
        function->m_bDelay = state != 0;
        // The delay field's enabled state changes here only when a record is current.
        ui->spinBoxDelayTime->setEnabled(state != 0);
    }
}

void IOSetting::on_spinBoxDelayTime_valueChanged(int value)
{
    if (IOFuncList* function = CurrentFunction())
        function->m_DelayTime = value;
}

// The widgets keep the values, so after a failure the next press tries again.
void IOSetting::on_pushButtonSave_clicked()
{
    // Read once into a value that the lambda captures, because StoreEdited applies the edit twice.
    const bool checkSafe = ui->checkBoxCheckSafeInRun->isChecked();
    QStringList failed;
    // The two stores are written independently; a failure of the first does not stop the second,
    // and each failure adds its file name.
    StoreEdited(*IOCheckedSys::Instance(), &IOCheckedSys::SaveFile,
                [this](IOCheckedSys& functions) { functions.SetIOFunctions(m_vecFunc); }, "IOUsed.ini", failed);
    StoreEdited(*GlassParam::Instance(), &GlassParam::SaveParam,
                [checkSafe](GlassParam& glass) { glass.SetCheckSafeInRun(checkSafe); }, "GlassParam.ini", failed);
    // Synced once, after both writes.
    SystemActions::Instance().Sync();
    if (!failed.isEmpty())
        MachineBox::ShowSaveFailed(failed, this);
}

// --- tab 2: the output signals ---

void IOSetting::SetOutSignalUI()
{
    const int type = ui->comboBoxClearType->currentIndex();
    // Table: type 0 and 3 enable the duration only; type 1 enables nothing; type 2, and also -1
    // when no entry is current, enables the reply fields.
    const bool timed = type == 0 || type == 3;
    const bool reply = type != 0 && type != 1 && type != 3;
    ui->spinBoxTime->setEnabled(timed);
    ui->spinBoxRecvInput->setEnabled(reply);
    ui->comboBoxValidLevelInput->setEnabled(reply);
    ui->spinBoxTimeOut->setEnabled(reply);
    // The whole finish-signal frame follows the enable box.
    ui->frame_3->setEnabled(ui->checkBoxEnableEndSignal->isChecked());
}

void IOSetting::on_comboBoxClearType_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    SetOutSignalUI();
}

void IOSetting::on_checkBoxEnableEndSignal_stateChanged(int state)
{
    Q_UNUSED(state)
    SetOutSignalUI();
}

// A field the operator left untouched keeps the stored value, also one it
// cannot show (an output beyond its range, a level without an entry).
void IOSetting::TakeOutputFields(IOOutputSet& outputs) const
{
    const OperatorEdits& edits = *m_pEdits;
    // The enable and self-check boxes are always taken as shown; the other values go through
    // edits, which returns the stored value when the field was left untouched.
    outputs.SetEndSignal(ui->checkBoxEnableEndSignal->isChecked(), edits.Value(ui->spinBoxOutIndex, outputs.m_EndOutput),
                         edits.Index(ui->comboBoxValidLevel, outputs.m_EndValidLevel),
                         edits.Index(ui->comboBoxClearType, outputs.m_ClearEndType),
                         edits.Value(ui->spinBoxTime, outputs.m_EndTime),
                         edits.Value(ui->spinBoxRecvInput, outputs.m_RecvInput),
                         edits.Index(ui->comboBoxValidLevelInput, outputs.m_RecvLevel),
                         edits.Value(ui->spinBoxTimeOut, outputs.m_RecvTimeout),
                         ui->checkBoxEnableSignalCheck->isChecked());
    outputs.SetLight(edits.Value(ui->spinBoxRed, outputs.m_LightRed), edits.Value(ui->spinBoxGreen, outputs.m_LightGreen),
                     edits.Value(ui->spinBoxYellow, outputs.m_LightYellow),
                     edits.Value(ui->spinBoxBuzzer, outputs.m_LightSpeaker));
    outputs.SetOutputInv(ui->checkBoxOutputInv->isChecked());
    // Taken as shown, with no edit tracking.
    outputs.m_bStopTrigerHasEnd = ui->checkBox->isChecked();
    // The red pointer has no output of its own any more; the IO view
    // switches it by laser type.
    int noOutput = -1;
    outputs.SetRedLight(noOutput, OneLine(ui->lineEditRedLight->text()));
    // Gas output and delay keep their stored values unless edited; the caption is always taken
    // from its field, reduced to one line.
    int gasOutput = edits.Value(ui->spinBoxProtectGas, outputs.m_ProtectBit);
    double gasDelay = edits.Value(ui->doubleSpinBoxDelayTime, outputs.m_ProtectDelay);
    outputs.SetProtectGas(gasOutput, gasDelay, OneLine(ui->lineEditProtectGas->text()));
    outputs.SetEnableReadyOut(ui->checkBoxReadyOut->isChecked());
    outputs.SetReadyOut(edits.Value(ui->spinBoxReadyOut, outputs.GetReadyOut()));
}

// As the IO functions. The light states the output store also keeps are the
// runs' own, so the store in use is given the fields, never the copy whole.
void IOSetting::on_pushButtonSaveOut_clicked()
{
    SafeTrigerType safeType = GlassParam::Instance()->GetSafeTrigerType();
    // The safety response changes only if the operator touched one of its radio buttons; otherwise
    // the stored type is saved again.
    if (m_pEdits->IsEdited(ui->radioButtonStop) || m_pEdits->IsEdited(ui->radioButtonPause))
        safeType = ui->radioButtonStop->isChecked() ? SafeTriger_Stop : SafeTriger_Pause;
    QStringList failed;
    StoreEdited(*GlassParam::Instance(), &GlassParam::SaveParam,
                [safeType](GlassParam& glass) { glass.SetSafeTrigerType(safeType); }, "GlassParam.ini", failed);
    // TakeOutputFields reads only widgets and edit state, so both applications give the store the
    // same values.
    const bool outputsWritten =
        StoreEdited(*IOOutputSet::Instance(), &IOOutputSet::Save,
                    [this](IOOutputSet& outputs) { TakeOutputFields(outputs); }, "IOUsed.ini", failed);
    SystemActions::Instance().Sync();
    if (!failed.isEmpty())
        MachineBox::ShowSaveFailed(failed, this);
    // The signal depends only on the output store being written; a failed GlassParam write alone
    // does not suppress it.
    if (outputsWritten)
        emit UpdateValues();
}
