// The marking order as the operator renumbers it in sort mode.
#include "MarkShapeContainer.h"

#include <numeric>

void MarkShapeContainer::ResetSortList()
{
    m_vSortList.resize(m_vMarkTools.size());
    std::iota(m_vSortList.begin(), m_vSortList.end(), 0);
    m_nSortIndex = 0;
    m_nLastSortIndex = -1;
}
