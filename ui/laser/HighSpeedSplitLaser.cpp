/*
 * Runs a dialog that edits the beam-split card's switching parameters, teaches and moves the galvo
 * positions of four light paths, and shows the card's state live. Settings live in m_settings, and
 * m_stored mirrors what the ini file holds. SaveSettings merges the widgets into m_settings,
 * writes the file only when that differs from m_stored, then sends the SetPara command. Every card
 * exchange goes through Send, which leaves the replies at zero when no marking card instance
 * exists. The constructor loads the file, fills the widgets, reads each path's position and
 * refuses edits on any card other than number 0; a 200 ms timer then polls the state while the
 * dialog is shown.
 */
#include "HighSpeedSplitLaser.h"
#include "ui_HighSpeedSplitLaser.h"

#include "EnterKey.h"
#include "IMarkCardBase.h"
#include "IniRecordFile.h"
#include "LanguageManager.h"
#include "MachineBox.h"
#include "MarkCardInstance.h"
#include "OperatorEdits.h"
#include "ProgramDir.h"
#include "TQMarkCardLib.h"
#include "XProfIniFile.h"

#include <QButtonGroup>
#include <QHideEvent>
#include <QShowEvent>
#include <QFileInfo>
#include <QThread>
#include <tuple>
#include <QTimer>

