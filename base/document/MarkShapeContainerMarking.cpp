// The marking loop of a document, the preview refresh, the process gas and
// the finish-signal handshake after a run.
#include "MarkShapeContainer.h"

#include "DocumentMarkRun.h"
#include "EndsignalResetThread.h"
#include "IMarkCardBase.h"
#include "IOOutputSet.h"
#include "LanguageManager.h"
#include "MarkCardInstance.h"
#include "MarkLog.h"
#include "MarkToolCombine.h"
#include "MarkToolRectangle.h"
#include "ShowDebugIno.h"
#include "SystemParam.h"
#include "msgBox.h"

#include <QThread>
#include <climits>
#include <memory>

namespace {
// The extent given to a flat side of the marked bounds in RangeRect, and the size under which a
// rectangle far from the origin counts as having nothing to mark.
const double kMinRangeSize = 0.001;
// The width or height given to the border frame when the bounds of what it surrounds are flat in
// that direction.
const double kMinFrameSize = 0.2;
// The interval, in milliseconds, between two reads of the reply input while the finish signal
// waits.
const int kFinishPollMs = 50;

// The finish-signal settings as IOOutputSet::GetEndSignal fills them; DealFinishIO and
// ResetFinishIO each read a fresh copy rather than keeping one.
struct FinishSignal {
    bool enable = false;
    int output = 0;
    int level = 0;
    int clearType = 0;
    int timeMs = 0;
    int replyInput = 0;
    int replyLevel = 0;
    int timeoutMs = 0;
    bool selfCheck = false;
};

FinishSignal ReadFinishSignal()
{
    FinishSignal s;
    IOOutputSet::Instance()->GetEndSignal(s.enable, s.output, s.level, s.clearType, s.timeMs,
                                          s.replyInput, s.replyLevel, s.timeoutMs, s.selfCheck);
    return s;
}

// Returns -1 unless GetProtectGas sets a bit, and both gas functions then leave the card alone;
// the delay and caption it also reports are dropped here.
int ProtectGasBit()
{
    int bit = -1;
    double delay = 0;
    QString caption;
    IOOutputSet::Instance()->GetProtectGas(bit, delay, caption);
    return bit;
}

// The rectangle the range check compares with the canvas: a flat object
// still has an extent, and a run with nothing to mark sits at the origin.
QRectF RangeRect(QRectF rect)
{
    // A point at (5, 5) with zero size becomes (5, 5, 0.001, 0.001), which the canvas can then
    // contain.
    if (rect.width() <= 0)
        rect.setWidth(kMinRangeSize);
    if (rect.height() <= 0)
        rect.setHeight(kMinRangeSize);
    // Only a rectangle that is tiny in both directions and lies at 100000 or beyond on either axis
    // is moved to the origin.
    if (rect.width() <= kMinRangeSize && rect.height() <= kMinRangeSize
        && (rect.x() >= 100000 || rect.y() >= 100000))
        rect = QRectF(0, 0, kMinRangeSize, kMinRangeSize);
    return rect;
}

void ShowRunMessages(const QVector<QString>& messages)
{
    ShowDebugIno::ShowText(messages, QVector<DebugInfoType>(messages.size(), DebugInfoStatus));
}
}

// Fails without marking when the card, the layers or the system parameters are missing, when the
// document is empty, or when only the selection is to be marked and nothing is selected; ClearCCD
// runs before the last two checks.
bool MarkShapeContainer::StartMark(bool selectedOnly, bool loop, LayerParamEx* layers)
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (!card || !layers || !SystemParam::Instance())
        return false;
    ClearCCD();
    if (m_vMarkTools.isEmpty() || (selectedOnly && GetSelectedToolCnt() == 0))
        return false;
    const MarkType type = card->GetMarkType();
    const QVector<MarkTool*> picked = SelectMarkTools(selectedOnly);
    // In border mode the single picked record is the frame SelectMarkTools just created, which is
    // not in the document, so this pointer owns it and also deletes it on the early return after a
    // failed range check.
    std::unique_ptr<MarkTool> frame(type == MarkType_Border ? picked.value(0) : nullptr);

    const QRectF range = RangeRect(GetBoundRect(picked));
    // QRectF::contains with a rectangle needs all of the marked bounds inside the canvas.
    if (!SystemParam::Instance()->GetCanvasRect().contains(range)) {
        msgBox::show(LanguageManager::GetLanText("错误"),
                     LanguageManager::GetLanText("有数据超出打标范围,请确认"), 2);
        return false;
    }

    DocumentMarkRun run(*this, *card, *layers, picked, loop);
    const bool result = run.Run();
    // The frame goes before the finish handshake, which may block for a long time.
    frame.reset();
    const bool endedByObject = run.LastResult().m_nStatus == 1;
    // A work run always reaches DealFinishIO unless its last result has status 1 and
    // m_bStopTrigerHasEnd is clear.
    if (type == MarkType_Work && (!endedByObject || IOOutputSet::Instance()->m_bStopTrigerHasEnd))
        DealFinishIO();
    if (!result)
        ShowRunMessages(run.Messages());
    return result;
}

