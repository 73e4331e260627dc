// Moving, transforming and deleting the tools of a document.
#include "MarkShapeContainer.h"

void MarkShapeContainer::MoveAllObjectRelative(double dx, double dy)
{
    for (MarkTool* record : m_vMarkTools)
        record->Move(dx, dy, false);
}

void MarkShapeContainer::MoveSelectedObjectRelative(double dx, double dy)
{
    for (MarkTool* record : m_vMarkTools) {
        if (record->GetTool() && record->GetTool()->IsSelected())
            record->Move(dx, dy, false);
    }
}

void MarkShapeContainer::TranslateObj(const QMatrix& matrix, QVector<MarkTool*>& records)
{
    for (MarkTool* record : records) {
        if (record->GetTool())
            record->GetTool()->Transform(matrix);
    }
}

void MarkShapeContainer::TranslateSelectObj(const QMatrix& matrix)
{
    for (MarkTool* record : m_vMarkTools) {
        if (record->GetTool() && record->GetTool()->IsSelected())
            record->GetTool()->Transform(matrix);
    }
}

void MarkShapeContainer::DeletSelectTool()
{
    qDeleteAll(TakeSelectTools());
}

QVector<MarkTool*> MarkShapeContainer::TakeSelectTools()
{
    QVector<MarkTool*> taken;
    for (int i = m_vMarkTools.size() - 1; i >= 0; --i) {
        const IMarkToolBase* tool = m_vMarkTools[i]->GetTool();
        if (tool && tool->IsSelected())
            taken.prepend(m_vMarkTools.takeAt(i));
    }
    return taken;
}