namespace {
// The ini group holding the eight Para_ keys, and the file path that WriteParaToINI passes to
// ProgramDir::filePath; the path's file name also appears in the save-failed message.
const char* const kGroup = "HighSPeedS";
const char* const kFile = "/ini/GlassSystemPara.ini";
// Poll period of OnUpdate while the dialog is shown.
const int kTickMs = 200;
// Length in ms and output bit number of the pulse sent by the test button.
const int kTestPulseMs = 30;
const int kTestOutput = 30;
const int kLampSize = 24;
// Highest galvo position; Jog clamps to it, matching the 16-bit position field read from the state
// word.
const unsigned int kMaxPosition = 65535;

// These values match the stored Para_SpectralMode key and the button-group ids set in SetUIText.
enum SpectralMode { ModeVKN = 0, ModeCommon = 1, ModeCustom = 2 };
// Stored Para_SelLaserType values; 2 is not used, and on load any value other than 0 or 1 checks
// the YLS radio button.
enum LaserType { LaserYAG = 0, LaserYLR = 1, LaserYLS = 3 };

QString Tr(const char* text)
{
    return LanguageManager::GetLanText(text);
}

// Loads a lamp image from the resources and scales it to kLampSize square, ignoring the aspect
// ratio.
QPixmap Lamp(const char* resource)
{
    return QPixmap(QString::fromLatin1(resource))
        .scaled(kLampSize, kLampSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
}

// Two Settings are equal when all eight fields match; std::tie builds tuples of references, so one
// tuple comparison covers every field.
bool HighSpeedSplitLaser::Settings::operator==(const Settings& o) const
{
    const auto fields = [](const Settings& s) {
        return std::tie(s.Para_Delay, s.Para_Vel, s.Para_WaitLaserEnd, s.Para_WaitGratingRunEnd, s.Para_SelLaserType,
                        s.Para_GlassClosedloop, s.Para_SpectralMode, s.Para_AnswerType);
    };
    return fields(*this) == fields(o);
}

HighSpeedSplitLaser::HighSpeedSplitLaser(QWidget* parent) : QDialog(parent), ui(new Ui::HighSpeedSplitLaser)
{
    ui->setupUi(this);
    m_pixGreen = Lamp(":/Icon/Res/green.png");
    m_pixRed = Lamp(":/Icon/Res/red.png");
    // Every label whose object name ends in "Status" starts as a green lamp before the first poll.
    for (QLabel* lamp : findChildren<QLabel*>()) {
        if (lamp->objectName().endsWith(QLatin1String("Status")))
            SetLamp(lamp, false);
    }
    // SetUIText also creates the button groups that make each set of radio buttons exclusive, so
    // it runs before the radio buttons below are checked.
    SetUIText();
    m_pEdits = new OperatorEdits(this);

    ReadParaFormINI();
    // The spin boxes and radio buttons are filled before UpdataShowSpectralMode runs, because a
    // forced save there reads them back.
    ui->spinBoxPara_Delay->setValue(m_settings.Para_Delay);
    ui->spinBoxPara_Vel->setValue(m_settings.Para_Vel);
    const int laser = m_settings.Para_SelLaserType;
    (laser == LaserYAG ? ui->radioButtonYAG : laser == LaserYLR ? ui->radioButtonYLR : ui->radioButtonYLS)
        ->setChecked(true);
    const int mode = m_settings.Para_SpectralMode;
    (mode == ModeVKN ? ui->radioButtonVKN : mode == ModeCommon ? ui->radioButtonCommon : ui->radioButtonCustom)
        ->setChecked(true);

    // Each path's taught position comes from a GetState query with the path index as the first
    // parameter; the low 16 bits of the first reply are the position. The second reply of the last
    // query carries the card details decoded below.
    QSpinBox* positions[] = {ui->spinBoxPos1, ui->spinBoxPos2, ui->spinBoxPos3, ui->spinBoxPos4};
    unsigned int status = 0;
    for (unsigned int path = 0; path < 4; ++path) {
        unsigned int word = 0;
        Send(GetState, path, 0, &word, &status);
        positions[path]->setValue(int(word & 0xFFFFu));
    }
    // Bits 20-25 of the state word give the version, shown in hex, and bits 16-17 give the card
    // number; for example 0x00A10000 gives version "a" and card number 1, which locks the dialog.
    ui->labelCardVersion->setText(Tr("卡版本号:") + QString::number((status >> 20) & 0x3Fu, 16));
    const int cardNumber = int((status >> 16) & 3u);
    // Refusal disables every editing and moving widget, and m_bRefused also stops
    // UpdataShowSpectralMode from saving.
    if (cardNumber != 0) {
        // Only the main card may configure the beam-split card.
        m_bRefused = true;
        setWindowTitle(Tr("----非0号主卡,不能设置分光参数"));
        QWidget* locked[] = {ui->groupBoxParam,      ui->groupBox,       ui->groupBox_2,
                             ui->groupBox_3,         ui->groupBox_4,     ui->groupBoxTypeSelect,
                             ui->pushButtonSave,     ui->pushButton,     ui->pushButton_2,
                             ui->spinBoxMoveDist,    ui->pushButtonShutTimeTest};
        for (QWidget* widget : locked)
            widget->setEnabled(false);
    }
    ui->spinBoxCurrentIndex->setValue(cardNumber);
    // A GetState on path 0 refreshes the word; when bit 28 is clear the connection lamp shows red,
    // as it does with no card instance, where the word stays 0.
    Send(GetState, 0, 0, nullptr, &status);
    SetLamp(ui->labelConnectStatus, !(status & (1u << 28)));
    // Applying the mode may save at once when the file holds flags that the VKN or common system
    // overrides.
    UpdataShowSpectralMode();
    // Sets the answer radio buttons' enabled state from the wait-shutter box for the starting
    // state.
    on_checkBoxWaitShut_stateChanged(0);
    m_pEdits->Watch({ui->checkBoxWaitLaser, ui->checkBoxWaitShut, ui->checkBoxIsClosed});

    // The timer is only created here; showEvent starts it.
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kTickMs);
    connect(m_pTimer, &QTimer::timeout, this, &HighSpeedSplitLaser::OnUpdate);
    EnterKey::PressesOnly(*this, ui->pushButtonSave);
}

HighSpeedSplitLaser::~HighSpeedSplitLaser()
{
    // Stops polling before the ui struct is deleted.
    m_pTimer->stop();
    delete ui;
}

void HighSpeedSplitLaser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Polling starts on every show, including the first.
    m_pTimer->start();
}

void HighSpeedSplitLaser::hideEvent(QHideEvent* event)
{
    // A spontaneous hide, such as a minimize by the window system, keeps polling; hides by the
    // program, which include close and reject, stop it.
    if (!event->spontaneous())
        m_pTimer->stop();
    QDialog::hideEvent(event);
}

