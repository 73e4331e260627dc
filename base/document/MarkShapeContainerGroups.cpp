// Operations that restructure the selection: groups, joining points into a
// line and splitting objects into their parts. None changes the base index.
#include "MarkShapeContainer.h"

#include "MarkToolCombine.h"
#include "MarkToolLine.h"
#include "ToolRecordReader.h"

void MarkShapeContainer::Combine()
{
    const QVector<int> selected = GetSelectedIndex();
    if (selected.isEmpty())
        return;
    // Every group the program writes must read back whole.
    int depth = 1;
    for (int index : selected) {
        if (const auto* group = dynamic_cast<const MarkToolCombine*>(m_vMarkTools[index]->GetTool()))
            depth = std::max(depth, group->NestingDepth() + 1);
    }
    if (depth > ToolRecordReader::MaxNesting) {
        ToolRecordReader::NoteTooDeep();
        return;
    }
    auto* group = new MarkToolCombine;
    group->setMarkShapeContainer(this);
    for (int index : selected)
        group->AddTool(m_vMarkTools[index]);
    for (int i = selected.size() - 1; i >= 0; --i)
        m_vMarkTools.removeAt(selected[i]);
    m_vMarkTools.insert(selected.first(), new MarkTool(group));
    UnselectAll();
    group->SetSelected(true);
}

void MarkShapeContainer::UnCombine()
{
    QVector<MarkTool*> removed;
    UnCombine(removed);
    qDeleteAll(removed);
}

void MarkShapeContainer::UnCombine(QVector<MarkTool*>& removed)
{
    const QVector<int> selected = GetSelectedIndex();
    if (selected.size() != 1)
        return;
    const int index = selected.first();
    auto* group = dynamic_cast<MarkToolCombine*>(m_vMarkTools[index]->GetTool());
    if (!group)
        return;
    QVector<MarkTool*> children;
    if (!group->UnCombine(children)) {
        qDeleteAll(children);
        return;
    }
    removed.append(m_vMarkTools.takeAt(index));
    InsertRecords(index, children);
}

// Polylines join into an imported-vector object, which this library does
// not offer yet: only points join, into a line.
bool MarkShapeContainer::CanCombineCurve() const
{
    const QVector<int> selected = GetSelectedIndex();
    if (selected.size() < 2)
        return false;
    for (int index : selected) {
        if (!m_vMarkTools[index]->GetTool()->IsPoint())
            return false;
    }
    return true;
}

void MarkShapeContainer::CombineCurve()
{
    CombineCurve(false);
}

void MarkShapeContainer::CombineCurve(bool asLine)
{
    QVector<MarkTool*> removed;
    CombineCurve(asLine, removed);
    qDeleteAll(removed);
}

// The plain join waits for the imported-vector object and leaves the
// document as it is. The line through points takes no polygon: deleting one
// would lose it, since it adds nothing to the line.
void MarkShapeContainer::CombineCurve(bool asLine, QVector<MarkTool*>& removed)
{
    QVector<int> chosen;
    for (int index : GetSelectedIndex()) {
        IMarkToolBase* tool = m_vMarkTools[index]->GetTool();
        if (tool->IsPolygon() || tool->IsPoint())
            chosen.append(index);
    }
    if (chosen.isEmpty() || !asLine)
        return;
    QVector<QPointF> points;
    for (int index : chosen) {
        if (!m_vMarkTools[index]->GetTool()->IsPoint())
            return;
        points.append(m_vMarkTools[index]->GetCenter());
    }
    for (int i = chosen.size() - 1; i >= 0; --i)
        removed.append(m_vMarkTools.takeAt(chosen[i]));
    InsertRecords(chosen.first(), {new MarkTool(new MarkToolLine(points))});
}

void MarkShapeContainer::SplitCurve()
{
    QVector<MarkTool*> removed;
    SplitCurve(removed);
    qDeleteAll(removed);
}

// From the last selected to the first, so the indexes still to come stay put.
void MarkShapeContainer::SplitCurve(QVector<MarkTool*>& removed)
{
    const QVector<int> selected = GetSelectedIndex();
    for (int i = selected.size() - 1; i >= 0; --i) {
        const int index = selected[i];
        IMarkToolBase* tool = m_vMarkTools[index]->GetTool();
        if (!tool->CanSplit())
            continue;
        QVector<MarkTool*> parts;
        if (!tool->Split(parts)) {
            qDeleteAll(parts);
            continue;
        }
        removed.append(m_vMarkTools.takeAt(index));
        InsertRecords(index, parts);
    }
}
