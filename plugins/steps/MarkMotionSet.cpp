/*
 * Collects eight rows of axis widgets by name and fills the rows below the axis count from either
 * a motion step or a set-position step, then writes them back on OK. CollectRows must run before
 * FillRows and SetUIText, because both index every row. With a step of neither kind no rows are
 * shown, and OK only closes the dialog.
 */
#include "MarkMotionSet.h"

#include "AxisMoveStruct.h"
#include "Class_CardPara.h"
#include "LanguageManager.h"
#include "MarkToolMotion.h"
#include "MarkToolSetMotionPos.h"
#include "ModalSeam.h"
#include "MoveCardManager.h"
#include "WaitAxisStop.h"
#include "ui_MarkMotionSet.h"

#include <algorithm>

namespace {
// Row 0 has no suffix and row n has the suffix _n+1, so row 2 looks up labelAxisName_3.
QString RowSuffix(int row)
{
    return row == 0 ? QString() : QStringLiteral("_%1").arg(row + 1);
}
}

MarkMotionSet::MarkMotionSet(IMarkToolBase* step, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_MarkMotionSet),
      m_pMotion(dynamic_cast<MarkToolMotion*>(step)),
      m_pSetPos(m_pMotion ? nullptr : dynamic_cast<MarkToolSetMotionPos*>(step))
{
    ui->setupUi(this);
    // The axis count is clamped to 0 to 8, so a count of 12 shows 8 rows and a negative count
    // shows none.
    if (m_pMotion || m_pSetPos)
        m_nRows = std::max(0, std::min(Class_CardPara::Instance()->m_AxisCount, static_cast<int>(RowCount)));
    CollectRows();
    ui->comboBox->addItem(LanguageManager::GetLanText("阻塞运动"));
    ui->comboBox->addItem(LanguageManager::GetLanText("非阻塞运动"));
    ui->comboBox->addItem(LanguageManager::GetLanText("等待运动完成"));
    if (m_pMotion) {
        m_MotionType.Show(ui->comboBox, static_cast<int>(m_pMotion->m_MotionType));
        m_Delay.ShowInRange(ui->spinBoxDelayTime, m_pMotion->m_DelayTime);
    }
    FillRows();
    // A set-position step has only targets and enables, so its mode, speed, acceleration, settle
    // time and move-to controls are hidden.
    if (!m_pMotion) {
        for (QWidget* w : {static_cast<QWidget*>(ui->comboBox), static_cast<QWidget*>(ui->pushButtonMove2Dst),
                           static_cast<QWidget*>(ui->spinBoxDelayTime), static_cast<QWidget*>(ui->doubleSpinBoxACC),
                           static_cast<QWidget*>(ui->doubleSpinBoxSpd), static_cast<QWidget*>(ui->label_2),
                           static_cast<QWidget*>(ui->label), static_cast<QWidget*>(ui->labelSpd),
                           static_cast<QWidget*>(ui->labelACC)})
            w->hide();
    }
    SetUIText();
}

MarkMotionSet::~MarkMotionSet() = default;

