/*
 * Builds, edits, saves and runs the platform move step. A new step takes its speed, acceleration
 * and settle time from the card settings. The record holds the anchor, the speed and acceleration,
 * eight axis rows, then the mode and the settle time. Mark turns the mode into motion card calls:
 * the start of a move to absolute positions, a wait for the move to end with an optional queued
 * pause, or both.
 */
#include "MarkToolMotion.h"

#include "Class_CardPara.h"
#include "MarkCardInstance.h"
#include "MarkMotionSet.h"
#include "MoveCardManager.h"

#include <QTextStream>
#include <algorithm>

MarkToolMotion::MarkToolMotion()
    : MarkToolMotion(0, 0)
{
}

MarkToolMotion::MarkToolMotion(double x, double y)
    : StepTool(QString::fromUtf8("平台运动"), ":/Steppel/Res/17PMove.bmp", WriteVersion)
{
    SetAnchor(QPointF(x, y));
    // Runs after the anchor is set, and replaces the member defaults of 20, 200 and 0 with the
    // card settings.
    TakeSettings();
}

void MarkToolMotion::TakeSettings()
{
    const Class_CardPara* settings = Class_CardPara::Instance();
    m_Speed = settings->m_DefaultSpd;
    m_Acc = settings->m_DefaultACC;
    m_DelayTime = settings->m_AXISDELAY;
}

void MarkToolMotion::SetParam(MotionType mode, AxisMove* rows, int delayMs, double speed, double acc)
{
    m_MotionType = mode;
    // Expects rows to point to at least RowCount (8) rows.
    std::copy(rows, rows + RowCount, m_AxisMove);
    m_DelayTime = delayMs;
    m_Speed = speed;
    m_Acc = acc;
}

bool MarkToolMotion::SetSub(const QPointF& point, bool place, int, MarkShapeContainer*)
{
    MarkMotionSet dialog(this, nullptr);
    return RunDialog(dialog, point, place);
}

void MarkToolMotion::SaveSub(QTextStream& stream)
{
    SaveAnchor(stream);
    stream << m_Speed << '\n' << m_Acc << '\n';
    // The record still carries a speed and acceleration per row, each equal to the step's values
    // at save time.
    for (AxisMove& row : m_AxisMove) {
        row.m_dbSpeed = m_Speed;
        row.m_dbAcc = m_Acc;
        stream << row.m_dbSpeed << '\n' << row.m_dbAcc << '\n' << row.m_dbPos << '\n'
               << (row.m_bEnable ? 1 : 0) << '\n';
    }
    // Written last, so version 0 records, which end before these fields, still read.
    stream << static_cast<int>(m_MotionType) << '\n' << m_DelayTime << '\n';
}

void MarkToolMotion::ReadSub(QTextStream& stream)
{
    ReadAnchor(stream);
    m_Speed = ReadDouble(stream);
    m_Acc = ReadDouble(stream);
    // The rows take back their own saved speed and acceleration, but Mark moves with m_Speed and
    // m_Acc only.
    for (AxisMove& row : m_AxisMove) {
        row.m_dbSpeed = ReadDouble(stream);
        row.m_dbAcc = ReadDouble(stream);
        row.m_dbPos = ReadDouble(stream);
        row.m_bEnable = ReadFlag(stream);
    }
    // Records before the mode and the settle time move and wait, without settling.
    m_MotionType = MotionType(BlockingMove);
    m_DelayTime = 0;
    if (GetReadVersion() >= 1) {
        m_MotionType = MotionType(ReadInt(stream));
        m_DelayTime = ReadInt(stream);
    }
}

// The move starts even with no axis enabled (the card then queues nothing).
// The axes are the card's axes 1 to 3 directly, not mapped as logical ones.
MarkToolResult MarkToolMotion::Mark(IMarkCardBase*, LayerParamEx*, const QVector<MarkTool*>&, int)
{
    if (!IsWork())
        return MarkToolResult();
    // A mode other than the three named ones matches neither branch and does nothing.
    const int mode = static_cast<int>(m_MotionType);
    MoveCardManager* motion = MoveCardManager::Instance();
    if (mode == BlockingMove || mode == StartOnly) {
        // Only the first min(configured axes, 3) rows are looked at. With 2 axes configured, row 2
        // is not moved even if enabled, and rows 3 to 7 are never moved.
        const int axes = std::min(Class_CardPara::Instance()->m_AxisCount, static_cast<int>(MovedAxes));
        int enable[MovedAxes] = {0, 0, 0};
        double pos[MovedAxes] = {0, 0, 0};
        for (int i = 0; i < axes; ++i) {
            if (m_AxisMove[i].m_bEnable) {
                enable[i] = 1;
                pos[i] = m_AxisMove[i].m_dbPos;
            }
        }
        // The fourth axis is always passed as disabled at position 0.
        motion->XYZAMoveTo_Start(enable[0], pos[0], enable[1], pos[1], enable[2], pos[2], 0, 0.0, m_Speed,
                                 m_Acc);
    }
    // WaitOnly waits on a move started earlier, for example by a StartOnly step, without starting
    // one itself.
    if (mode == BlockingMove || mode == WaitOnly) {
        motion->XYZAMoveTo_End();
        // The pause goes to the shared card instance; a settle time of 0 or less adds nothing.
        if (m_DelayTime > 0)
            QueueDelay(MarkCardInstance::Instance(), m_DelayTime);
    }
    return MarkToolResult();
}
