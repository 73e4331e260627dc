#pragma once

#include "StepTool.h"

// Pauses the job: as a pause entry in the card list between the marking
// around it, or as a wait of the marking thread after everything before it
// has been marked (stopped early by a stop, lengthened by a pause).
class MarkToolDelay : public StepTool
{
public:
    // The slice in which the immediate wait looks at the stop state.
    static constexpr int SliceMs = 50;

    MarkToolDelay();
    MarkToolDelay(const MarkToolDelay& other) = default;

    void SetParam(int delayMs) override { m_DelayMs = delayMs; }
    IMarkToolBase* CloneSub() override { return new MarkToolDelay(*this); }
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolDelay"); }
    void ReadSub(QTextStream& stream) override;
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>& tools,
                        int index) override;

    int m_DelayMs = 100;
    bool m_BufDelay = true;

private:
    MarkToolResult WaitHere(IMarkCardBase* card) const;
};