void HighSpeedSplitLaser::SetUIText()
{
    setWindowTitle(Tr("高速分光设置"));
    // Each entry pairs a widget with its text key; the loop calls setText on it as a label or as a
    // button, chosen by cast, and leaves a widget that is neither untouched.
    const std::pair<QWidget*, const char*> texts[] = {
        {ui->labelCurrentIndex, "当前光路号"},       {ui->labelCurrentIndexStatus, "连接状态"},
        {ui->labelPara_Delay, "光路稳定时间"},       {ui->labelPara_Vel, "振镜速度"},
        {ui->labelCurPos, "当前分光振镜位置"},       {ui->radioButtonVKN, "VKN分光"},
        {ui->radioButtonCommon, "通用分光"},         {ui->radioButtonCustom, "定制分光"},
        {ui->checkBoxWaitLaser, "等待出光完成"},     {ui->checkBoxWaitShut, "等待快门切换完成"},
        {ui->checkBoxIsClosed, "分光振镜闭环"},      {ui->radioButtonSignalShut, "单路应答--快门切换中"},
        {ui->radioButtonMultiShut, "多路应答--快门打开"}, {ui->pushButtonSave, "保存"},
        {ui->pushButtonShutTimeTest, "光路切换时间测试"}, {ui->pushButtonTest, "测试"},
        {ui->labelShutStatusText, "关闸是否到位"},   {ui->labelMirrorStatusText, "振镜规划位置"},
        {ui->labelFeedBackStatusText, "振镜反馈位置"}, {ui->labelStableStatusText, "文档时间满足"},
        {ui->labelLaserStatusText, "激光器是否继续"},
    };
    for (const auto& entry : texts) {
        if (auto* label = qobject_cast<QLabel*>(entry.first))
            label->setText(Tr(entry.second));
        else if (auto* button = qobject_cast<QAbstractButton*>(entry.first))
            button->setText(Tr(entry.second));
    }
    const std::pair<QGroupBox*, const char*> groups[] = {
        {ui->groupBoxParam, "分光参数"}, {ui->groupBoxTypeSelect, "分光系统选择"},
        {ui->groupBox_5, "诊断测试"},   {ui->groupBox_6, "注意:全红为正常"},
    };
    for (const auto& group : groups)
        group.first->setTitle(Tr(group.second));
    QGroupBox* paths[] = {ui->groupBox, ui->groupBox_2, ui->groupBox_3, ui->groupBox_4};
    QLabel* pathLabels[] = {ui->labelPos1, ui->labelPos2, ui->labelPos3, ui->labelPos4};
    QPushButton* setButtons[] = {ui->pushButtonSetPos1, ui->pushButtonSetPos2, ui->pushButtonSetPos3,
                                 ui->pushButtonSetPos4};
    QPushButton* moveButtons[] = {ui->pushButtonMovePos1, ui->pushButtonMovePos2, ui->pushButtonMovePos3,
                                  ui->pushButtonMovePos4};
    QLabel* openLabels[] = {ui->labelShut1OpenText, ui->labelShut2OpenText, ui->labelShut3OpenText,
                            ui->labelShut4OpenText};
    QLabel* usedLabels[] = {ui->labelShut1Text, ui->labelShut2Text, ui->labelShut3Text, ui->labelShut4Text};
    // For path k the group box gets the translated path text plus "01" to "04", and the open and
    // in-use labels get the number 1 to 4 in front.
    for (int k = 0; k < 4; ++k) {
        paths[k]->setTitle(Tr("分光光路") + QStringLiteral("0%1").arg(k + 1));
        pathLabels[k]->setText(Tr("光路位置"));
        setButtons[k]->setText(Tr("设置为当前光路"));
        moveButtons[k]->setText(Tr("移动到当前光路"));
        openLabels[k]->setText(QString::number(k + 1) + Tr("光路打开"));
        usedLabels[k]->setText(QString::number(k + 1) + Tr("光路使用中"));
    }
    // The button-group ids equal the stored values: the spectral ids are the SpectralMode values,
    // and the answer ids 0 and 1 are the Para_AnswerType values.
    m_pSystemGroup = new QButtonGroup(this);
    m_pSystemGroup->addButton(ui->radioButtonVKN, ModeVKN);
    m_pSystemGroup->addButton(ui->radioButtonCommon, ModeCommon);
    m_pSystemGroup->addButton(ui->radioButtonCustom, ModeCustom);
    m_pAnswerGroup = new QButtonGroup(this);
    m_pAnswerGroup->addButton(ui->radioButtonSignalShut, 0);
    m_pAnswerGroup->addButton(ui->radioButtonMultiShut, 1);
}

