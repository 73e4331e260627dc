/*
 * Gives the cursor step and the jump step one shared dialog and one record layout, with the cursor
 * number written after the anchor. The jump step's Mark returns only a request to the run, naming
 * that number, and performs no card work itself.
 */
#include "MarkToolCursor.h"

#include "MarkCursorSet.h"

#include <QTextStream>

bool CursorStep::SetSub(const QPointF& point, bool place, int, MarkShapeContainer*)
{
    MarkCursorSet dialog(this, nullptr);
    return RunDialog(dialog, point, place);
}

void CursorStep::SaveSub(QTextStream& stream)
{
    SaveAnchor(stream);
    stream << m_CursorIndex << '\n';
}

void CursorStep::ReadSub(QTextStream& stream)
{
    ReadAnchor(stream);
    // Reads in the order SaveSub writes, anchor first, then the number.
    m_CursorIndex = ReadInt(stream);
}

MarkToolCursor::MarkToolCursor()
    : CursorStep(QString::fromUtf8("游标"), ":/Steppel/Res/15Nonius.bmp", 0)
{
}

MarkToolJumCursor::MarkToolJumCursor()
    : CursorStep(QString::fromUtf8("跳转游标"), ":/Steppel/Res/15Nonius01.bmp", 0)
{
}

MarkToolResult MarkToolJumCursor::Mark(IMarkCardBase*, LayerParamEx*, const QVector<MarkTool*>&, int)
{
    MarkToolResult result;
    result.m_nStatus = 1;
    result.m_nAction = MarkToolResult::ContinueAfterCursor;
    // The target is the cursor number as edited, not a position in the step list.
    result.m_nTarget = m_CursorIndex;
    return result;
}
