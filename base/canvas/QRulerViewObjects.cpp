// Object operations of the canvas: adding objects, their names, their line
// direction and their place in the marking order.
#include "QRulerView.h"

#include "BoardType.h"
#include "ImportVecotrFiles.h"
#include "MarkLog.h"
#include "MarkToolImportVectorFile.h"
#include "MarkToolPoint.h"
#include "ModalSeam.h"
#include "SystemActions.h"
#include "TQListViewEx.h"

#include <memory>
#include <new>

void QRulerView::AddMarkTool(MarkTool* record)
{
    if (record->GetTool())
        record->GetTool()->SetLayerNumber(m_nCurrentLayer);
    // The history copy of the document as it is about to stand is made
    // before the document changes: copying a large record is where the
    // memory runs out, and then nothing has changed yet.
    std::unique_ptr<MarkShapeContainer> copy(Snapshot());
    std::unique_ptr<MarkTool> recordCopy(record->CloneExact());
    copy->AddMarkTool(recordCopy.get());
    recordCopy.release();
    const QRect before = SelectionFrame();
    {
        PaintLocker lock(&m_mutexPaint);
        m_pMarkTools->AddMarkTool(record);
    }
    m_pObjList->AddItem(record);
    AddContainer(std::move(copy));
    UpdateRect(QRegion(before).united(SelectionFrame()));
}

void QRulerView::AddMarkPoint(const QPointF& point)
{
    AddMarkTool(new MarkTool(new MarkToolPoint(point.x(), point.y())));
}

void QRulerView::ImportVectorFile()
{
    const Hold hold(this);
    const QString drive = SystemActions::Instance().MediaRoot()
                          + (GetCMType() == 1 ? QStringLiteral("/pi") : QStringLiteral("/root"));
    const QString path = ModalSeam::GetOpenFileName(
        this, QStringLiteral("text"), drive,
        QStringLiteral("PLT(*.plt *.PLT);;DWG(*.dwg *.DWG);;DXF(*.dxf *.DXF)"));
    if (path.isEmpty())
        return;
    QVector<QVector<QPointF>> polylines;
    QVector<int> layers;
    if (!ImportVecotrFiles::ImportVectorFile(path, polylines, layers)) {
        MarkLog::Instance()->ShowNode(NoteType::Error, QString::fromUtf8("导入矢量文件失败:") + path);
        return;
    }
    // The object holds the drawing more than once (its lines, its edges, the
    // history copy); a drawing the reader could hold may still not fit.
    try {
        auto drawing = std::make_unique<MarkToolImportVectorFile>(polylines, layers);
        auto record = std::make_unique<MarkTool>(drawing.get());
        drawing.release();
        AddMarkTool(record.get());
        record.release();
    } catch (const std::bad_alloc&) {
        MarkLog::Instance()->ShowNode(NoteType::Error,
                                      QString::fromUtf8("导入矢量文件失败(内存不足):") + path);
    }
}

void QRulerView::OnLineInvert()
{
    setFocus();
    for (int index : m_pMarkTools->GetSelectedIndex())
        (*m_pMarkTools)[index]->GetTool()->LineInvert();
}

bool QRulerView::RenameObj(int index, QString& name)
{
    const Hold hold(this);
    if (index < 0 || index >= m_pMarkTools->Size())
        return false;
    MarkTool* record = (*m_pMarkTools)[index];
    if (record->SetMarkToolName() != 1)
        return false;
    AddContainer();
    name = record->GetTool() ? record->GetTool()->GetMarkToolName() : QString();
    return true;
}

// The record itself moves: a copy would lose what the file does not hold.
void QRulerView::MoveIndex(int from, int to)
{
    if (from < 0 || from >= m_pMarkTools->Size())
        return;
    {
        PaintLocker lock(&m_mutexPaint);
        MarkTool* record = m_pMarkTools->TakeAt(from);
        const int at = to >= 0 && to < m_pMarkTools->Size() ? to : m_pMarkTools->Size();
        m_pMarkTools->InsertMarkTool(record, at);
        // A move keeps the count of the sort numbers but not their meaning.
        if (m_nOperatorOnView == OperatorSort)
            m_pMarkTools->ResetSortList();
    }
    m_bListSync = false;
    AddContainer();
    UpdateRect();
}

void QRulerView::MoveSelectedObjStep(int how, bool up, QVector<int>& oldIndexes,
                                     QVector<int>& newIndexes)
{
    const QVector<int> selected = m_pMarkTools->GetSelectedIndex();
    if (selected.isEmpty())
        return;
    int step = 0;
    if (how == -1)
        step = -selected.first();
    else if (how == -2)
        step = m_pMarkTools->Size() - 1 - selected.last();
    else if (how > 0)
        step = up ? -1 : 1;
    MoveSelectedObjStepInner(step, oldIndexes, newIndexes);
}

void QRulerView::MoveSelectedObjStepInner(int step, QVector<int>& oldIndexes,
                                          QVector<int>& newIndexes)
{
    const QVector<int> selected = m_pMarkTools->GetSelectedIndex();
    if (selected.isEmpty() || step == 0)
        return;
    QVector<int> moved;
    for (int index : selected) {
        const int to = index + step;
        if (to < 0 || to >= m_pMarkTools->Size())
            return;
        moved.append(to);
    }
    {
        PaintLocker lock(&m_mutexPaint);
        QVector<MarkTool*> records(selected.size());
        for (int i = selected.size() - 1; i >= 0; --i)
            records[i] = m_pMarkTools->TakeAt(selected[i]);
        for (int i = 0; i < records.size(); ++i)
            m_pMarkTools->InsertMarkTool(records[i], moved[i]);
        if (m_nOperatorOnView == OperatorSort)
            m_pMarkTools->ResetSortList();
    }
    oldIndexes = selected;
    newIndexes = moved;
    AddContainer();
    UpdateRect();
}
