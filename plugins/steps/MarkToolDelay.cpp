/*
 * Edits, saves and runs the delay step. In the buffered form, Mark puts the pause into the card
 * list and returns at once. In the immediate form, Mark starts the card on what is already queued
 * and then waits on the marking thread in 50 ms slices, checking the stop state before each slice.
 * After that wait, a stop ends the run; otherwise the list is reopened for the steps that follow.
 */
#include "MarkToolDelay.h"

#include "IMarkCardBase.h"
#include "MarkDelaySet.h"

#include <QTextStream>

MarkToolDelay::MarkToolDelay()
    : StepTool(QString::fromUtf8("延时"), ":/Steppel/Res/14delay.bmp", 0)
{
}

bool MarkToolDelay::SetSub(const QPointF& point, bool place, int, MarkShapeContainer*)
{
    MarkDelaySet dialog(this, nullptr);
    return RunDialog(dialog, point, place);
}

void MarkToolDelay::SaveSub(QTextStream& stream)
{
    SaveAnchor(stream);
    stream << m_DelayMs << '\n' << (m_BufDelay ? 1 : 0) << '\n';
}

void MarkToolDelay::ReadSub(QTextStream& stream)
{
    ReadAnchor(stream);
    m_DelayMs = ReadInt(stream);
    m_BufDelay = ReadFlag(stream);
}

MarkToolResult MarkToolDelay::Mark(IMarkCardBase* card, LayerParamEx*, const QVector<MarkTool*>&, int)
{
    if (!IsWork() || !card)
        return MarkToolResult();
    if (m_BufDelay) {
        // A buffered pause does not look at the stop state; the run goes on filling the list right
        // away.
        QueueDelay(card, m_DelayMs);
        return MarkToolResult();
    }
    card->StartMark();
    return WaitHere(card);
}

// One slice more than the delay holds whole slices, then the rest: 100 ms
// wait 150 ms. A stop ends the wait and the run, with the list left closed.
MarkToolResult MarkToolDelay::WaitHere(IMarkCardBase* card) const
{
    // For 230 ms this gives 4 slices and a rest of 30, so up to five 50 ms waits and then 30 ms,
    // 280 ms in all.
    const int slices = m_DelayMs / SliceMs;
    const int rest = m_DelayMs - SliceMs * slices;
    bool stopped = false;
    for (int i = 0; i < slices + 1 && !stopped; ++i) {
        if (card->IsMarkStop())
            stopped = true;
        else
            card->WaitTime(SliceMs);
    }
    if (!stopped && rest > 0) {
        card->WaitTime(rest);
        // The stop is checked again after the rest, so a stop during that last short wait still
        // ends the run.
        stopped = card->IsMarkStop();
    }
    MarkToolResult result;
    if (stopped) {
        result.m_nStatus = 1;
        result.m_nAction = MarkToolResult::EndRun;
        return result;
    }
    ReopenList(card);
    return result;
}