void HighSpeedSplitLaser::ReadParaFormINI()
{
    ProfIniFile* ini = XProfIniFile_GlassPara::Instance();
    Settings& s = m_settings;
    // Defaults match the Settings initializers, so a missing key reads as a fresh Settings would.
    s.Para_Delay = ini->ReadInt(kGroup, "Para_Delay", 10);
    s.Para_Vel = ini->ReadInt(kGroup, "Para_Vel", 30);
    s.Para_WaitLaserEnd = ini->ReadInt(kGroup, "Para_WaitLaserEnd", 0);
    s.Para_WaitGratingRunEnd = ini->ReadInt(kGroup, "Para_WaitGratingRunEnd", 0);
    s.Para_SelLaserType = ini->ReadInt(kGroup, "Para_SelLaserType", 0);
    s.Para_GlassClosedloop = ini->ReadInt(kGroup, "Para_GlassClosedloop", 0);
    s.Para_SpectralMode = ini->ReadInt(kGroup, "Para_SpectralMode", 0);
    s.Para_AnswerType = ini->ReadInt(kGroup, "Para_AnswerType", 0);
    // m_stored starts equal to what was read, so a save that changes nothing leaves the file
    // untouched.
    m_stored = s;
}

bool HighSpeedSplitLaser::WriteParaToINI()
{
    const Settings& s = m_settings;
    // All eight keys are written in one save. m_stored follows only when the write succeeds, so
    // after a failed write the next save still compares against the old file.
    const bool written = IniRecordFile::Save(ProgramDir::filePath(kFile), [&s](ProfIniFile& ini) {
        const auto number = [&](const char* key, int value) { ini.Write(kGroup, key, QString::number(value)); };
        number("Para_Delay", s.Para_Delay);
        number("Para_Vel", s.Para_Vel);
        number("Para_WaitLaserEnd", s.Para_WaitLaserEnd);
        number("Para_WaitGratingRunEnd", s.Para_WaitGratingRunEnd);
        number("Para_SelLaserType", s.Para_SelLaserType);
        number("Para_GlassClosedloop", s.Para_GlassClosedloop);
        number("Para_SpectralMode", s.Para_SpectralMode);
        number("Para_AnswerType", s.Para_AnswerType);
    });
    if (written)
        m_stored = s;
    return written;
}

unsigned int HighSpeedSplitLaser::ParameterWord(const Settings& s)
{
    // The speed box stops at 255, so the card gets the speed the box shows.
    unsigned int word = static_cast<unsigned int>(qBound(0, s.Para_Vel, 255));
    // YLR and YLS both set bit 16, YLS also sets bit 20, and YAG sets neither. Example: speed 30,
    // YLS, wait-laser and closed loop on, answer type 1 gives 30 plus bits 16, 17, 19, 20 and 21,
    // which is 0x3B001E.
    if (s.Para_SelLaserType == LaserYLR || s.Para_SelLaserType == LaserYLS)
        word |= 1u << 16;
    if (s.Para_WaitLaserEnd)
        word |= 1u << 17;
    if (s.Para_WaitGratingRunEnd)
        word |= 1u << 18;
    if (s.Para_GlassClosedloop)
        word |= 1u << 19;
    if (s.Para_SelLaserType == LaserYLS)
        word |= 1u << 20;
    if (s.Para_AnswerType)
        word |= 1u << 21;
    return word;
}

void HighSpeedSplitLaser::Send(unsigned short command, unsigned int p1, unsigned int p2, unsigned int* r1,
                               unsigned int* r2)
{
    // Replies start at zero and stay there when no card instance exists; null reply pointers are
    // skipped.
    unsigned int reply1 = 0;
    unsigned int reply2 = 0;
    if (IMarkCardBase* card = MarkCardInstance::Instance())
        card->SendCtrlCmd(command, p1, p2, &reply1, &reply2);
    if (r1)
        *r1 = reply1;
    if (r2)
        *r2 = reply2;
}

