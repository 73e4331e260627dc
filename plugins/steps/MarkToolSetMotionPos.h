#pragma once

#include "StepTool.h"

// Overwrites the position registers of chosen axes during a run, so later
// moves count from there: the card first finishes what is queued, then the
// registers are set, then a new list is opened. The first three axes are
// applied; all eight rows are kept and saved.
class MarkToolSetMotionPos : public StepTool
{
public:
    static constexpr int RowCount = 8;
    static constexpr int AppliedAxes = 3;

    MarkToolSetMotionPos();
    MarkToolSetMotionPos(const MarkToolSetMotionPos& other) = default;

    void SetParam(bool* flags, double* values) override;
    IMarkToolBase* CloneSub() override { return new MarkToolSetMotionPos(*this); }
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolSetMotionPos"); }
    void ReadSub(QTextStream& stream) override;
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>& tools,
                        int index) override;

    bool m_AxisEnable[RowCount] = {};
    double m_AxisPos[RowCount] = {};
};
