// The marking order as the operator renumbers it in sort mode.
#include "MarkShapeContainer.h"

#include "LanguageManager.h"
#include "ModalSeam.h"
#include "QRulerView.h"

#include <numeric>
#include <optional>

void MarkShapeContainer::ResetSortList()
{
    m_vSortList.resize(m_vMarkTools.size());
    std::iota(m_vSortList.begin(), m_vSortList.end(), 0);
    m_nSortIndex = 0;
    m_nLastSortIndex = -1;
}

void MarkShapeContainer::KeepSortListInStep()
{
    if (m_vSortList.size() != m_vMarkTools.size())
        ResetSortList();
}

int MarkShapeContainer::SortBoxAt(QPoint windowPoint, QRulerView* view) const
{
    if (!view)
        return -1;
    for (int i = 0; i < m_vMarkTools.size(); ++i) {
        if (GetSortRect(m_vMarkTools[i], view).contains(windowPoint))
            return i;
    }
    return -1;
}

// The last remaining tool keeps the last position, and a second click on
// the tool just numbered counts once.
void MarkShapeContainer::ChangeSequence(QPoint windowPoint, QRulerView* view)
{
    KeepSortListInStep();
    const int clicked = SortBoxAt(windowPoint, view);
    if (clicked < 0)
        return;
    if (m_nSortIndex >= m_vMarkTools.size() - 1 || clicked == m_nLastSortIndex)
        return;
    const int old = m_vSortList[clicked];
    for (int i = 0; i < m_vSortList.size(); ++i) {
        if (i != clicked && m_vSortList[i] >= m_nSortIndex && m_vSortList[i] < old)
            ++m_vSortList[i];
    }
    m_vSortList[clicked] = m_nSortIndex;
    m_nLastSortIndex = clicked;
    ++m_nSortIndex;
}

int MarkShapeContainer::SortObj(QPoint windowPoint, QRulerView* view)
{
    KeepSortListInStep();
    if (SortBoxAt(windowPoint, view) >= 0) {
        ResetSortList();
        ChangeSequence(windowPoint, view);
        return 0;
    }
    if (!ModalSeam::AskYesNo(LanguageManager::GetLanText("确认排序"), LanguageManager::GetLanText("是否应用刚才排序"),
                             view, QMessageBox::No))
        return 2;
    // The list in step holds every position once, so no place stays empty.
    QVector<MarkTool*> ordered(m_vMarkTools.size());
    for (int i = 0; i < m_vMarkTools.size(); ++i)
        ordered[m_vSortList[i]] = m_vMarkTools[i];
    std::optional<QRulerView::PaintLocker> lock;
    if (m_pOwerView)
        lock.emplace(m_pOwerView->GetPaintLock());
    m_vMarkTools = ordered;
    return 1;
}
