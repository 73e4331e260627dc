/*
 * Runs a tool dialog that edits the laser-alarm settings held by the LaserAlarmPara instance and
 * shows a live alarm lamp. While the dialog is shown, a 100 ms timer runs DetectAlarm on the
 * shared instance and emits AlarmChanged with the text; the dialog's own slot turns that into the
 * lamp, a status line and the info text. Reset pulses the reset output through ResetAlarm and
 * re-enables its button when the pulse ends. Save copies the instance, applies the edited widgets,
 * writes the file and only then replaces the instance.
 */
#include "LaserAlarmSet.h"
#include "ui_LaserAlarmSet.h"

#include "EnterKey.h"
#include "LanguageManager.h"
#include "LaserAlarmPara.h"
#include "MachineBox.h"
#include "OperatorEdits.h"
#include "ProgramDir.h"

#include <QHideEvent>
#include <QShowEvent>
#include <QTimerEvent>

namespace {
const int kLivePeriodMs = 100;
}

LaserAlarmSet::LaserAlarmSet(QWidget* parent) : QDialog(parent), ui(new Ui::LaserAlarmSet)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    // Closing deletes the dialog, which is why the reset callback passes this dialog as its
    // context.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LanguageManager::GetLanText("激光器报警"));
    m_pixGreen = QPixmap(ProgramDir::filePath(QStringLiteral("/Res/Res/green.png")));
    m_pixRed = QPixmap(ProgramDir::filePath(QStringLiteral("/Res/Res/red.png")));

    // Each opening reloads the instance from the file, overwriting the in-memory values.
    LaserAlarmPara::Instance()->ReadPara();
    FillFromPara();
    ui->textEditShowInfo->setEnabled(false);
    ui->labelAlarm->setIcon(m_pixGreen);
    // Labels labelIn1 to labelIn4 show the card input bit each alarm input maps to for the present
    // card type.
    for (int n = 1; n <= 4; ++n) {
        auto* label = findChild<QLabel*>(QStringLiteral("labelIn%1").arg(n));
        label->setText(QString::number(LaserAlarmPara::AlarmInputBit(n)));
    }
    connect(this, &LaserAlarmSet::AlarmChanged, this, &LaserAlarmSet::OnAlarmChanged);
    m_pEdits = new OperatorEdits(this);
    m_pEdits->Watch({ui->checkBoxEnableLaserAlarm, ui->spinBoxLaserType, ui->checkBoxIn1, ui->checkBoxIn2,
                     ui->checkBoxIn3, ui->checkBoxIn4, ui->checkBoxMask1, ui->checkBoxMask2, ui->checkBoxMask3,
                     ui->checkBoxMask4, ui->spinBoxResetOut, ui->checkNeg});
    EnterKey::PressesOnly(*this, ui->pushButtonSavePara);
}

LaserAlarmSet::~LaserAlarmSet()
{
    delete ui;
}

void LaserAlarmSet::FillFromPara()
{
    const LaserAlarmPara* para = LaserAlarmPara::Instance();
    ui->checkBoxEnableLaserAlarm->setChecked(para->m_EnableLaserAlarm);
    // The column rule runs also for the stored type (the box starts at 0).
    ui->spinBoxLaserType->setValue(para->m_LaserType);
    on_spinBoxLaserType_valueChanged(ui->spinBoxLaserType->value());
    const bool checks[] = {para->m_CheckIn1, para->m_CheckIn2, para->m_CheckIn3, para->m_CheckIn4};
    const bool masks[] = {para->m_CheckMask1, para->m_CheckMask2, para->m_CheckMask3, para->m_CheckMask4};
    QCheckBox* checkBoxes[] = {ui->checkBoxIn1, ui->checkBoxIn2, ui->checkBoxIn3, ui->checkBoxIn4};
    QCheckBox* maskBoxes[] = {ui->checkBoxMask1, ui->checkBoxMask2, ui->checkBoxMask3, ui->checkBoxMask4};
    for (int i = 0; i < 4; ++i) {
        checkBoxes[i]->setChecked(checks[i]);
        maskBoxes[i]->setChecked(masks[i]);
    }
    ui->spinBoxResetOut->setValue(para->m_ResetOut);
    ui->checkNeg->setChecked(para->m_CheckNeg);
}

void LaserAlarmSet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The id check keeps a second show from starting a second timer.
    if (!m_timerId)
        m_timerId = startTimer(kLivePeriodMs);
}