void MarkMotionSet::CollectRows()
{
    // All eight rows are looked up whatever the axis count, because FillRows and SetUIText walk
    // every row.
    for (int row = 0; row < RowCount; ++row) {
        const QString suffix = RowSuffix(row);
        m_labels.append(findChild<QLabel*>(QStringLiteral("labelAxisName") + suffix));
        m_positions.append(findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBoxPos1") + suffix));
        m_enables.append(findChild<QCheckBox*>(QStringLiteral("checkBoxEnable1") + suffix));
        m_buttons.append(findChild<QPushButton*>(QStringLiteral("pushButtonGetCPos1") + suffix));
    }
}

void MarkMotionSet::FillRows()
{
    // Every row starts hidden and disabled, and only the shown rows are then filled, so the other
    // rows never read the step.
    for (int row = 0; row < RowCount; ++row) {
        m_labels[row]->hide();
        m_positions[row]->hide();
        m_enables[row]->hide();
        m_buttons[row]->hide();
        m_positions[row]->setEnabled(false);
        m_buttons[row]->setEnabled(false);
    }
    for (int row = 0; row < ShownRows(); ++row) {
        // A row's target box and fetch button are usable only while its enable box is checked.
        const bool enabled = m_pMotion ? m_pMotion->m_AxisMove[row].m_bEnable : m_pSetPos->m_AxisEnable[row];
        m_kept[row].ShowInRange(m_positions[row],
                                m_pMotion ? m_pMotion->m_AxisMove[row].m_dbPos : m_pSetPos->m_AxisPos[row]);
        m_enables[row]->setChecked(enabled);
        m_positions[row]->setEnabled(enabled);
        m_buttons[row]->setEnabled(enabled);
    }
    if (m_pMotion) {
        m_Speed.ShowInRange(ui->doubleSpinBoxSpd, m_pMotion->m_Speed);
        m_Acc.ShowInRange(ui->doubleSpinBoxACC, m_pMotion->m_Acc);
    }
    for (int row = 0; row < ShownRows(); ++row) {
        m_labels[row]->show();
        m_positions[row]->show();
        m_enables[row]->show();
        m_buttons[row]->show();
        // FillRows runs once, from the constructor; running it again would connect each row's
        // signals a second time.
        connect(m_buttons[row], &QPushButton::clicked, this, &MarkMotionSet::GetCurPosClicked);
        connect(m_enables[row], &QCheckBox::stateChanged, this, &MarkMotionSet::EnableAxisStateChanged);
    }
}

void MarkMotionSet::SetUIText()
{
    for (int row = 0; row < RowCount; ++row) {
        m_labels[row]->setText(LanguageManager::GetLanText("轴") + QString::number(row + 1));
        m_enables[row]->setText(LanguageManager::GetLanText("使能"));
        m_buttons[row]->setText(LanguageManager::GetLanText("当前位置"));
    }
    ui->label_2->setText(LanguageManager::GetLanText("运动模式"));
    ui->labelSpd->setText(LanguageManager::GetLanText("速度"));
    ui->labelACC->setText(LanguageManager::GetLanText("加速度"));
    ui->label->setText(LanguageManager::GetLanText("稳定时间"));
    ui->pushButtonMove2Dst->setText(LanguageManager::GetLanText("运动到"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    setWindowTitle(LanguageManager::GetLanText("运控设置"));
}

void MarkMotionSet::EnableAxisStateChanged(int state)
{
    // The sender's place in m_enables is its row, and a sender outside the shown rows is ignored.
    const int row = m_enables.indexOf(qobject_cast<QCheckBox*>(sender()));
    if (row < 0 || row >= ShownRows())
        return;
    const bool enabled = state == Qt::Checked;
    m_positions[row]->setEnabled(enabled);
    m_buttons[row]->setEnabled(enabled);
}

void MarkMotionSet::GetCurPosClicked()
{
    const int row = m_buttons.indexOf(qobject_cast<QPushButton*>(sender()));
    if (row < 0 || row >= ShownRows())
        return;
    double position = 0;
    int status = 0;
    // The row number is passed as the axis number.
    MoveCardManager::Instance()->AxisGetInfo(row, position, status);
    // The fetched position is what OK stores, to the last decimal.
    m_kept[row].ShowInRange(m_positions[row], position);
}

void MarkMotionSet::on_pushButtonMove2Dst_clicked()
{
    // Targets are taken from the boxes as they stand, edited or not, and every axis shares the one
    // speed and acceleration.
    QVector<AxisMoveStruct> moves;
    for (int row = 0; row < ShownRows(); ++row) {
        if (!m_enables[row]->isChecked())
            continue;
        AxisMoveStruct move;
        move.axis = row;
        move.pos = m_positions[row]->value();
        move.acc = ui->doubleSpinBoxACC->value();
        move.speed = ui->doubleSpinBoxSpd->value();
        move.bHome = false;
        move.bWait = true;
        moves.append(move);
    }
    // With no enabled axis, no wait dialog opens.
    if (moves.isEmpty())
        return;
    WaitAxisStop wait(false, moves, this, Class_CardPara::Instance());
    ModalSeam::ExecDialog(wait);
}

void MarkMotionSet::on_pushButtonOK_clicked()
{
    // Only shown rows are written; the position comes from m_kept, while the enable state is read
    // from the box.
    for (int row = 0; row < ShownRows(); ++row) {
        const double position = m_kept[row].Value();
        const bool enabled = m_enables[row]->isChecked();
        if (m_pMotion) {
            m_pMotion->m_AxisMove[row].m_dbPos = position;
            m_pMotion->m_AxisMove[row].m_bEnable = enabled;
        } else {
            m_pSetPos->m_AxisPos[row] = position;
            m_pSetPos->m_AxisEnable[row] = enabled;
        }
    }
    if (m_pMotion) {
        m_pMotion->m_Acc = m_Acc.Value();
        m_pMotion->m_Speed = m_Speed.Value();
        // The combo index is taken as the motion type, so the order of the items added in the
        // constructor must follow the MotionType values.
        m_pMotion->m_MotionType = MotionType(m_MotionType.Value());
        m_pMotion->m_DelayTime = m_Delay.Value();
    }
    accept();
}
