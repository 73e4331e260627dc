#include "MarkToolCursor.h"

#include "MarkCursorSet.h"

#include <QTextStream>

MarkToolCursor::MarkToolCursor()
    : StepTool(QString::fromUtf8("游标"), ":/Steppel/Res/15Nonius.bmp", 0)
{
}

bool MarkToolCursor::SetSub(const QPointF& point, bool place, int, MarkShapeContainer*)
{
    MarkCursorSet dialog(this, nullptr);
    return RunDialog(dialog, point, place);
}

void MarkToolCursor::SaveSub(QTextStream& stream)
{
    SaveAnchor(stream);
    stream << m_CursorIndex << '\n';
}

void MarkToolCursor::ReadSub(QTextStream& stream)
{
    ReadAnchor(stream);
    m_CursorIndex = ReadInt(stream);
}

MarkToolJumCursor::MarkToolJumCursor()
    : StepTool(QString::fromUtf8("跳转游标"), ":/Steppel/Res/15Nonius01.bmp", 0)
{
}

bool MarkToolJumCursor::SetSub(const QPointF& point, bool place, int, MarkShapeContainer*)
{
    MarkCursorSet dialog(this, nullptr);
    return RunDialog(dialog, point, place);
}

void MarkToolJumCursor::SaveSub(QTextStream& stream)
{
    SaveAnchor(stream);
    stream << m_CursorIndex << '\n';
}

void MarkToolJumCursor::ReadSub(QTextStream& stream)
{
    ReadAnchor(stream);
    m_CursorIndex = ReadInt(stream);
}

MarkToolResult MarkToolJumCursor::Mark(IMarkCardBase*, LayerParamEx*, const QVector<MarkTool*>&, int)
{
    MarkToolResult result;
    result.m_nStatus = 1;
    result.m_nAction = MarkToolResult::ContinueAfterCursor;
    result.m_nTarget = m_CursorIndex;
    return result;
}
