#pragma once

#include "StepTool.h"

// What the cursor and the jump step share: a cursor number, edited in the
// one cursor dialog and saved after the anchor.
class CursorStep : public StepTool
{
public:
    void SetParam(int cursor) override { m_CursorIndex = cursor; }
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void SaveSub(QTextStream& stream) override;
    void ReadSub(QTextStream& stream) override;

    int m_CursorIndex = 0;

protected:
    using StepTool::StepTool;
};

// A numbered place in the document; a jump step continues the run after the
// first cursor of its number. Does nothing when the run reaches it.
class MarkToolCursor : public CursorStep
{
public:
    MarkToolCursor();
    MarkToolCursor(const MarkToolCursor& other) = default;

    int GetCursorIndex() override { return m_CursorIndex; }
    IMarkToolBase* CloneSub() override { return new MarkToolCursor(*this); }
    QString GetToolClassName() const override { return QStringLiteral("MarkToolCursor"); }
};

// Makes the run continue after the cursor step of its number (the pass ends
// when the run has none). Seen in the object list only: it draws nothing.
class MarkToolJumCursor : public CursorStep
{
public:
    MarkToolJumCursor();
    MarkToolJumCursor(const MarkToolJumCursor& other) = default;

    IMarkToolBase* CloneSub() override { return new MarkToolJumCursor(*this); }
    void DrawSub(QPainter&, QRulerView*) override {}
    QString GetToolClassName() const override { return QStringLiteral("MarkToolJumpCursor"); }
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>& tools,
                        int index) override;
};