void HighSpeedSplitLaser::UpdataShowSpectralMode()
{
    Settings& s = m_settings;
    QCheckBox* flags[] = {ui->checkBoxWaitLaser, ui->checkBoxWaitShut, ui->checkBoxIsClosed};
    auto enableAnswers = [this](bool on) {
        ui->radioButtonSignalShut->setEnabled(on);
        ui->radioButtonMultiShut->setEnabled(on);
    };
    // force disables the three flag boxes and shows the system's fixed flags. It then saves when
    // m_settings holds other flags, unless the dialog was refused, and that save also takes any
    // pending delay, speed, laser and answer edits from the widgets. Example: with custom flags 1,
    // 0, 0, a click on VKN shows 0, 0, 1 and saves; after a successful save, a second VKN click
    // finds them in memory and saves nothing.
    auto force = [&](int waitLaser, int waitShut, int closed) {
        for (QCheckBox* box : flags)
            box->setEnabled(false);
        ui->checkBoxWaitLaser->setChecked(waitLaser);
        ui->checkBoxWaitShut->setChecked(waitShut);
        ui->checkBoxIsClosed->setChecked(closed);
        const bool stored = s.Para_WaitLaserEnd == waitLaser && s.Para_WaitGratingRunEnd == waitShut
                            && s.Para_GlassClosedloop == closed;
        if (!stored && !m_bRefused)
            SaveSettings();
    };
    // A mode outside 0 to 2 leaves every widget as it is.
    switch (s.Para_SpectralMode) {
    case ModeVKN:
        enableAnswers(false);
        force(0, 0, 1);
        break;
    case ModeCommon:
        enableAnswers(true);
        force(1, 1, 0);
        break;
    // Custom enables the flags and shows the in-memory values. Only a value of 1 checks a box, and
    // an answer type other than 0 or 1 leaves the radio buttons as they are.
    case ModeCustom:
        for (QCheckBox* box : flags)
            box->setEnabled(true);
        enableAnswers(true);
        ui->checkBoxWaitLaser->setChecked(s.Para_WaitLaserEnd == 1);
        ui->checkBoxWaitShut->setChecked(s.Para_WaitGratingRunEnd == 1);
        ui->checkBoxIsClosed->setChecked(s.Para_GlassClosedloop == 1);
        if (s.Para_AnswerType == 0)
            ui->radioButtonSignalShut->setChecked(true);
        else if (s.Para_AnswerType == 1)
            ui->radioButtonMultiShut->setChecked(true);
        break;
    default:
        break;
    }
}

int HighSpeedSplitLaser::FlagToSave(const QCheckBox* box, int inMemory) const
{
    // The VKN and common systems force their flags. Otherwise the flags are
    // the operator's, and a stored flag the box cannot show (neither 0 nor
    // 1) stays until the box is clicked.
    const int mode = m_settings.Para_SpectralMode;
    if (mode == ModeVKN || mode == ModeCommon)
        return box->isChecked() ? 1 : 0;
    return m_pEdits->Checked(box, inMemory);
}

void HighSpeedSplitLaser::SaveSettings()
{
    // The beam-split card takes the settings only once the file holds them;
    // on a failure the dialog keeps the operator's values for another try.
    Settings s = m_settings;
    s.Para_Delay = ui->spinBoxPara_Delay->value();
    s.Para_Vel = ui->spinBoxPara_Vel->value();
    s.Para_WaitLaserEnd = FlagToSave(ui->checkBoxWaitLaser, s.Para_WaitLaserEnd);
    s.Para_WaitGratingRunEnd = FlagToSave(ui->checkBoxWaitShut, s.Para_WaitGratingRunEnd);
    s.Para_GlassClosedloop = FlagToSave(ui->checkBoxIsClosed, s.Para_GlassClosedloop);
    // An unchecked signal radio button means answer type 1, and a laser that is neither YAG nor
    // YLR is saved as YLS.
    s.Para_AnswerType = ui->radioButtonSignalShut->isChecked() ? 0 : 1;
    s.Para_SelLaserType = ui->radioButtonYAG->isChecked() ? LaserYAG
                          : ui->radioButtonYLR->isChecked() ? LaserYLR
                                                            : LaserYLS;
    // The file is rewritten only for a change, so a save of what it holds leaves it as it is.
    const Settings before = m_settings;
    m_settings = s;
    if (s != m_stored && !WriteParaToINI()) {
        m_settings = before;
        MachineBox::ShowSaveFailed({QFileInfo(kFile).fileName()}, this);
        return;
    }
    // The card gets SetPara after every save that does not fail, even when the file was not
    // rewritten; the delay goes as the first parameter and ParameterWord as the second.
    Send(SetPara, static_cast<unsigned int>(s.Para_Delay), ParameterWord(s));
}

void HighSpeedSplitLaser::on_pushButtonSave_clicked()
{
    SaveSettings();
}

// The two answer buttons are enabled only while the wait-shutter box is checked.
void HighSpeedSplitLaser::on_checkBoxWaitShut_stateChanged(int)
{
    const bool on = ui->checkBoxWaitShut->isChecked();
    ui->radioButtonSignalShut->setEnabled(on);
    ui->radioButtonMultiShut->setEnabled(on);
}

void HighSpeedSplitLaser::on_radioButtonVKN_clicked()
{
    // Each spectral radio handler stores the mode in memory only; the file changes through the
    // save UpdataShowSpectralMode may trigger, or through a later save.
    m_settings.Para_SpectralMode = ModeVKN;
    UpdataShowSpectralMode();
}

