/*
 * Edits the card's standard box calibration record and marks a test rectangle with it. On
 * construction the spin boxes, mirror choices and pictures are filled from the card's stored
 * record, and each numeric box is watched so edits can be told apart. OK turns the widgets into a
 * record, checks the field size, and stores it in a fixed order: the record file, then the card
 * settings file, then the card, then the record in memory. A failed step puts the saved files
 * back. In system mode the host is told to run the figure. Otherwise MarkBoxThread marks it, while
 * m_bMarking and BoxRunStatus's shared busy flag hold off closing, other presses and other runs
 * until markfinish.
 */
#include "BoxCalibStandard.h"
#include "ui_BoxCalibStandard.h"

#include "BoxRunStatus.h"
#include "CalcScale.h"
#include "CalibrationHandOff.h"
#include "CalibrationMarking.h"
#include "CalibrationNumbers.h"
#include "EnterKey.h"
#include "FileCheckpoint.h"
#include "IMarkCardBase.h"
#include "LanguageManager.h"
#include "MachineBox.h"
#include "ManualHighCarlibrationData.h"
#include "MarkCardInstance.h"
#include "ModalSeam.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"
#include "SystemParam.h"
#include "TQMarkCardLib.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QPixmap>
#include <optional>
#include <unistd.h>

namespace {

const int kErrorTextSize = 128;

// The result is read from the local buffer and its last byte is forced to zero, so an unterminated
// or over-long text is cut at 127 bytes.
QString CardLibraryText(int code)
{
    char buffer[kErrorTextSize] = {};
    char* text = buffer;
    TQ_GetErrInfo(code, &text, kErrorTextSize);
    buffer[kErrorTextSize - 1] = '\0';
    return QString::fromUtf8(buffer);
}

void ShowBox(const QString& text)
{
    ModalSeam::Inform(LanguageManager::GetLanText("提示"), text);
}

// False when no SystemParam instance exists, so the dialog then marks locally.
bool SystemMode()
{
    return SystemParam::Instance() && SystemParam::Instance()->GetSysMode();
}

// Writes the field scale under both keys where the file holds another; a
// scale it holds already is not written again, as rewriting reorders the
// card library's own file. False when the file could not be written.
bool WriteFieldScale(double scale)
{
    // Stays true when neither key changed, so an unchanged scale counts as written. The inner
    // scope ends the ini object before ::sync() asks the system to flush its buffers.
    bool written = true;
    {
        ProfIniFile ini(ManualHighCarlibrationData::CardSettingsPath());
        const QString group = QStringLiteral("Calibration");
        bool changed = false;
        for (const char* key : {"TQU1000_NO0_CaliKx", "TQU1000_NO0_CaliKy"}) {
            // A missing key or any different value rewrites that key. Both keys always get the
            // same scale.
            if (!ini.Contains(group, key) || ini.ReadDouble(group, key, 0) != scale) {
                ini.WriteDouble(group, key, scale);
                changed = true;
            }
        }
        if (changed)
            written = ini.Flush();
    }
    ::sync();
    return written;
}

// A missing key reads as 0, so only an explicit 1 turns this on.
bool HighPrecisionOn()
{
    ProfIniFile ini(ManualHighCarlibrationData::CardSettingsPath());
    return ini.ReadInt(QStringLiteral("HARDWARE"), QStringLiteral("bHighPrecisionCali"), 0) == 1;
}

}

// SetUIStatus(false) clears m_bMarking and enables the inputs. m_bStandardOpen is set here and
// cleared only by the destructor.
BoxCalibStandard::BoxCalibStandard(int layer, double speed, double jumpSpeed, QWidget* parent)
    : QDialog(parent), ui(new Ui::BoxCalibStandard), m_Edits(this), m_Layer(layer), m_Speed(speed),
      m_JumpSpeed(jumpSpeed)
{
    ui->setupUi(this);
    for (QLabel* label : {ui->labelBarrel1, ui->labelBarrel2})
        label->setPixmap(QPixmap(QStringLiteral(":/Res/label30.Image.bmp")));
    for (QLabel* label : {ui->labelParall1, ui->labelParall2})
        label->setPixmap(QPixmap(QStringLiteral(":/Res/label31.Image.bmp")));
    for (QLabel* label : {ui->labelTrape1, ui->labelTrape2})
        label->setPixmap(QPixmap(QStringLiteral(":/Res/label35.Image.bmp")));
    InitFromParam();
    for (const NumberField& field : NumberFields())
        m_Edits.Watch(field.box);
    SetUIText();
    SetUIStatus(false);
    // Its OK hands the record to the card and marks the figure.
    EnterKey::PressesOnly(*this, nullptr);
    // Queued, so OnMarkFinish runs on the dialog's thread after the mark thread emits.
    connect(&m_MarkThread, &MarkBoxThread::markfinish, this, &BoxCalibStandard::OnMarkFinish,
            Qt::QueuedConnection);
    BoxRunStatus::Instance()->m_bStandardOpen = true;
}

