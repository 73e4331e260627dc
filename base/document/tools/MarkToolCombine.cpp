/*
 * Implements the group object. It owns a vector of child records and passes moving, turning,
 * layering, rebuilding, drawing, saving and marking to them one by one in list order. Its own
 * bounds are the union of the children's bounds. Wherever a child's tool is itself a group, the
 * code recurses, so leaf collection, layer setting and depth counting reach every level. Reading
 * parses the rest of the stream into top-level records and adds each tool it can build as a new
 * child one level deeper. The destructor deletes every child.
 */
#include "MarkToolCombine.h"

#include "MarkShapeContainer.h"
#include "MarkTool.h"
#include "ToolRecordReader.h"

#include <QTextStream>

const QString MarkToolCombine::ClassName = QStringLiteral("MarkToolCombine");
const QString MarkToolCombine::ModuleName = QStringLiteral("Cordane");

MarkToolCombine::MarkToolCombine()
{
    SetMarkToolName(QString::fromUtf8("组合"));
    SetMarkToolImg(QImage(QStringLiteral(":/Image/res/40Group_0.bmp")));
    BoundsFollowOtherTools();
}

MarkToolCombine::MarkToolCombine(const MarkToolCombine& other)
    : IMarkToolBase(other)
{
    BoundsFollowOtherTools();
    // Each child record is copied through MarkTool's copy constructor, so the new group owns
    // records apart from other's and its destructor can delete them.
    for (const MarkTool* child : other.m_vChildren)
        m_vChildren.append(new MarkTool(*child));
}

MarkToolCombine::~MarkToolCombine()
{
    qDeleteAll(m_vChildren);
}

void MarkToolCombine::AddTool(MarkTool* record)
{
    // The group takes ownership of the record. The destructor deletes it, so the caller must
    // neither delete it nor add it to another group.
    ToolLock lock(m_mutex);
    m_vChildren.append(record);
}

QVector<MarkTool*> MarkToolCombine::Children() const
{
    ToolLock lock(m_mutex);
    return m_vChildren;
}

QVector<MarkTool*> MarkToolCombine::GetMarkTools() const
{
    QVector<MarkTool*> leaves;
    for (MarkTool* child : m_vChildren) {
        if (const auto* group = dynamic_cast<const MarkToolCombine*>(child->GetTool()))
            leaves += group->GetMarkTools();
        else
            leaves.append(child);
    }
    return leaves;
}

void MarkToolCombine::SetLayers(int layer)
{
    for (MarkTool* child : m_vChildren) {
        if (auto* group = dynamic_cast<MarkToolCombine*>(child->GetTool()))
            group->SetLayers(layer);
        else
            child->GetTool()->SetLayerNumber(layer);
    }
}

// Counts this level plus the deepest child group. A group of leaves gives 1, and a group holding
// such a group gives 2.
int MarkToolCombine::NestingDepth() const
{
    int deepest = 0;
    for (const MarkTool* child : m_vChildren) {
        if (const auto* group = dynamic_cast<const MarkToolCombine*>(child->GetTool()))
            deepest = std::max(deepest, group->NestingDepth());
    }
    return deepest + 1;
}

MarkToolCombine* MarkToolCombine::CopyChildrenExact() const
{
    // The copy comes from the default constructor, so only the children are carried over from this
    // group.
    auto* copy = new MarkToolCombine;
    for (const MarkTool* child : Children())
        copy->m_vChildren.append(child->CloneExact());
    return copy;
}

// Appends to out without clearing it, and leaves this group's own children in place.
bool MarkToolCombine::UnCombine(QVector<MarkTool*>& out)
{
    // Exact copies: a child must mark the same outside the group as inside.
    for (const MarkTool* child : m_vChildren)
        out.append(child->CloneExact());
    return true;
}

IMarkToolBase* MarkToolCombine::CloneSub()
{
    return new MarkToolCombine(*this);
}