void HighSpeedSplitLaser::on_radioButtonCommon_clicked()
{
    m_settings.Para_SpectralMode = ModeCommon;
    UpdataShowSpectralMode();
}

void HighSpeedSplitLaser::on_radioButtonCustom_clicked()
{
    m_settings.Para_SpectralMode = ModeCustom;
    UpdataShowSpectralMode();
}

unsigned int HighSpeedSplitLaser::CurrentPosition()
{
    // Reads the galvo's present position from the low 16 bits of the second GetState reply on path
    // 0.
    unsigned int status = 0;
    Send(GetState, 0, 0, nullptr, &status);
    return status & 0xFFFFu;
}

void HighSpeedSplitLaser::SetPathPosition(int path)
{
    // Teaches path 1 to 4 the galvo's present position on the card, using a zero-based path index,
    // and shows that position in the path's box.
    const unsigned int position = CurrentPosition();
    Send(SetLightPos, static_cast<unsigned int>(path - 1), position);
    QSpinBox* positions[] = {ui->spinBoxPos1, ui->spinBoxPos2, ui->spinBoxPos3, ui->spinBoxPos4};
    positions[path - 1]->setValue(int(position));
}

void HighSpeedSplitLaser::MoveToPath(int path)
{
    QSpinBox* positions[] = {ui->spinBoxPos1, ui->spinBoxPos2, ui->spinBoxPos3, ui->spinBoxPos4};
    // Moves the galvo to the position shown in the path's box, which can differ from the one
    // taught on the card if the box was edited.
    Send(MoveScan, 0, static_cast<unsigned int>(positions[path - 1]->value()));
}

void HighSpeedSplitLaser::Jog(int direction)
{
    const qint64 current = CurrentPosition();
    const qint64 step = ui->spinBoxMoveDist->value();
    // Computing in qint64 lets current minus step go below zero before the clamp: current 100 and
    // step 500 backwards give -400, which is sent as 0, and 65500 plus 100 is sent as 65535.
    const qint64 target = qBound<qint64>(0, current + direction * step, kMaxPosition);
    Send(MoveScan, 0, static_cast<unsigned int>(target));
}

void HighSpeedSplitLaser::on_pushButton_clicked()
{
    Jog(-1);
}

void HighSpeedSplitLaser::on_pushButton_2_clicked()
{
    Jog(+1);
}

void HighSpeedSplitLaser::SetLamp(QLabel* lamp, bool red)
{
    lamp->setPixmap(red ? m_pixRed : m_pixGreen);
    lamp->setProperty("red", red);
}

void HighSpeedSplitLaser::OnUpdate()
{
    unsigned int path = 0;
    unsigned int status = 0;
    // The first reply holds the lamp bits, and the second holds the position and the connection
    // bit.
    Send(GetState, 0, 0, &path, &status);
    ui->spinBoxCurPos->setValue(int(status & 0xFFFFu));
    SetLamp(ui->labelConnectStatus, !(status & (1u << 28)));
    const std::pair<QLabel*, int> lamps[] = {
        {ui->labelShut1Status, 16},     {ui->labelShut2Status, 17},     {ui->labelShut3Status, 18},
        {ui->labelShut4Status, 19},     {ui->labelShutStatus, 20},      {ui->labelMirrorStatus, 21},
        {ui->labelFeedBackStatus, 22},  {ui->labelStableStatus, 23},    {ui->labelLaserStatus, 24},
        {ui->labelShut1OpenStatus, 28}, {ui->labelShut2OpenStatus, 29}, {ui->labelShut3OpenStatus, 30},
        {ui->labelShut4OpenStatus, 31},
    };
    // Each listed lamp is red when its bit of the first reply is set; for example, a first reply
    // of 1 << 20 turns only labelShutStatus red.
    for (const auto& lamp : lamps)
        SetLamp(lamp.first, path & (1u << lamp.second));
}

void HighSpeedSplitLaser::on_pushButtonTest_clicked()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (!card)
        return;
    // Holds output kTestOutput high for kTestPulseMs; msleep blocks the GUI thread for that time.
    // Without a card instance nothing happens.
    card->SetOutputBit(kTestOutput, 1);
    QThread::msleep(kTestPulseMs);
    card->SetOutputBit(kTestOutput, 0);
}

void HighSpeedSplitLaser::on_pushButtonShutTimeTest_clicked()
{
    TQ_TestVknSwitchSpeed();
}
