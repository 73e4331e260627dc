/*
 * Step that overwrites axis position registers during a run. The dialog edits eight enable flags
 * and positions, and the record stores them after the anchor. Mark applies the enabled rows of the
 * first axes, then opens a new card list.
 */
#include "MarkToolSetMotionPos.h"

#include "Class_CardPara.h"
#include "IMarkCardBase.h"
#include "MarkMotionSet.h"
#include "MoveCardManager.h"

#include <QTextStream>
#include <algorithm>

MarkToolSetMotionPos::MarkToolSetMotionPos()
    : StepTool(QString::fromUtf8("设轴位置"), ":/Steppel/Res/17PMove01.bmp", 0)
{
}

void MarkToolSetMotionPos::SetParam(bool* flags, double* values)
{
    // Exactly RowCount entries are copied from each array, so the caller's arrays must hold at
    // least eight elements.
    std::copy(flags, flags + RowCount, m_AxisEnable);
    std::copy(values, values + RowCount, m_AxisPos);
}

bool MarkToolSetMotionPos::SetSub(const QPointF& point, bool place, int, MarkShapeContainer*)
{
    MarkMotionSet dialog(this, nullptr);
    return RunDialog(dialog, point, place);
}

void MarkToolSetMotionPos::SaveSub(QTextStream& stream)
{
    SaveAnchor(stream);
    // Each row is two lines, the position and then 0 or 1; ReadSub reads them back in this order,
    // so the two loops must change together.
    for (int i = 0; i < RowCount; ++i)
        stream << m_AxisPos[i] << '\n' << (m_AxisEnable[i] ? 1 : 0) << '\n';
}

void MarkToolSetMotionPos::ReadSub(QTextStream& stream)
{
    ReadAnchor(stream);
    for (int i = 0; i < RowCount; ++i) {
        m_AxisPos[i] = ReadDouble(stream);
        m_AxisEnable[i] = ReadFlag(stream);
    }
}

// The card list is executed before each axis, so a register never changes
// under a move still queued (after the first axis the calls find no list).
MarkToolResult MarkToolSetMotionPos::Mark(IMarkCardBase* card, LayerParamEx*, const QVector<MarkTool*>&, int)
{
    if (!IsWork() || !card)
        return MarkToolResult();
    // The card's axis count and AppliedAxes both cap the loop. With four axes configured only axes
    // 0 to 2 are touched; with two, only 0 and 1.
    const int axes = std::min(Class_CardPara::Instance()->m_AxisCount, static_cast<int>(AppliedAxes));
    for (int axis = 0; axis < axes; ++axis) {
        card->StartMark();
        if (m_AxisEnable[axis])
            MoveCardManager::Instance()->SetCurPos(axis, m_AxisPos[axis]);
    }
    // Reopened once after the loop, so later steps queue into a fresh list.
    ReopenList(card);
    return MarkToolResult();
}
