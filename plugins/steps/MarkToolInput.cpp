/*
 * Copies, saves, reads and runs the input step. Mark takes one of three paths. The buffered path
 * hands a level or edge wait to the card library and returns at once. The immediate test checks
 * the input word once, and the immediate wait polls it until a match, a stop or the time-out. Both
 * immediate paths first start the card on what is queued, then reopen the list unless the run was
 * stopped. The time-out is the one field read and written under the tool lock.
 */
#include "MarkToolInput.h"

#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "MarkToolInputSet.h"
#include "TQMarkCardLib.h"

#include <QTextStream>
#include <algorithm>

namespace {
// Status 1 marks a result that asks the run for an action; the target carries the cursor number
// for a jump.
MarkToolResult Act(int action, int target = 0)
{
    MarkToolResult result;
    result.m_nStatus = 1;
    result.m_nAction = action;
    result.m_nTarget = target;
    return result;
}

// 0 means no limit to the card; a negative limit (an edited document) would
// read as a huge one, and one beyond 24 bits would wrap to a shorter one.
unsigned int CardLimit(int timeoutMs)
{
    // For example, -5 becomes 1 and 20000000 becomes 0xFFFFFF (16777215); 0 passes through
    // unchanged.
    if (timeoutMs < 0)
        return 1;
    return std::min(static_cast<unsigned int>(timeoutMs), MarkToolInput::MaxCardLimit);
}
}

MarkToolInput::MarkToolInput()
    : StepTool(QString::fromUtf8("输入"), ":/Steppel/Res/13WaitInput.bmp", WriteVersion)
{
}

MarkToolInput::MarkToolInput(const MarkToolInput& other)
    : StepTool(other)
{
    // The parameters go through CopyParameters, so the time-out is read through the other step's
    // lock.
    CopyParameters(other);
}

void MarkToolInput::CopyParameters(const MarkToolInput& other)
{
    m_InputMask = other.m_InputMask;
    m_InputValue = other.m_InputValue;
    m_WaitForever = other.m_WaitForever;
    m_WorkType = other.m_WorkType;
    m_FailType = other.m_FailType;
    m_CursorIdx = other.m_CursorIdx;
    m_BufInput = other.m_BufInput;
    m_BufType = other.m_BufType;
    std::copy(std::begin(other.m_Reserved), std::end(other.m_Reserved), std::begin(m_Reserved));
    // The other step's lock and this step's lock are taken one after the other, never both at
    // once.
    SetTimeOut(other.TimeOut());
}

int MarkToolInput::TimeOut() const
{
    ToolLock lock(m_mutex);
    return m_TimeOut;
}

void MarkToolInput::SetTimeOut(int timeoutMs)
{
    ToolLock lock(m_mutex);
    m_TimeOut = timeoutMs;
}

bool MarkToolInput::SetSub(const IMarkToolBase* source, MarkShapeContainer*, bool apply)
{
    const auto* input = dynamic_cast<const MarkToolInput*>(source);
    // Refuses a copy from itself or from a step of another kind, and any call with apply false;
    // each of these changes nothing.
    if (!apply || !input || input == this)
        return false;
    CopyParameters(*input);
    return true;
}

bool MarkToolInput::SetSub(const QPointF& point, bool place, int, MarkShapeContainer*)
{
    MarkToolInputSet dialog(this, nullptr);
    return RunDialog(dialog, point, place);
}

void MarkToolInput::SaveSub(QTextStream& stream)
{
    SaveAnchor(stream);
    // This order is the record format: ReadSub reads the same fields in the same order, with
    // m_BufType last so older records can end before it.
    stream << m_InputMask << '\n'
           << m_InputValue << '\n'
           << (m_BufInput ? 1 : 0) << '\n'
           << m_Reserved[0] << '\n'
           << m_Reserved[1] << '\n'
           << m_Reserved[2] << '\n'
           << m_Reserved[3] << '\n'
           << TimeOut() << '\n'
           << (m_WaitForever ? 1 : 0) << '\n'
           << m_WorkType << '\n'
           << m_FailType << '\n'
           << m_CursorIdx << '\n'
           << m_BufType << '\n';
}