// Order matters here. The busy flag is released only if a figure was still marking, since
// OnMarkFinish then never ran.
BoxCalibStandard::~BoxCalibStandard()
{
    BoxRunStatus::Instance()->m_bStandardOpen = false;
    // Gone while the figure runs (the program ends): the figure ends too,
    // so the wait below is short.
    m_MarkThread.Stop();
    m_MarkThread.wait();
    if (m_bMarking)
        BoxRunStatus::Instance()->m_bCalibBusy = false;
    delete ui;
}

// Pairs each spin box with its record member. Loading, watching and RecordFromWidgets all walk
// this list, so a field added here is wired into all three.
QVector<BoxCalibStandard::NumberField> BoxCalibStandard::NumberFields() const
{
    return {
        {ui->doubleSpinBoxMaxArea, &StandardCalibParam::MaxArea},
        {ui->doubleSpinBoxOffX, &StandardCalibParam::OffsetX},
        {ui->doubleSpinBoxOffY, &StandardCalibParam::OffsetY},
        {ui->doubleSpinBoxAngle, &StandardCalibParam::Angle},
        {ui->doubleSpinBoxScale1, &StandardCalibParam::Scale1},
        {ui->doubleSpinBoxBarrel1, &StandardCalibParam::Barrel1},
        {ui->doubleSpinBoxParall1, &StandardCalibParam::Parall1},
        {ui->doubleSpinBoxTrape1, &StandardCalibParam::Trape1},
        {ui->doubleSpinBoxScale2, &StandardCalibParam::Scale2},
        {ui->doubleSpinBoxBarrel2, &StandardCalibParam::Barrel2},
        {ui->doubleSpinBoxParall2, &StandardCalibParam::Parall2},
        {ui->doubleSpinBoxTrape2, &StandardCalibParam::Trape2},
        {ui->doubleSpinBoxLightOffsetX, &StandardCalibParam::LightOffsetX},
        {ui->doubleSpinBoxLightOffsetY, &StandardCalibParam::LightOffsetY},
        {ui->doubleSpinBoxLightScaleX, &StandardCalibParam::LightScaleX},
        {ui->doubleSpinBoxLightScaleY, &StandardCalibParam::LightScaleY},
        {ui->doubleSpinBoxSize, &StandardCalibParam::BoxSize},
    };
}

void BoxCalibStandard::InitFromParam()
{
    const StandardCalibParam* p = MarkCardInstance::Instance()->GetStabtadrCalibParam();
    for (const NumberField& field : NumberFields())
        field.box->setValue(p->*field.value);
    // Only mirror 1's choice is stored; mirror 2's radio shows its opposite.
    ui->radioButtonMirro1X->setChecked(p->bMirror1X);
    ui->radioButtonMirror2X->setChecked(!p->bMirror1X);
    ui->checkBoxInvMirror1->setChecked(p->bInvMirror1);
    ui->checkBoxInvMirror2->setChecked(p->bInvMirror2);
}

void BoxCalibStandard::SetUIText()
{
    const auto t = [](const char* key) { return LanguageManager::GetLanText(key); };
    setWindowTitle(QStringLiteral("BOX") + t("校正"));
    ui->groupBox->setTitle(t("振镜参数"));
    ui->labelMaxArea->setText(t("最大区域"));
    ui->labelOffX->setText(QStringLiteral("X") + t("中心偏移"));
    ui->labelOffY->setText(QStringLiteral("Y") + t("中心偏移"));
    ui->labelAngle->setText(t("角度偏移"));
    ui->radioButtonMirro1X->setText(t("振镜") + QStringLiteral("1=X"));
    ui->radioButtonMirror2X->setText(t("振镜") + QStringLiteral("2=X"));
    ui->checkBoxInvMirror1->setText(t("反向"));
    ui->checkBoxInvMirror2->setText(t("反向"));
    ui->groupBox_2->setTitle(t("振镜") + QStringLiteral("1"));
    ui->groupBox_3->setTitle(t("振镜") + QStringLiteral("2"));
    ui->labelScale1->setText(t("缩放比例"));
    ui->labelScale2->setText(t("缩放比例"));
    ui->groupBoxRedLight->setTitle(t("红光校正"));
    ui->labelLightOffsetX->setText(QStringLiteral("X") + t("偏移"));
    ui->labelLightOffsetY->setText(QStringLiteral("Y") + t("偏移"));
    ui->labelLightScaleX->setText(QStringLiteral("X") + t("比例"));
    ui->labelLightScaleY->setText(QStringLiteral("Y") + t("比例"));
    ui->labelSize->setText(t("测试矩形大小"));
    ui->checkBoxOpenLaser->setText(t("开启激光"));
    ui->pushButtonOK->setText(t("确认"));
    ui->pushButton->setText(t("激光紧急停止"));
}

