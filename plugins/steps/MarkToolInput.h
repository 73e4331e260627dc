#pragma once

#include "StepTool.h"

// Waits for or tests the card's inputs. Immediately: the card first finishes
// what is queued, then the marking thread polls the cached input word in
// slices of 50 ms; a failed test ends the run or jumps to a cursor, an
// expired wait ends the run. Buffered: the card itself waits for a level or
// an edge while the marking thread goes on filling the list.
class MarkToolInput : public StepTool
{
public:
    static constexpr int WriteVersion = 1;
    static constexpr int SliceMs = 50;
    // The card carries the buffered time limit in 24 bits.
    static constexpr unsigned int MaxCardLimit = 0xFFFFFF;

    MarkToolInput();
    MarkToolInput(const MarkToolInput& other);

    IMarkToolBase* CloneSub() override { return new MarkToolInput(*this); }
    // Takes every parameter (not the anchor) of another input step.
    bool SetSub(const IMarkToolBase* source, MarkShapeContainer* doc, bool apply) override;
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolInput"); }
    void ReadSub(QTextStream& stream) override;
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>& tools,
                        int index) override;

    // The masked inputs show the expected levels.
    bool CheckInput(unsigned int inputs) const;
    MarkToolResult RunInput(IMarkCardBase* card);
    MarkToolResult RunInputBuf(IMarkCardBase* card);

    // The time-out is also written by a buffered run (waiting without limit
    // clears it) while the dialog may read it: both go through the tool lock.
    int TimeOut() const;
    void SetTimeOut(int timeoutMs);

    unsigned int m_InputMask = 0;
    unsigned int m_InputValue = 0;
    bool m_WaitForever = false;
    int m_WorkType = 0;   // 0 wait, 1 test once
    int m_FailType = 0;   // a failed test: 0 jump to m_CursorIdx, 1 end the run
    int m_CursorIdx = 0;
    bool m_BufInput = false;
    int m_BufType = 0;    // buffered: 0 level, 1 edge
    // Element 1: 1 waits for a rising edge, anything else a falling one.
    int m_Reserved[4] = {0, 0, 0, 0};

private:
    MarkToolResult Test(IMarkCardBase* card) const;
    MarkToolResult Wait(IMarkCardBase* card, int timeoutMs) const;
    void CopyParameters(const MarkToolInput& other);

    int m_TimeOut = 1000;
};
