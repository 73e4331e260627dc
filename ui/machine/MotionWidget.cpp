/*
 * Runs the axis jog panel. The constructor finds the eight rows of buttons, spin boxes and labels
 * by object name, hides the rows past the configured axis count and starts a 50 ms timer. On each
 * tick it reads every configured axis's position and status from the motion card, shows them and
 * stores them in the position file when they changed or when the card has just answered again. A
 * left or right press either jogs the axis while the button is held (move distance 0) or starts a
 * step move, which waits for standstill on the widget's own thread pool. A jog is ended by a
 * release, a focus loss, a window deactivation, a hide or the application losing activation. The
 * move, stop and clear buttons act on all configured axes at once.
 */
#include "MotionWidget.h"
#include "ui_MotionWidget.h"

#include "Class_CardPara.h"
#include "IMoveCardBase.h"
#include "LanguageManager.h"
#include "MarkLog.h"
#include "MoveCardManager.h"
#include "PoolStart.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"
#include "WaitAxisStop.h"
#include "WholeFile.h"

#include <QApplication>
#include <QEvent>
#include <QSettings>
#include <cmath>

namespace {
// One tick reads each configured axis from the card once, and it may also write the position file.
const int kStatusPeriodMs = 50;
}

MotionWidget::MotionWidget(QWidget* parent) : QWidget(parent), ui(new Ui::MotionWidget)
{
    ui->setupUi(this);
    SetUIText();
    m_strPosFile = ProgramDir::filePath(QStringLiteral("/ini/MovePos.ini"));
    // A position file that cannot be parsed is put aside now, so that the
    // first store does not fail on it.
    ProfIniFile::OpenSettings(m_strPosFile);
    // Object names count rows from 1, but the vectors count from 0, so row r lands at index r-1.
    // Index n of each vector is axis n; Press and OnBtnReleased rely on this when they map a
    // button back to its axis with indexOf.
    for (int r = 1; r <= kRows; ++r) {
        m_vecLeft << findChild<QPushButton*>(QStringLiteral("pushButtonL%1").arg(r));
        m_vecRight << findChild<QPushButton*>(QStringLiteral("pushButtonR%1").arg(r));
        m_vecPos << findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBoxPos%1").arg(r));
        m_vecMove << findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBoxMove%1").arg(r));
        m_vecName << findChild<QLabel*>(QStringLiteral("labelName%1").arg(r));
    }
    // A focus-out on any jog button reaches eventFilter. There it ends a jog whose release may
    // never arrive.
    for (QPushButton* button : m_vecLeft + m_vecRight)
        button->installEventFilter(this);
    UpdateMotionParam();
    // Taken from the first left button after setup. SetWidgetAlarmStatus compares each widget's
    // current button colour against this one to tell whether the widget is already showing an
    // alarm.
    m_colorNormal = m_vecLeft[0]->palette().color(QPalette::Button);
    m_colorAlarm = QColor(255, 0, 0);
    // If another application takes over while a button is held, no release may come, so the jog is
    // ended here.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            EndLostJog();
    });
    connect(&m_timer, &QTimer::timeout, this, &MotionWidget::OnTimeAxisStatus);
    // The timer runs from construction on. OnTimeAxisStatus itself returns early while the card is
    // closed.
    m_timer.start(kStatusPeriodMs);
}

MotionWidget::~MotionWidget()
{
    // Stopped first, so that no tick touches the widgets while they are being torn down.
    m_timer.stop();
    // A step still waiting for standstill ends once the axes stop.
    if (m_stepJobs.activeThreadCount() > 0 || m_bJogging)
        MoveCardManager::Instance()->StopAll();
    // Blocks until every queued or running step job has returned.
    m_stepJobs.waitForDone();
    delete ui;
}

int MotionWidget::AxisCount()
{
    // This count may exceed kRows. Widget loops clamp it to kRows, while polling and the move and
    // clear buttons use the full count.
    return Class_CardPara::Instance()->UsedAxisCount();
}