void MarkToolInput::ReadSub(QTextStream& stream)
{
    ReadAnchor(stream);
    m_InputMask = ReadUnsigned(stream);
    m_InputValue = ReadUnsigned(stream);
    m_BufInput = ReadFlag(stream);
    // All four reserved numbers are read, though only element 1 is used elsewhere.
    for (int& reserved : m_Reserved)
        reserved = ReadInt(stream);
    SetTimeOut(ReadInt(stream));
    m_WaitForever = ReadFlag(stream);
    m_WorkType = ReadInt(stream);
    m_FailType = ReadInt(stream);
    m_CursorIdx = ReadInt(stream);
    // Records before the buffered edge wait end here and wait on levels.
    if (GetReadVersion() > 0)
        m_BufType = ReadInt(stream);
}

bool MarkToolInput::CheckInput(unsigned int inputs) const
{
    // With mask 0101 and value 0001, inputs 0011 match (masked 0001) but inputs 0110 do not
    // (masked 0100); a mask of 0 matches anything.
    return (inputs & m_InputMask) == (m_InputValue & m_InputMask);
}

MarkToolResult MarkToolInput::Mark(IMarkCardBase* card, LayerParamEx*, const QVector<MarkTool*>&, int)
{
    if (!IsWork() || !card)
        return MarkToolResult();
    if (m_BufInput)
        return RunInputBuf(card);
    const MarkToolResult result = RunInput(card);
    // The reopen goes to the shared card instance, not to the card passed in, and is skipped after
    // a stop.
    if (!card->IsMarkStop())
        ReopenList(MarkCardInstance::Instance());
    return result;
}

MarkToolResult MarkToolInput::RunInput(IMarkCardBase* card)
{
    card->StartMark();
    // Any non-zero work type tests once instead of waiting.
    if (m_WorkType != 0)
        return Test(card);
    return Wait(card, TimeOut());
}

MarkToolResult MarkToolInput::Test(IMarkCardBase* card) const
{
    if (CheckInput(card->GetInput()))
        return MarkToolResult();
    // m_FailType is passed on as the action code itself, with the cursor number as target.
    return Act(m_FailType, m_CursorIdx);
}

// A stop ends the wait quietly (status 0): the loop ends the stopped run.
// The time-out holds one slice more than it has whole slices, like the delay.
MarkToolResult MarkToolInput::Wait(IMarkCardBase* card, int timeoutMs) const
{
    if (card->IsMarkStop())
        return MarkToolResult();
    // Without a limit, only a match or a stop ends this loop.
    if (m_WaitForever) {
        for (;;) {
            if (card->IsMarkStop() || CheckInput(card->GetInput()))
                return MarkToolResult();
            card->WaitTime(SliceMs);
        }
    }
    // For 1000 ms: 21 slices (up to 1050 ms), rest 0, then the run ends. For 1030 ms: also 21
    // slices, then a last 30 ms wait and one more check.
    const int slices = timeoutMs / SliceMs + 1;
    for (int i = 0; i < slices; ++i) {
        if (card->IsMarkStop() || CheckInput(card->GetInput()))
            return MarkToolResult();
        card->WaitTime(SliceMs);
    }
    const int rest = timeoutMs - SliceMs * (timeoutMs / SliceMs);
    if (rest <= 0)
        return Act(MarkToolResult::EndRun);
    card->WaitTime(rest);
    if (card->IsMarkStop() || CheckInput(card->GetInput()))
        return MarkToolResult();
    return Act(MarkToolResult::EndRun);
}

MarkToolResult MarkToolInput::RunInputBuf(IMarkCardBase*)
{
    int timeoutMs = 0;
    {
        // Waiting without limit shows as time-out 0 from now on.
        ToolLock lock(m_mutex);
        if (m_WaitForever)
            m_TimeOut = 0;
        timeoutMs = m_TimeOut;
    }
    const unsigned int limit = CardLimit(timeoutMs);
    // Level wait: mask and value go in the level arguments. Edge wait: the mask goes in the edge
    // arguments, with element 1 of m_Reserved as the edge choice. The card parameter is not used
    // here.
    if (m_BufType == 0)
        TQ_MarkInputWait(m_InputMask, m_InputValue, 0, 0, limit);
    else
        TQ_MarkInputWait(0, 0, m_InputMask, static_cast<unsigned int>(m_Reserved[1]), limit);
    // The empty result lets the run go on at once while the card does the waiting.
    return MarkToolResult();
}