// Border mode returns one new rectangle record around the selection, or around every tool when
// nothing is selected, and the caller must delete it. Otherwise it returns working tools in
// document order, with each group replaced by its own records.
QVector<MarkTool*> MarkShapeContainer::SelectMarkTools(bool selectedOnly)
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (card && card->GetMarkType() == MarkType_Border) {
        QRectF r = selectedOnly && GetSelectedToolCnt() > 0 ? GetSelectToolBoundRect()
                                                             : GetAllToolBoundRect();
        // A vertical line at x = 10 gives a frame from 9.9 to 10.1, centred on the line.
        if (r.width() <= 0)
            r = QRectF(r.x() - kMinFrameSize / 2, r.y(), kMinFrameSize, r.height());
        if (r.height() <= 0)
            r = QRectF(r.x(), r.y() - kMinFrameSize / 2, r.width(), kMinFrameSize);
        auto* frame = new MarkTool(new MarkToolRectangle(r.x(), r.y(), r.width(), r.height()));
        frame->GetTool()->ResetEdges();
        frame->GetTool()->FillMarkTool();
        return {frame};
    }
    QVector<MarkTool*> picked;
    for (MarkTool* record : m_vMarkTools) {
        IMarkToolBase* tool = record->GetTool();
        if (!tool->IsWork() || (selectedOnly && !tool->IsSelected()))
            continue;
        // A group marks as its leaves, each on its own layer and with its
        // own camera correction.
        if (const auto* group = dynamic_cast<const MarkToolCombine*>(tool))
            picked += group->GetMarkTools();
        else
            picked.append(record);
    }
    return picked;
}

// Searches from start, with a negative start treated as 0, for the first record whose tool has
// this cursor index; returning the size when none matches lets a caller use the result as an end
// index.
int MarkShapeContainer::FindCursor(QVector<MarkTool*>& records, int start, int cursor)
{
    const int size = records.size();
    for (int i = std::max(start, 0); i < size; ++i) {
        if (records[i]->GetTool()->GetCursorIndex() == cursor)
            return i;
    }
    return size;
}

void MarkShapeContainer::UpdateRedViewTools()
{
    SetRefreshRedView(true);
    if (IMarkCardBase* card = MarkCardInstance::Instance())
        card->StopMark();
}

void MarkShapeContainer::OpenProcGas()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    const int bit = ProtectGasBit();
    if (card && bit >= 0)
        card->SetOutputBit(bit, 1);
}

void MarkShapeContainer::CloseProcGas()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    const int bit = ProtectGasBit();
    // The bit is written only when it is currently on.
    if (card && bit >= 0 && card->GetOutputBit(bit))
        card->SetOutputBit(bit, 0);
}

// The process gas closes on every call, before any of the checks that end the finish handshake
// early.
void MarkShapeContainer::DealFinishIO()
{
    CloseProcGas();
    IMarkCardBase* card = MarkCardInstance::Instance();
    IOOutputSet* io = IOOutputSet::Instance();
    if (!card || !io->m_bEnableEndSignal)
        return;
    if (card->IsTrigerStop() && !io->m_bStopTrigerHasEnd)
        return;
    MarkLog::Instance()->ShowNode(NoteType::Other, QStringLiteral("Mark Finish Output"));
    const FinishSignal signal = ReadFinishSignal();
    // Output numbers of 0 and below never carry the finish signal.
    if (signal.output <= 0)
        return;
    // A background reset still pending from the last run would cut this
    // signal short.
    if (signal.clearType == 3)
        EndsignalResetThread::WaitLast(ULONG_MAX);
    // Any non-zero level drives the output to 1.
    card->SetOutputBit(signal.output, signal.level != 0 ? 1 : 0);
    switch (signal.clearType) {
    case 0:
        // This branch blocks the calling thread for the whole hold time before the reset.
        if (signal.timeMs > 0)
            QThread::msleep(static_cast<unsigned long>(signal.timeMs));
        ResetFinishIO();
        return;
    case 1:
        // Stays active until the next work run resets it.
        return;
    case 3:
        EndsignalResetThread::StartReset(signal.timeMs);
        return;
    // Clear type 2 and any value not listed wait for the reply input, and the output is reset
    // whether or not the reply came.
    default:
        break;
    }
    if (!WaitFinishInput(signal.replyInput, signal.replyLevel != 0 ? 1 : 0, signal.timeoutMs))
        msgBox::show(LanguageManager::GetLanText("警告"),
                     LanguageManager::GetLanText("完成信号等待对方响应超时,请检查") + "\n"
                         + LanguageManager::GetLanText("点确认后,完成信号会自动复位"),
                     2);
    ResetFinishIO();
}

// Succeeds when the input reaches the level or the card reports that marking stopped. With a 120
// ms timeout the loop runs 120 / 50 + 1 = 3 times, checking at 0, 50 and 100 ms and waiting 50 ms
// after each; the remainder of 20 ms then gives one last check at 170 ms. With 100 ms the
// remainder is 0 and a missed input ends in false at 150 ms.
bool MarkShapeContainer::WaitFinishInput(int input, int level, int timeoutMs)
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (!card)
        return false;
    auto reached = [&] { return static_cast<int>(card->GetInputBit(input)) == level; };
    if (timeoutMs >= 1 - kFinishPollMs) {
        const int tries = timeoutMs / kFinishPollMs + 1;
        for (int attempt = 1; attempt <= tries; ++attempt) {
            if (reached() || card->IsMarkStop())
                return true;
            card->WaitTime(kFinishPollMs);
        }
    }
    const int rest = timeoutMs % kFinishPollMs;
    if (rest <= 0)
        return false;
    card->WaitTime(rest);
    return reached() || card->IsMarkStop();
}

void MarkShapeContainer::ResetFinishIO()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    const FinishSignal signal = ReadFinishSignal();
    // Output 0 is never the finish signal: a run must not drive it.
    if (!card || !signal.enable || signal.output <= 0)
        return;
    // With level 1 the reset writes 0, and with level 0 it writes 1.
    card->SetOutputBit(signal.output, signal.level != 1 ? 1 : 0);
}
