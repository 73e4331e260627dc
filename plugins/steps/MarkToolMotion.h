#pragma once

#include "AxisMove.h"
#include "StepTool.h"

// Moves up to three platform axes during a run, all in the card list: the
// start of a move to absolute positions with one speed and acceleration, a
// wait until the axes are in position, or both, then an optional settle
// pause. The host never waits for the axes.
class MarkToolMotion : public StepTool
{
public:
    static constexpr int WriteVersion = 1;
    static constexpr int RowCount = 8;
    static constexpr int MovedAxes = 3;
    enum Mode : int { BlockingMove = 0, StartOnly = 1, WaitOnly = 2 };

    MarkToolMotion();
    MarkToolMotion(double x, double y);
    MarkToolMotion(const MarkToolMotion& other) = default;

    void SetParam(MotionType mode, AxisMove* rows, int delayMs, double speed, double acc) override;
    IMarkToolBase* CloneSub() override { return new MarkToolMotion(*this); }
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    // The rows' own speed and acceleration become m_Speed and m_Acc.
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolMotion"); }
    void ReadSub(QTextStream& stream) override;
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>& tools,
                        int index) override;

    MotionType m_MotionType = MotionType(BlockingMove);
    AxisMove m_AxisMove[RowCount];
    int m_DelayTime = 0;
    double m_Speed = 20;
    double m_Acc = 200;

private:
    void TakeSettings();
};
