/*
 * Each Mark call appends its index, then either runs the default marking or asks the card for a
 * delay of 1000 plus the id. Marker(id) spells that delay the way the card records it. The call
 * then runs the hook with the call count and pops the next queued result, or returns a default one
 * when the queue is empty.
 */
#include "ScriptedTool.h"

#include "IMarkCardBase.h"

ScriptedTool::ScriptedTool(int id, int cursor)
    : m_nId(id),
      m_nCursor(cursor)
{
    SetMarkToolName(QStringLiteral("S%1").arg(id));
}

QString ScriptedTool::Marker(int id)
{
    return QStringLiteral("AddBufDelaySub(%1)").arg(1000 + id);
}

MarkToolResult ScriptedTool::Result(int action, int target, const QString& message)
{
    MarkToolResult result;
    result.m_nStatus = 1;
    result.m_nAction = action;
    result.m_nTarget = target;
    result.m_strMessage = message;
    return result;
}

void ScriptedTool::SetEdges(const PolylineSet& edges, const QVector<int>& layers)
{
    ToolLock lock(m_mutex);
    m_vEdges = edges;
    m_vEdgeLayers = layers;
}

MarkToolResult ScriptedTool::Mark(IMarkCardBase* card, LayerParamEx* layers,
                                  const QVector<MarkTool*>& tools, int index)
{
    indexes.append(index);
    if (useBaseMark)
        IMarkToolBase::Mark(card, layers, tools, index);
    else
        card->AddBufDelay(1000 + m_nId);
    if (onMark)
        onMark(indexes.size());
    return results.isEmpty() ? MarkToolResult() : results.dequeue();
}
