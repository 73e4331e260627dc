/*
 * Status window that exists once per process: Instance creates it without a parent on first use.
 * The destructor clears the static pointer, so the next Instance call makes a new window. A 100 ms
 * timer calls update(), which polls the card's mark-info word into lamps and its scanner state
 * word into text through ScanStateText. The alarm-time box is filled before OperatorEdits watches
 * it, so the save button stores it only after an operator edit. Clear alarm passes straight to the
 * card.
 */
#include "CardMirrorStatus.h"
#include "ui_CardMirrorStatus.h"

#include "IMarkCardBase.h"
#include "LanguageManager.h"
#include "MachineBox.h"
#include "MarkCardInstance.h"
#include "OperatorEdits.h"

#include <QTimer>

CardMirrorStatus* CardMirrorStatus::m_pInstance = nullptr;

namespace {
const int kTickMs = 100;
const int kLampSize = 16;

QString Tr(const char* text)
{
    return LanguageManager::GetLanText(text);
}
}

CardMirrorStatus* CardMirrorStatus::Instance()
{
    if (!m_pInstance)
        m_pInstance = new CardMirrorStatus(nullptr);
    return m_pInstance;
}

CardMirrorStatus::CardMirrorStatus(QWidget* parent) : QWidget(parent), ui(new Ui::CardMirrorStatus)
{
    ui->setupUi(this);
    setFixedSize(251, 521);
    // Index 0 is the grey lamp (off) and index 1 the green lamp (on); SetLamp picks between them.
    m_pix[0] = QPixmap(QStringLiteral(":/Icon/Res/gray.png"))
                   .scaled(kLampSize, kLampSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_pix[1] = QPixmap(QStringLiteral(":/Icon/Res/green.png"))
                   .scaled(kLampSize, kLampSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    SetUI();
    // Made after SetUI filled the spin box, so that fill does not count as an edit.
    m_pEdits = new OperatorEdits(this);
    m_pEdits->Watch({ui->spinBox});
    // Every label whose name ends in "Img" gets its first lamp here; the timer overwrites them
    // only while the window is visible and the card is open.
    for (QLabel* lamp : findChildren<QLabel*>()) {
        if (lamp->objectName().endsWith(QLatin1String("Img")))
            SetLamp(lamp, lamp != ui->labelRuningImg);
    }
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CardMirrorStatus::update);
    m_pTimer->start(kTickMs);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
}

CardMirrorStatus::~CardMirrorStatus()
{
    // Clears the static only when it points at this window.
    if (m_pInstance == this)
        m_pInstance = nullptr;
    delete ui;
}

void CardMirrorStatus::SetUI()
{
    setWindowTitle(Tr("卡&振镜状态"));
    ui->labelMirrorStatus->setText(Tr("振镜状态"));
    ui->labelRuningText->setText(Tr("运行中"));
    ui->labelPauseText->setText(Tr("暂停中"));
    ui->labelIOTimeOutText->setText(QStringLiteral("IO") + Tr("超时"));
    ui->labelAlarmTime->setText(Tr("报警时间设置"));
    ui->pushButtonSave->setText(Tr("保存"));
    ui->groupBox->setTitle(Tr("运行状态"));
    ui->labelWaitInput->setText(Tr("等待输入"));
    ui->labelWaitExMotion->setText(Tr("等待扩展运动模块"));
    ui->labelWaitEncode->setText(Tr("等待编码器"));
    ui->labelWaitMirror->setText(Tr("等待振镜闭环到达"));
    ui->groupBox_2->setTitle(Tr("运行结果"));
    ui->labelDataCutOff->setText(Tr("数据断流"));
    ui->labelStopRun->setText(Tr("运动被停止"));
    ui->labelRunSuccess->setText(Tr("运行成功"));
    ui->labelWaitInfo->setText(Tr("WaitInfo"));
    ui->pushButtonClearAlarm->setText(Tr("清除报警"));
    const QColor background = palette().color(QPalette::Window);
    ui->plainTextEditMirrorStatus->setStyleSheet(QStringLiteral("background-color:rgb(%1,%2,%3)")
                                                     .arg(background.red())
                                                     .arg(background.green())
                                                     .arg(background.blue()));
    // Without a card, the box keeps its form value.
    if (IMarkCardBase* card = MarkCardInstance::Instance())
        ui->spinBox->setValue(card->GetAlarmTime());
}

void CardMirrorStatus::SetLamp(QLabel* lamp, bool on)
{
    lamp->setPixmap(m_pix[on ? 1 : 0]);
    // The lamp's state, for whoever reads the window without looking at it.
    lamp->setProperty("on", on);
}

QString CardMirrorStatus::ScanStateText(unsigned int state)
{
    // The low two bits pick the first line; a value of 1 gives no first line.
    static const char* const firstLines[] = {"开环未知", nullptr, "闭环异常", "闭环正常"};
    const char* first = firstLines[state & 3u];
    QString text = first ? Tr(first) : QString();
    struct Line {
        int bit;
        const char* prefix;
        const char* text;
    };
    // The bits are scanned from 14 down to 9, then bit 8 adds one line either way, then bits 7
    // down to 2. For example, 0x1103 gives the fourth first-line entry, the X position-error line
    // (bit 12) and the closed-loop galvo line (bit 8).
    static const Line lines[] = {
        {14, "\r\n", "通迅校验异常"}, {13, "\r\nY", "位置异常"}, {12, "\r\nX", "位置异常"},
        {11, "\r\n", "电源异常"},     {10, "\r\n", "过流"},      {9, "\r\n", "初始化中"},
    };
    for (const Line& line : lines) {
        if (state & (1u << line.bit))
            text += QLatin1String(line.prefix) + Tr(line.text);
    }
    text += QStringLiteral("\r\n") + Tr((state & (1u << 8)) ? "闭环振镜" : "开环振镜");
    static const Line tail[] = {
        {7, "\r\nY", "无反馈"},   {6, "\r\nX", "无反馈"},   {5, "\r\nY", "振镜报警"},
        {4, "\r\nX", "振镜报警"}, {3, "\r\nY", "反馈位置异常"}, {2, "\r\nX", "反馈位置异常"},
    };
    for (const Line& line : tail) {
        if (state & (1u << line.bit))
            text += QLatin1String(line.prefix) + Tr(line.text);
    }
    return text;
}

void CardMirrorStatus::update()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    // A hidden window or a closed card leaves the lamps and texts as last shown.
    if (!isVisible() || !card || !card->IsCardOpend())
        return;
    const unsigned int info = static_cast<unsigned int>(card->GetMarkInfo());
    // Bit 0 is running, bit 24 pause, bit 25 IO timeout, bits 20–23 a wait code 1–4 and bits 10, 9
    // and 8 the results. For example, 0x00300001 lights running and, with wait code 3, only the
    // encoder lamp. Wait codes 0 and 5–15 light no wait lamp.
    SetLamp(ui->labelRuningImg, info & 1u);
    SetLamp(ui->labelPauseImg, info & (1u << 24));
    SetLamp(ui->labelIOTimeOutImg, info & (1u << 25));
    const unsigned int wait = (info >> 20) & 0xFu;
    SetLamp(ui->labelWaitInputImg, wait == 1);
    SetLamp(ui->labelWaitExMotionImg, wait == 2);
    SetLamp(ui->labelWaitEncodeImg, wait == 3);
    SetLamp(ui->labelWaitMirrorImg, wait == 4);
    SetLamp(ui->labelDataCutOffImg, info & (1u << 10));
    SetLamp(ui->labelStopRunImg, info & (1u << 9));
    SetLamp(ui->labelRunSuccessImg, info & (1u << 8));
    ui->plainTextEditMirrorStatus->setPlainText(ScanStateText(static_cast<unsigned int>(card->GetScanState())));
    ui->plainTextEditWaitInfo->setPlainText(card->GetWaitInfo());
}

void CardMirrorStatus::on_pushButtonSave_clicked()
{
    // Without an edit, nothing is sent and no message is shown.
    if (!m_pEdits->IsEdited(ui->spinBox))
        return;
    IMarkCardBase* card = MarkCardInstance::Instance();
    // With no card, nothing happens. A false result from SetAlarmTime shows the save-failed
    // message.
    if (card && !card->SetAlarmTime(ui->spinBox->value()))
        MachineBox::ShowSaveFailed({QStringLiteral("REDuroRiza.cfg")}, this);
}

void CardMirrorStatus::on_pushButtonClearAlarm_clicked()
{
    if (IMarkCardBase* card = MarkCardInstance::Instance())
        card->ClearAlarm();
}