// m_bMarking set here is what closeEvent, reject, hideEvent and the destructor read. The emergency
// stop button is left enabled.
void BoxCalibStandard::SetUIStatus(bool marking)
{
    m_bMarking = marking;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->groupBox, ui->groupBox_2, ui->groupBox_3,
                                                      ui->groupBoxRedLight, ui->doubleSpinBoxSize,
                                                      ui->checkBoxOpenLaser, ui->pushButtonOK})
        w->setEnabled(!marking);
}

void BoxCalibStandard::MarkCalibRect(double size)
{
    // The laser box picks a working mark; unchecked, the figure is traced with the red light.
    m_MarkThread.Run(ui->checkBoxOpenLaser->isChecked() ? MarkType_Work : MarkType_RedLight, size, m_Layer);
}

void BoxCalibStandard::OnMarkFinish()
{
    SetUIStatus(false);
    BoxRunStatus::Instance()->m_bCalibBusy = false;
}

// Starts from the stored record so members without a widget keep their stored values. Each box's
// value goes through m_Edits with the stored value as fallback.
StandardCalibParam BoxCalibStandard::RecordFromWidgets() const
{
    StandardCalibParam p = *MarkCardInstance::Instance()->GetStabtadrCalibParam();
    for (const NumberField& field : NumberFields())
        p.*field.value = m_Edits.Value(field.box, p.*field.value);
    p.bMirror1X = ui->radioButtonMirro1X->isChecked();
    p.bInvMirror1 = ui->checkBoxInvMirror1->isChecked();
    p.bInvMirror2 = ui->checkBoxInvMirror2->isChecked();
    return p;
}

// FileCheckpoints are taken before any write, so PutBack can restore what each file held.
BoxCalibStandard::StoreOutcome BoxCalibStandard::StoreRecord(const StandardCalibParam& record)
{
    StoreOutcome outcome;
    IMarkCardBase* card = MarkCardInstance::Instance();
    StandardCalibParam* stored = card->GetStabtadrCalibParam();
    const FileCheckpoint recordFile(ProgramDir::filePath(QStringLiteral("/ini/") + record.FileName));
    const FileCheckpoint cardSettings(ManualHighCarlibrationData::CardSettingsPath());
    // The files first: the card and the record in use take the values only
    // once the files hold them, or a restart would bring back others.
    if (!record.Save()) {
        outcome.unwritten << record.FileName;
        return outcome;
    }
    // 65535 / (field / 8192): the card library's scale of the field size.
    if (!WriteFieldScale(65535.0 * 8192.0 / record.MaxArea)) {
        recordFile.PutBack();
        outcome.unwritten << ManualHighCarlibrationData::CardSettingsName();
        return outcome;
    }
    StandardCalibParam copy = record;
    outcome.code = card->SetCalibrationParam(&copy);
    // The card returns 0 or 1 when it takes the record; any other code rolls back both files.
    if (outcome.code != 0 && outcome.code != 1) {
        // The card keeps its record: so do the files.
        recordFile.PutBack();
        cardSettings.PutBack();
        return outcome;
    }
    // The table's nodes follow the field size: an old table no longer fits.
    outcome.tableStale = HighPrecisionOn() && stored->MaxArea != record.MaxArea;
    *stored = record;
    return outcome;
}

// Shows one message per outcome: the unwritten files, the card's error text, or a warning that the
// high-precision table must be recalculated. Only the warning still returns true.
bool BoxCalibStandard::ApplyRecord(const StandardCalibParam& record)
{
    const StoreOutcome outcome = StoreRecord(record);
    if (!outcome.unwritten.isEmpty()) {
        MachineBox::ShowSaveFailed(outcome.unwritten, this);
        return false;
    }
    if (!outcome.Stored()) {
        ShowBox(LanguageManager::GetLanText("BOX校正失败") + QStringLiteral(": ") + CardLibraryText(outcome.code));
        return false;
    }
    if (outcome.tableStale)
        ShowBox(LanguageManager::GetLanText("场镜大小已改变,请重新计算高精度校正表"));
    return true;
}

