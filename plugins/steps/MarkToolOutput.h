#pragma once

#include "StepTool.h"

// Sets card outputs when the run reaches it: queued into the card list, or
// at once from the computer after everything before it has been marked.
// Value bits outside the mask are kept as edited and change nothing.
class MarkToolOutput : public StepTool
{
public:
    MarkToolOutput();
    MarkToolOutput(const MarkToolOutput& other) = default;

    IMarkToolBase* CloneSub() override { return new MarkToolOutput(*this); }
    // Takes mask, value and the buffered flag of another output step.
    bool SetSub(const IMarkToolBase* source, MarkShapeContainer* doc, bool apply) override;
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolOutput"); }
    void ReadSub(QTextStream& stream) override;
    // Never asks the loop to act: status 0 always.
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>& tools,
                        int index) override;

    unsigned int m_OutputMask = 0;
    unsigned int m_OutputValue = 0;
    bool m_BufOutput = false;
};