void MotionWidget::SetUIText()
{
    ui->checkBoxFastMove->setText(LanguageManager::GetLanText("快速移动"));
    ui->checkBoxRelatMove->setText(LanguageManager::GetLanText("相对移动"));
    ui->pushButtonMove->setText(LanguageManager::GetLanText("移动"));
    ui->pushButtonStopMove->setText(LanguageManager::GetLanText("停止"));
    ui->pushButtonClearPos->setText(LanguageManager::GetLanText("清零"));
}

void MotionWidget::UpdateMotionParam()
{
    // Rows at or past the axis count are hidden. With 5 axes, rows 0 to 4 show and rows 5 to 7
    // hide; with more than 8 axes, all eight rows show.
    const int shown = std::min(AxisCount(), kRows);
    for (int r = 0; r < kRows; ++r) {
        for (QWidget* widget : QList<QWidget*>{m_vecLeft[r], m_vecName[r], m_vecPos[r], m_vecMove[r], m_vecRight[r]})
            widget->setVisible(r < shown);
    }
    for (int r = 0; r < shown; ++r) {
        m_vecName[r]->setText(Class_CardPara::Instance()->m_AxisPara[r].Name);
        // Qt::UniqueConnection keeps a repeated call from connecting a slot twice, so a call after
        // the axis count grows only adds the new rows. Rows that become hidden keep their
        // connections; Press checks the axis bound itself.
        connect(m_vecLeft[r], &QPushButton::pressed, this, &MotionWidget::OnLeftMovePressed, Qt::UniqueConnection);
        connect(m_vecRight[r], &QPushButton::pressed, this, &MotionWidget::OnRightMovePressed, Qt::UniqueConnection);
        connect(m_vecLeft[r], &QPushButton::released, this, &MotionWidget::OnBtnReleased, Qt::UniqueConnection);
        connect(m_vecRight[r], &QPushButton::released, this, &MotionWidget::OnBtnReleased, Qt::UniqueConnection);
    }
}

bool MotionWidget::ColorEqual(QColor& a, QColor& b)
{
    return a.red() == b.red() && a.green() == b.green() && a.blue() == b.blue();
}

void MotionWidget::SetWidgetAlarmStatus(QWidget* widget, bool alarm)
{
    QColor current = widget->palette().color(QPalette::Button);
    // Any colour other than the normal one counts as showing an alarm.
    const bool normal = ColorEqual(current, m_colorNormal);
    // The colour already matches the request. For example, with alarm set and a non-normal colour,
    // the function returns without touching the palette.
    if (alarm == !normal)
        return;
    QPalette palette = widget->palette();
    // QPalette::All sets the colour in the active, inactive and disabled groups, so the state
    // shows whatever the widget's focus or enabled state.
    palette.setBrush(QPalette::All, QPalette::Button, QBrush(alarm ? m_colorAlarm : m_colorNormal));
    widget->setPalette(palette);
}

void MotionWidget::OnTimeAxisStatus()
{
    MoveCardManager* motion = MoveCardManager::Instance();
    if (!motion->IsCardOpened()) {
        // Clearing this flag makes the first full read after the card opens again force a store.
        m_bCardWasOpen = false;
        return;
    }
    const int count = AxisCount();
    // Readings go into locals first, so a failure part-way leaves m_dbPos and m_nStatus whole from
    // the last complete read.
    double positions[kAxes] = {};
    int status[kAxes] = {};
    for (int i = 0; i < count; ++i) {
        // A read the card did not answer carries no position: taken as one,
        // it would overwrite the file the next start restores the axes from.
        // The panel and the file keep the last good reading until the card
        // answers again, and the first good tick then writes the file.
        if (motion->AxisGetInfo(i, positions[i], status[i]) != 0) {
            m_bCardWasOpen = false;
            return;
        }
    }
    for (int i = 0; i < count; ++i) {
        m_dbPos[i] = positions[i];
        m_nStatus[i] = status[i];
    }
    // force is true on the first complete read after the card was closed or a read failed. The
    // file is then rewritten even when the values equal m_vecWritten.
    StorePositions(count, !m_bCardWasOpen);
    m_bCardWasOpen = true;
    // Only the first eight axes have rows; any higher axes are polled and stored but not shown. A
    // positive limit colours the right button, a negative limit the left button, and a drive alarm
    // the position field.
    for (int i = 0; i < std::min(count, kRows); ++i) {
        m_vecPos[i]->setValue(m_dbPos[i]);
        SetWidgetAlarmStatus(m_vecRight[i], IMoveCardBase::IsPositiveLimit(m_nStatus[i]));
        SetWidgetAlarmStatus(m_vecLeft[i], IMoveCardBase::IsNegtiveLimit(m_nStatus[i]));
        SetWidgetAlarmStatus(m_vecPos[i], IMoveCardBase::IsDriverAlarm(m_nStatus[i]));
    }
}

