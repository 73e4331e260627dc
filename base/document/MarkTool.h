#pragma once

#include "IMarkToolBase.h"

// The document's handle of one tool: it owns the tool and deletes it through
// the tool's virtual destructor, also when a plug-in created it.
class MarkTool
{
public:
    // Takes ownership and marks the tool selected.
    explicit MarkTool(IMarkToolBase* tool);
    // A deep copy: the clone's edges and fills are rebuilt.
    MarkTool(const MarkTool& other);
    MarkTool& operator=(const MarkTool& other);
    ~MarkTool();

    IMarkToolBase* GetTool() const { return m_pMarkTool; }
    MarkTool* Clone() const { return new MarkTool(*this); }
    // A record holding IMarkToolBase::CloneExact of this one's tool.
    MarkTool* CloneExact() const;

    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers,
                        const QVector<MarkTool*>& tools, int index);
    bool Set(const QPointF& point, bool place, int index, MarkShapeContainer* doc);
    bool Set(const IMarkToolBase* source, MarkShapeContainer* doc, bool apply);
    void Draw(QPainter& painter, QRulerView* view);
    // Moves by (x, y), or with toCentre puts the centre of the bounds on (x, y).
    void Move(double x, double y, bool toCentre);
    QRectF BoundRect() const;
    // The position of a point tool, (0, 0) for every other tool.
    QPointF GetCenter() const;
    QVector<FillParam> GetFillParam(bool& markEdge, bool& fillFirst, bool& showSimple) const;
    void SetFillParam(const QVector<FillParam>& fills, bool markEdge, bool fillFirst,
                      bool showSimple);
    // Asks the operator for a new name; 1 when the dialog was accepted.
    int SetMarkToolName();
    void leftMousePressEvent(QMouseEvent* event, const QPointF& point, QRulerView* view);

    IMarkToolBase* m_pMarkTool = nullptr;
};