// Closing, Esc and reject hide the dialog as a hide by the program does.
void LaserAlarmSet::hideEvent(QHideEvent* event)
{
    if (m_timerId && !event->spontaneous()) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    QDialog::hideEvent(event);
}

void LaserAlarmSet::timerEvent(QTimerEvent* event)
{
    // Timers other than the live one go to QDialog. While detection is disabled nothing is judged,
    // and the display keeps its last state.
    if (event->timerId() != m_timerId)
        return QDialog::timerEvent(event);
    LaserAlarmPara* para = LaserAlarmPara::Instance();
    if (!para->m_EnableLaserAlarm)
        return;
    // The instance's own state is passed as the alarm flag, so a custom alarm stays raised across
    // ticks until a reset clears it.
    const QString text = para->DetectAlarm(para->m_LaserAlarmState);
    emit AlarmChanged(text);
}

void LaserAlarmSet::OnAlarmChanged(QString alarminfo)
{
    // The lamp and status follow the stored state rather than the text.
    const bool alarm = LaserAlarmPara::Instance()->m_LaserAlarmState;
    ui->labelAlarm->setIcon(alarm ? m_pixRed : m_pixGreen);
    ui->labelAlarmInfo->setText(LanguageManager::GetLanText(alarm ? "激光器报警" : "激光器正常"));
    ui->textEditShowInfo->setPlainText(alarminfo);
}

void LaserAlarmSet::on_pushButtonReset_clicked()
{
    // One pulse at a time; the pulse ends on its own even if the dialog goes.
    ui->pushButtonReset->setEnabled(false);
    // The callback is skipped if the dialog is deleted first. The empty text emitted next shows
    // normal at once, since ResetAlarm has already cleared the state.
    LaserAlarmPara::Instance()->ResetAlarm(this, [this] { ui->pushButtonReset->setEnabled(true); });
    emit AlarmChanged(QString());
}

void LaserAlarmSet::on_pushButtonSavePara_clicked()
{
    const OperatorEdits& edits = *m_pEdits;
    // Nothing is written when no watched widget was edited.
    if (!edits.AnyEdited())
        return;
    // The detection uses the settings from its next check on, so they change
    // only once the file holds them.
    LaserAlarmPara* para = LaserAlarmPara::Instance();
    // The copy takes each widget's value through OperatorEdits, passing the current field value.
    // The live alarm state is carried over because it is not stored.
    LaserAlarmPara edited(*para);
    const auto flag = [&](QCheckBox* box, bool& field) { field = edits.Checked(box, field ? 1 : 0) != 0; };
    flag(ui->checkBoxEnableLaserAlarm, edited.m_EnableLaserAlarm);
    edited.m_LaserType = edits.Value(ui->spinBoxLaserType, edited.m_LaserType);
    flag(ui->checkBoxIn1, edited.m_CheckIn1);
    flag(ui->checkBoxIn2, edited.m_CheckIn2);
    flag(ui->checkBoxIn3, edited.m_CheckIn3);
    flag(ui->checkBoxIn4, edited.m_CheckIn4);
    flag(ui->checkBoxMask1, edited.m_CheckMask1);
    flag(ui->checkBoxMask2, edited.m_CheckMask2);
    flag(ui->checkBoxMask3, edited.m_CheckMask3);
    flag(ui->checkBoxMask4, edited.m_CheckMask4);
    edited.m_ResetOut = edits.Value(ui->spinBoxResetOut, edited.m_ResetOut);
    flag(ui->checkNeg, edited.m_CheckNeg);
    // On a failed write the instance stays unchanged, and the message names the file.
    if (!edited.SavePara()) {
        MachineBox::ShowSaveFailed({QStringLiteral("UserINI.ini")}, this);
        return;
    }
    edited.m_LaserAlarmState = para->m_LaserAlarmState;
    *para = edited;
}

void LaserAlarmSet::on_spinBoxLaserType_valueChanged(int type)
{
    // Only type 0 uses the per-input columns and the info label. Any other type hides them, though
    // their values are still saved.
    const bool custom = type == 0;
    ui->labelInfo->setVisible(custom);
    QWidget* columns[] = {ui->labelIn1,      ui->labelIn2,      ui->labelIn3,      ui->labelIn4,
                          ui->checkBoxIn1,   ui->checkBoxIn2,   ui->checkBoxIn3,   ui->checkBoxIn4,
                          ui->checkBoxMask1, ui->checkBoxMask2, ui->checkBoxMask3, ui->checkBoxMask4};
    for (QWidget* widget : columns)
        widget->setVisible(custom);
}