void MotionWidget::StorePositions(int count, bool force)
{
    // A copy of the first count positions. Comparing it with m_vecWritten also catches a change of
    // count, because vectors of different length compare unequal.
    const QVector<double> positions(m_dbPos, m_dbPos + count);
    // The store sits in the board's flash: unchanged positions are not
    // written again. Positions the file did not take are tried again at the
    // next tick; the error log gets one line until a write succeeds.
    if (!force && positions == m_vecWritten)
        return;
    // All keys go into the draft and are committed together, under AxisPos/Axis0, AxisPos/Axis1
    // and so on.
    WholeFile::SettingsDraft draft(m_strPosFile);
    for (int i = 0; i < count; ++i)
        draft.SetValue(QStringLiteral("AxisPos/Axis") + QString::number(i), positions[i]);
    QString failure;
    if (!draft.Commit(WholeFile::Durability::Renamed, &failure)) {
        // Only the first failure in a run of failures is logged; the flag resets after a
        // successful write.
        if (!m_bPositionsUnwritten)
            MarkLog::Instance()->ShowError(QStringLiteral("%1 cannot be written: %2").arg(m_strPosFile, failure));
        m_bPositionsUnwritten = true;
        return;
    }
    m_bPositionsUnwritten = false;
    // Updated only after a successful commit, so after a failure the comparison keeps differing
    // and the next tick tries again.
    m_vecWritten = positions;
}

void MotionWidget::MoveSpeed(int axis, double& speed, double& acc) const
{
    const Class_AxisPara& record = Class_CardPara::Instance()->m_AxisPara[axis];
    const bool fast = ui->checkBoxFastMove->isChecked();
    // Point-to-point high values when fast move is checked, low values otherwise.
    speed = fast ? record.PtoPMoveHVel : record.PtoPMoveLVel;
    acc = fast ? record.PtoPMoveHAcc : record.PtoPMoveLAcc;
}

void MotionWidget::OnLeftMovePressed()
{
    Press(qobject_cast<QPushButton*>(sender()), false);
}

void MotionWidget::OnRightMovePressed()
{
    Press(qobject_cast<QPushButton*>(sender()), true);
}

