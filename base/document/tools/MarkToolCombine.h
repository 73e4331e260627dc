#pragma once

#include "IMarkToolBase.h"

// A group: owns other objects as its children and stands for them on the
// canvas as one object (selection frame, moves, turns, layer, work flag,
// saving, copying). The children's order is their order in the record and
// in marking. The group's own edges and fills stay empty; its bounds are the
// union of its children's.
//
// An object is either an entry of the document or a child of exactly one
// group: children leave a group only as copies. A walk over the children
// (moving, turning, rebuilding, bounds, copying) takes the list under the
// group's tool mutex and lets it go before it calls into a child, so nested
// groups never hold one lock per level.
class MarkToolCombine : public IMarkToolBase
{
public:
    static const QString ClassName;
    static const QString ModuleName;

    MarkToolCombine();
    // Deep copies of the children, each rebuilt.
    MarkToolCombine(const MarkToolCombine& other);

    // Takes over the record.
    void AddTool(MarkTool* record);
    // The leaves, depth first in child order: a child group gives its own
    // leaves. The records stay the group's.
    QVector<MarkTool*> GetMarkTools() const;
    const QVector<MarkTool*>& GetChildren() const { return m_vChildren; }
    // Every leaf takes the layer; child groups pass it on without keeping it.
    void SetLayers(int layer);
    // Levels of groups this group makes, itself included.
    int NestingDepth() const;
    // A group whose children are exact copies of these (see CloneExact).
    MarkToolCombine* CopyChildrenExact() const;

    // Reading: the level this group sits at, and whether a deeper group was
    // skipped inside it.
    void SetReadLevel(int level) { m_nReadLevel = level; }
    bool SkippedTooDeep() const { return m_bSkippedTooDeep; }

    bool UnCombine(QVector<MarkTool*>& out) override;
    bool CanDissimilation() override { return true; }
    // A group holds no edges of its own to lay a pattern along: it makes
    // nothing, and so is never replaced by an empty object.
    bool Dissimilation(IMarkToolBase**, const DissimilationParam&) override { return false; }
    bool CanFill() override { return false; }
    IMarkToolBase* CloneSub() override;
    // A group has no parameter dialog.
    bool SetSub(const QPointF&, bool, int, MarkShapeContainer*) override { return false; }
    void DrawSub(QPainter& painter, QRulerView* view) override;
    void SetToolAngleSub(double angle) override;
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return ClassName; }
    QString GetToolModuleName() const override { return ModuleName; }
    void ReadSub(QTextStream& stream) override;
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>& tools,
                        int index) override;
    QRectF BoundRectSub() override;
    void TransformSub(const QMatrix& matrix) override;
    void ResetEdges() override;
    ~MarkToolCombine() override;
    // Marks nothing: a group marks through its children.
    virtual MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers);

private:
    QVector<MarkTool*> Children() const;

    QVector<MarkTool*> m_vChildren;
    int m_nReadLevel = 1;
    bool m_bSkippedTooDeep = false;
};
