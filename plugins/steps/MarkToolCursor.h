#pragma once

#include "StepTool.h"

// A numbered place in the document; a jump step continues the run after the
// first cursor of its number. Does nothing when the run reaches it.
class MarkToolCursor : public StepTool
{
public:
    MarkToolCursor();
    MarkToolCursor(const MarkToolCursor& other) = default;

    void SetParam(int cursor) override { m_CursorIndex = cursor; }
    int GetCursorIndex() override { return m_CursorIndex; }
    IMarkToolBase* CloneSub() override { return new MarkToolCursor(*this); }
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolCursor"); }
    void ReadSub(QTextStream& stream) override;

    int m_CursorIndex = 0;
};

// Makes the run continue after the cursor step of its number (the pass ends
// when the run has none). Seen in the object list only: it draws nothing.
class MarkToolJumCursor : public StepTool
{
public:
    MarkToolJumCursor();
    MarkToolJumCursor(const MarkToolJumCursor& other) = default;

    void SetParam(int cursor) override { m_CursorIndex = cursor; }
    IMarkToolBase* CloneSub() override { return new MarkToolJumCursor(*this); }
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void DrawSub(QPainter&, QRulerView*) override {}
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolJumpCursor"); }
    void ReadSub(QTextStream& stream) override;
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>& tools,
                        int index) override;

    int m_CursorIndex = 0;
};
