// The canvas's share of the operations on the selected objects: each hands
// the geometry to the document and then logs, keeps the object list in
// step, records an undo copy and repaints.
#include "QRulerView.h"

#include "LanguageManager.h"
#include "MarkLog.h"
#include "MarkToolCombine.h"
#include "ModalSeam.h"
#include "TQListViewEx.h"

#include <QImage>
#include <QPainter>

namespace {
// Logs an operator step; the text is handed over as UTF-8 bytes.
void Note(const char* text)
{
    MarkLog::Instance()->ShowNode(NoteType::Operator, QString::fromUtf8(text));
}
}

// Used for edits that move or reshape the selected objects but keep the set of objects. The change
// runs under the paint lock so that a repaint never sees a half-moved selection. Then an undo copy
// is recorded and the view repaints. The object list is not rebuilt, because its rows still match
// the document.
void QRulerView::ChangeSelection(const std::function<void(MarkShapeContainer&)>& change)
{
    {
        PaintLocker lock(&m_mutexPaint);
        change(*m_pMarkTools);
    }
    AddContainer();
    UpdateRect();
}

// Used for edits that add or take out objects. The callback puts each tool it takes out of the
// document into the removed vector. This method deletes those tools once the lock is released,
// rebuilds the list, records an undo copy and repaints.
void QRulerView::RestructureSelection(
    const std::function<void(MarkShapeContainer&, QVector<MarkTool*>&)>& change)
{
    QVector<MarkTool*> removed;
    {
        PaintLocker lock(&m_mutexPaint);
        change(*m_pMarkTools, removed);
    }
    // Never under the paint lock: a text tool's destructor may wait for a
    // step that itself waits for the lock.
    qDeleteAll(removed);
    // The list is rebuilt before the undo copy: AddContainer sends the selection on to the list,
    // so the rows of the new objects must already exist.
    UpdateListView();
    AddContainer();
    UpdateRect();
}

// The document takes ownership of each copy. The list gets one row per copy, in the same order,
// after the lock is released.
void QRulerView::AddCopies(const QVector<MarkTool*>& copies)
{
    {
        PaintLocker lock(&m_mutexPaint);
        for (MarkTool* copy : copies)
            m_pMarkTools->AddMarkTool(copy);
    }
    for (MarkTool* copy : copies)
        m_pObjList->AddItem(copy);
    AddContainer();
    UpdateRect();
}

void QRulerView::Combine()
{
    Note("工具组合");
    RestructureSelection([](MarkShapeContainer& doc, QVector<MarkTool*>&) { doc.Combine(); });
}

void QRulerView::UnCombine()
{
    Note("打散组合");
    // Only a single selected object whose class is the combine tool can be broken up; with any
    // other selection the method returns after the log entry.
    if (!CanUnCombine())
        return;
    RestructureSelection(
        [](MarkShapeContainer& doc, QVector<MarkTool*>& removed) { doc.UnCombine(removed); });
}

void QRulerView::CombineCurve()
{
    // The no-argument form builds the curve with asLine false.
    CombineCurve(false);
}

void QRulerView::CombineCurve(bool asLine)
{
    Note("组合线阵");
    if (!CanCombineCurve())
        return;
    RestructureSelection([asLine](MarkShapeContainer& doc, QVector<MarkTool*>& removed) {
        doc.CombineCurve(asLine, removed);
    });
}

void QRulerView::UnCombineLine()
{
    Note("拆分线阵");
    // Every selected object must allow splitting, and an empty selection never passes.
    if (!CanSplit())
        return;
    RestructureSelection(
        [](MarkShapeContainer& doc, QVector<MarkTool*>& removed) { doc.SplitCurve(removed); });
}

void QRulerView::AlignLeft()
{
    Note("左对齐");
    ChangeSelection([](MarkShapeContainer& doc) { doc.AlignLeft(); });
}

void QRulerView::AlignRight()
{
    Note("右对齐");
    ChangeSelection([](MarkShapeContainer& doc) { doc.AlignRight(); });
}

void QRulerView::AlignTop()
{
    Note("上对齐");
    ChangeSelection([](MarkShapeContainer& doc) { doc.AlignTop(); });
}

void QRulerView::AlignBottom()
{
    Note("下对齐");
    ChangeSelection([](MarkShapeContainer& doc) { doc.AlignBottom(); });
}

void QRulerView::AlignCenterH()
{
    Note("水平对齐");
    ChangeSelection([](MarkShapeContainer& doc) { doc.AlignCenterH(); });
}

void QRulerView::AlignCenterV()
{
    Note("纵向对齐");
    ChangeSelection([](MarkShapeContainer& doc) { doc.AlignCenterV(); });
}

void QRulerView::SameSelectedSize()
{
    ChangeSelection([](MarkShapeContainer& doc) { doc.SameSelectedSize(); });
}

void QRulerView::SameSelectedWidth()
{
    ChangeSelection([](MarkShapeContainer& doc) { doc.SameSelectedWidth(); });
}

void QRulerView::SameSelectedHeight()
{
    ChangeSelection([](MarkShapeContainer& doc) { doc.SameSelectedHeight(); });
}

void QRulerView::FillSelectedObj(const QVector<FillParam>& fills, bool markEdge, bool fillFirst,
                                 bool showSimple)
{
    ChangeSelection([&](MarkShapeContainer& doc) {
        doc.FillSelectObj(fills, markEdge, fillFirst, showSimple);
    });
}

void QRulerView::ChangeSelectedObjAngle(double angle)
{
    ChangeSelection([angle](MarkShapeContainer& doc) { doc.SetSelectObjAngle(angle); });
}

