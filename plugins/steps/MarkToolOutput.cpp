#include "MarkToolOutput.h"

#include "IMarkCardBase.h"
#include "MarkToolOutputSet.h"

#include <QTextStream>

MarkToolOutput::MarkToolOutput()
    : StepTool(QString::fromUtf8("输出"), ":/Steppel/Res/12IOout.bmp", 0)
{
}

bool MarkToolOutput::SetSub(const IMarkToolBase* source, MarkShapeContainer*, bool apply)
{
    const auto* output = dynamic_cast<const MarkToolOutput*>(source);
    if (!apply || !output)
        return false;
    m_OutputMask = output->m_OutputMask;
    m_OutputValue = output->m_OutputValue;
    m_BufOutput = output->m_BufOutput;
    return true;
}

bool MarkToolOutput::SetSub(const QPointF& point, bool place, int, MarkShapeContainer*)
{
    MarkToolOutputSet dialog(this, nullptr);
    return RunDialog(dialog, point, place);
}

void MarkToolOutput::SaveSub(QTextStream& stream)
{
    SaveAnchor(stream);
    stream << m_OutputMask << '\n' << m_OutputValue << '\n' << (m_BufOutput ? 1 : 0) << '\n';
}

void MarkToolOutput::ReadSub(QTextStream& stream)
{
    ReadAnchor(stream);
    m_OutputMask = ReadUnsigned(stream);
    m_OutputValue = ReadUnsigned(stream);
    m_BufOutput = ReadFlag(stream);
}

// The immediate form writes through SetOutput, which inverts the levels when
// the outputs are configured inverted; the queued form reaches the card as
// edited. Both are kept: documents and wiring were made for them.
MarkToolResult MarkToolOutput::Mark(IMarkCardBase* card, LayerParamEx*, const QVector<MarkTool*>&, int)
{
    if (!IsWork() || !card)
        return MarkToolResult();
    if (m_BufOutput) {
        card->AddBufOutput(m_OutputMask, m_OutputValue, 0, 0);
        return MarkToolResult();
    }
    card->StartMark();
    card->SetOutput(m_OutputMask, m_OutputValue);
    ReopenList(card);
    return MarkToolResult();
}