void MotionWidget::Press(QPushButton* button, bool right)
{
    MoveCardManager* motion = MoveCardManager::Instance();
    if (!motion->IsCardOpened())
        return;
    // The button is looked up only in the list for its own direction. A button that is not there
    // gives -1, and the press is ignored.
    const int axis = (right ? m_vecRight : m_vecLeft).indexOf(button);
    if (axis < 0 || axis >= std::min(AxisCount(), kRows))
        return;
    const double step = m_vecMove[axis]->value();
    // Motion on every axis is stopped before the new move starts.
    motion->StopAll();
    m_bJogging = false;
    double speed = 0;
    double acc = 0;
    MoveSpeed(axis, speed, acc);
    // A move distance of 0 means jog. fabs makes the button, not the sign of the configured value,
    // set the direction: a speed of -20 still moves right at +20.
    if (step == 0) {
        motion->AxisMove2Jog(axis, right ? std::fabs(speed) : -std::fabs(speed), std::fabs(acc));
        m_bJogging = true;
        return;
    }
    double position = 0;
    motion->AxisGetAltPos(axis, position);
    // The target is relative to the position read now. For example, position 10.0 with step 2.5
    // gives 12.5 on the right button and 7.5 on the left.
    const double target = right ? position + step : position - step;
    // WaiAxisStop blocks a pool thread rather than the GUI thread. The lambda captures only plain
    // values and the manager pointer, no widgets.
    StartOnPool(
        [motion, axis, target, speed, acc] {
            motion->AxisMove2(axis, target, speed, acc);
            motion->WaiAxisStop(axis);
        },
        &m_stepJobs);
}

void MotionWidget::OnBtnReleased()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    const int rows = std::min(AxisCount(), kRows);
    // One slot serves both directions, so both lists are searched.
    int axis = m_vecLeft.indexOf(button);
    if (axis < 0)
        axis = m_vecRight.indexOf(button);
    if (axis < 0 || axis >= rows)
        return;
    // Only a jog is stopped on release; a step move runs on to its target. The move field is read
    // at release time.
    if (m_vecMove[axis]->value() == 0) {
        MoveCardManager::Instance()->StopAll();
        m_bJogging = false;
    }
}

void MotionWidget::EndLostJog()
{
    // This guard keeps focus, deactivation and hide events from stopping step moves or other
    // motion while no jog runs.
    if (!m_bJogging)
        return;
    m_bJogging = false;
    MoveCardManager::Instance()->StopAll();
}

bool MotionWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        EndLostJog();
    // The base result is returned, so the event still reaches the watched button.
    return QWidget::eventFilter(watched, event);
}

bool MotionWidget::event(QEvent* event)
{
    // Sent when the widget's window loses activation, for example when another window is activated
    // over it.
    if (event->type() == QEvent::WindowDeactivate)
        EndLostJog();
    return QWidget::event(event);
}

void MotionWidget::hideEvent(QHideEvent* event)
{
    EndLostJog();
    QWidget::hideEvent(event);
}

void MotionWidget::on_pushButtonMove_clicked()
{
    MoveCardManager* motion = MoveCardManager::Instance();
    QVector<AxisMoveStruct> moves;
    for (int i = 0; i < AxisCount(); ++i) {
        AxisMoveStruct move;
        move.axis = i;
        // Axes without a row get a target of 0, or their current position in relative mode.
        move.pos = i < kRows ? m_vecMove[i]->value() : 0;
        if (ui->checkBoxRelatMove->isChecked()) {
            double current = 0;
            int status = 0;
            motion->AxisGetInfo(i, current, status);
            // Relative mode adds the current position: a field value of 5.0 with the axis at 12.0
            // targets 17.0.
            move.pos += current;
        }
        MoveSpeed(i, move.speed, move.acc);
        move.bHome = false;
        move.bWait = true;
        moves << move;
    }
    // The moves are handed to WaitAxisStop, which is shown modal and deleted on close. The widget
    // keeps no pointer to it.
    auto* wait = new WaitAxisStop(false, moves, this, nullptr);
    wait->setAttribute(Qt::WA_DeleteOnClose);
    wait->setModal(true);
    wait->show();
}

void MotionWidget::on_pushButtonStopMove_clicked()
{
    // Stops every axis, including the move a pending step job started.
    MoveCardManager::Instance()->StopAll();
    m_bJogging = false;
}

void MotionWidget::on_pushButtonClearPos_clicked()
{
    MoveCardManager* motion = MoveCardManager::Instance();
    for (int i = 0; i < AxisCount(); ++i) {
        motion->AxisChangeToT(i);
        // The next status tick shows the zeros and, since the positions changed, writes them to
        // the position file.
        motion->SetCurPos(i, 0);
    }
}