// The matrix scales about (cx, cy), so that point stays fixed. For example, with sx = 2 and cx =
// 10, x = 10 maps to 20 + (10 - 20) = 10, and x = 15 maps to 30 - 10 = 20.
void QRulerView::ScaleSelectedObj(double sx, double sy, double cx, double cy)
{
    ChangeSelection([=](MarkShapeContainer& doc) {
        doc.TranslateSelectObj(QMatrix(sx, 0, 0, sy, cx - sx * cx, cy - sy * cy));
    });
}

// The selection moves by minus the reported position, so that position lands on 0,0. A reported
// (5, -3) becomes a move of (-5, 3). If no position is reported, nothing moves.
void QRulerView::MoveSelected2Center()
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double angle = 0;
    if (!GetSelectObjPos(x, y, width, height, angle))
        return;
    ChangeSelection([x, y](MarkShapeContainer& doc) { doc.MoveSelectedObjectRelative(-x, -y); });
}

void QRulerView::ArraySelectObj()
{
    const Hold hold(this);
    QVector<MarkTool*> copies;
    // The document makes the copies itself. They are added to the canvas only when it reports
    // success.
    if (m_pMarkTools->ArraySelectObj(copies))
        AddCopies(copies);
}

void QRulerView::MirrorSelectObj(MirrorType type)
{
    const Hold hold(this);
    QVector<MarkTool*> copies;
    if (m_pMarkTools->MirrorSelectObj(type, copies))
        AddCopies(copies);
}

// Variants are built outside the paint lock from each selected tool that allows it, and the index
// of each source is recorded. The document then changes in one restructuring step, so the whole
// operation is a single undo copy.
void QRulerView::DissimilationSelectObj(DissimilationParam* param)
{
    if (!param)
        return;
    QVector<MarkTool*> variants;
    QVector<int> sources;
    for (int i = 0; i < m_pMarkTools->Size(); ++i) {
        IMarkToolBase* tool = (*m_pMarkTools)[i]->GetTool();
        if (!tool || !tool->IsSelected() || !tool->CanDissimilation())
            continue;
        IMarkToolBase* variant = nullptr;
        const bool made = tool->Dissimilation(&variant, *param);
        if (!made || !variant) {
            // Covers a variant returned with a false result; deleting a null pointer does nothing.
            delete variant;
            continue;
        }
        // The variant is tied to this document before it is wrapped and added.
        variant->setMarkShapeContainer(m_pMarkTools);
        variants.append(new MarkTool(variant));
        sources.append(i);
    }
    const bool removeSources = param->m_bDeleteSource;
    RestructureSelection([&](MarkShapeContainer& doc, QVector<MarkTool*>& removed) {
        if (removeSources) {
            // Sources are taken out from the highest index down, so earlier removals do not shift
            // later indices. With sources {2, 5}, index 5 goes first; taking 2 first would turn 5
            // into 4.
            for (int i = sources.size() - 1; i >= 0; --i)
                removed.append(doc.TakeAt(sources[i]));
        }
        for (MarkTool* variant : variants)
            doc.AddMarkTool(variant);
    });
}

void QRulerView::SetCurrentLayer(int layer)
{
    const Hold hold(this);
    if (layer == m_nCurrentLayer)
        return;
    // The current layer changes even when nothing is selected. Selected objects take the new layer
    // only if the operator answers yes.
    m_nCurrentLayer = layer;
    if (GetSelectedToolCnt() == 0)
        return;
    if (ModalSeam::AskYesNo(LanguageManager::GetLanText("提示"), LanguageManager::GetLanText("是否将当前对象的层号切换"),
                            this))
        SetSelectObjLayer(layer);
}

void QRulerView::SetSelectObjLayer(int layer)
{
    ChangeSelection([layer](MarkShapeContainer& doc) { doc.SetSelectObjLayer(layer); });
}

// The work flag shows at the repaint that follows: a widget paints only in
// its paint event, so the document draws into a picture of its own.
void QRulerView::SetSelectObjWorkType(int type)
{
    // Only work types 0 and 1 are accepted; any other value is ignored.
    if (type != 0 && type != 1)
        return;
    ChangeSelection([this, type](MarkShapeContainer& doc) {
        doc.SetSelectObjWorkType(type);
        // The widget size can be 0x0, and an image with a zero dimension is null and cannot be
        // painted on. expandedTo makes the image at least 1x1.
        QImage picture(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&picture);
        doc.DisplayTools(painter, this, type == 1);
    });
}

int QRulerView::GetSelectObjWorkType() const
{
    return m_pMarkTools->GetSelectedToolWorkType();
}

int QRulerView::GetToolLayer(int index) const
{
    // Returns -1 for an index outside the document or for a record without a tool.
    if (index < 0 || index >= m_pMarkTools->Size() || !(*m_pMarkTools)[index]->GetTool())
        return -1;
    return (*m_pMarkTools)[index]->GetTool()->GetLayerNumber();
}

int QRulerView::GetFirstSelectedToolIndex() const
{
    return m_pMarkTools->GetFirstSelectedIndex();
}

bool QRulerView::CanSplit() const
{
    const QVector<int> selected = m_pMarkTools->GetSelectedIndex();
    if (selected.isEmpty())
        return false;
    for (int index : selected) {
        IMarkToolBase* tool = (*m_pMarkTools)[index]->GetTool();
        if (!tool || !tool->CanSplit())
            return false;
    }
    return true;
}

bool QRulerView::CanUnCombine() const
{
    const QVector<int> selected = m_pMarkTools->GetSelectedIndex();
    return selected.size() == 1
        && (*m_pMarkTools)[selected.first()]->GetTool()->GetToolClassName() == MarkToolCombine::ClassName;
}

bool QRulerView::CanCombineCurve() const
{
    return m_pMarkTools->CanCombineCurve();
}