void MarkToolCombine::DrawSub(QPainter& painter, QRulerView* view)
{
    // The selection frame belongs to the group as a whole.
    for (MarkTool* child : m_vChildren) {
        child->GetTool()->SetSelected(false);
        // A group that is not working draws none of its children, but they are still deselected.
        if (IsWork())
            child->Draw(painter, view);
    }
}

// The children turn about the group's centre, all measured before any of
// them moves, and then each takes the group's angle in its own way.
void MarkToolCombine::SetToolAngleSub(double angle)
{
    const QVector<MarkTool*> children = Children();
    const QPointF centre = MarkShapeContainer::UniteBounds(children).center();
    QVector<QPointF> centres;
    for (MarkTool* child : children)
        centres.append(child->BoundRect().center());
    // The turn is relative. With m_dbPreAngle 30 and angle 45, each child's centre swings 15
    // degrees about the union centre, while each child is then given the absolute 45.
    const double turn = angle - m_dbPreAngle;
    for (int i = 0; i < children.size(); ++i) {
        const QPointF to = TransAngle(centres[i], turn, centre.x(), centre.y());
        // A pure translation carries the child so that its bounds centre lands on the turned
        // point. Its own shape is turned by the SetToolAngle loop below.
        children[i]->GetTool()->Transform(
            QMatrix(1, 0, 0, 1, to.x() - centres[i].x(), to.y() - centres[i].y()));
    }
    for (MarkTool* child : children)
        child->GetTool()->SetToolAngle(angle);
}

void MarkToolCombine::SaveSub(QTextStream& stream)
{
    for (MarkTool* child : m_vChildren)
        child->GetTool()->Save(stream);
}

void MarkToolCombine::ReadSub(QTextStream& stream)
{
    // All remaining text of the stream is taken as this group's children.
    const QStringList lines = ToolRecordReader::WithTrimmedMarkers(stream.readAll().split('\n'));
    for (const ToolRecordReader::Span& span : ToolRecordReader::TopLevelRecords(lines)) {
        IMarkToolBase* tool = ToolRecordReader::ReadTool(ToolRecordReader::RecordText(lines, span),
                                                         GetMarkShapeContainer(), m_nReadLevel + 1,
                                                         m_bSkippedTooDeep);
        // A record that yields no tool is dropped, and reading goes on with the next one.
        if (!tool)
            continue;
        auto* record = new MarkTool(tool);
        tool->SetSelected(false);
        m_vChildren.append(record);
    }
}

MarkToolResult MarkToolCombine::Mark(IMarkCardBase* card, LayerParamEx* layers,
                                     const QVector<MarkTool*>& tools, int index)
{
    MarkToolResult result;
    if (!IsWork())
        return result;
    for (MarkTool* child : m_vChildren) {
        result = child->Mark(card, layers, tools, index);
        // The first child whose status is 1 ends marking at once, and its result is returned.
        // Otherwise the last child's result is returned, and an empty or idle group gives the
        // default result.
        if (result.m_nStatus == 1)
            return result;
    }
    return result;
}

MarkToolResult MarkToolCombine::Mark(IMarkCardBase*, LayerParamEx*)
{
    return MarkToolResult();
}

// A group without children answers the empty union (100000, 100000,
// -200000, -200000).
QRectF MarkToolCombine::BoundRectSub()
{
    return MarkShapeContainer::UniteBounds(Children());
}

void MarkToolCombine::TransformSub(const QMatrix& matrix)
{
    // Each child's full Transform runs with the same matrix, so the whole group moves or scales as
    // one.
    for (MarkTool* child : Children())
        child->GetTool()->Transform(matrix);
}

void MarkToolCombine::ResetEdges()
{
    for (MarkTool* child : Children()) {
        // Each child rebuilds its edges and then its fill, in that order.
        child->GetTool()->ResetEdges();
        child->GetTool()->FillMarkTool();
    }
}