// A press while any calibration is busy is ignored.
void BoxCalibStandard::on_pushButtonOK_clicked()
{
    BoxRunStatus* status = BoxRunStatus::Instance();
    if (status->m_bCalibBusy)
        return;
    const StandardCalibParam record = RecordFromWidgets();
    // Written as a negation so NaN is rejected too.
    if (!(record.MaxArea > 0)) {
        CalibrationNumbers::ShowFormatError(ui->labelMaxArea->text());
        return;
    }
    const bool systemMode = SystemMode();
    // Under way from the check on: applying the record may show a box, and
    // no run may start before the figure has registered its stop.
    std::optional<CalibrationMarking::Guard> claimed;
    // Without MayStart nothing is stored. The Guard lives to the end of this handler, through any
    // message box ApplyRecord shows.
    if (!systemMode) {
        if (!CalibrationMarking::MayStart())
            return;
        claimed.emplace();
    }
    // Set before ApplyRecord because its message boxes run an event loop in which another press
    // could arrive.
    status->m_bCalibBusy = true;
    if (!ApplyRecord(record)) {
        status->m_bCalibBusy = false;
        return;
    }
    // The host runs the figure, so busy is released at once.
    if (systemMode) {
        CalibrationHandOff::Instance()->SendStandardBoxCalibMsg(0, ui->checkBoxOpenLaser->isChecked() ? 1 : 0,
                                                               m_Layer, m_Speed, m_JumpSpeed);
        status->m_bCalibBusy = false;
        return;
    }
    // The busy flag stays until markfinish, so neither the host nor another
    // press starts a second figure meanwhile.
    SetUIStatus(true);
    MarkCalibRect(record.BoxSize);
}

// Not gated by the busy flag, so it acts while a figure runs. In system mode the host gets fixed
// values in place of the dialog's.
void BoxCalibStandard::on_pushButton_clicked()
{
    if (SystemMode()) {
        CalibrationHandOff::Instance()->SendStandardBoxCalibMsg(1, 0, 0, 200.0, 2000.0);
        return;
    }
    IMarkCardBase* card = MarkCardInstance::Instance();
    card->StopMark();
    card->SetMarkStaus(MarkStatus_Stop);
}

// Busy is held for the whole modal calculator so OK cannot start a figure meanwhile.
void BoxCalibStandard::OpenScaleCalculator(QDoubleSpinBox* scale, double StandardCalibParam::*stored)
{
    BoxRunStatus* status = BoxRunStatus::Instance();
    if (status->m_bCalibBusy)
        return;
    status->m_bCalibBusy = true;
    // The values in force, not their rounded display.
    const StandardCalibParam shown = RecordFromWidgets();
    CalcScale calculator(shown.BoxSize, shown.*stored, this);
    // Only an accepted, different scale is written back. MarkEdited then makes RecordFromWidgets
    // take the box's value instead of the stored one.
    if (ModalSeam::ExecDialog(calculator) == QDialog::Accepted && calculator.GetScale() != shown.*stored) {
        scale->setValue(calculator.GetScale());
        m_Edits.MarkEdited(scale);
    }
    status->m_bCalibBusy = false;
}

void BoxCalibStandard::on_pushButton_2_clicked()
{
    OpenScaleCalculator(ui->doubleSpinBoxScale1, &StandardCalibParam::Scale1);
}

void BoxCalibStandard::on_pushButton_3_clicked()
{
    OpenScaleCalculator(ui->doubleSpinBoxScale2, &StandardCalibParam::Scale2);
}

// While marking, the window cannot be closed; OnMarkFinish re-enables closing.
void BoxCalibStandard::closeEvent(QCloseEvent* event)
{
    if (m_bMarking)
        event->ignore();
    else
        event->accept();
}

void BoxCalibStandard::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A hide by the program, not by the window system, stops a running figure; markfinish then
    // clears the marking state.
    if (!event->spontaneous() && m_bMarking)
        m_MarkThread.Stop();
}

// Esc and other rejects are ignored while a figure runs.
void BoxCalibStandard::reject()
{
    if (!m_bMarking)
        QDialog::reject();
}
