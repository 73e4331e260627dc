#include "KeptValue.h"

#include "FieldEdits.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <cmath>

namespace {
const char* const kEditsName = "orbiskKeptNumberEdits";

// The box's own watch on the operator's typing, made with its first kept
// number; it also hands on a typed value equal to the shown one, so a
// dialog that stores on every change takes it too.
FieldEdits* EditsOf(QAbstractSpinBox* box)
{
    if (auto* edits = box->findChild<QObject*>(QLatin1String(kEditsName), Qt::FindDirectChildrenOnly))
        return static_cast<FieldEdits*>(edits);
    auto* edits = new FieldEdits(box);
    edits->setObjectName(QLatin1String(kEditsName));
    edits->Watch(box);
    return edits;
}

template <typename Box, typename T>
void Widen(Box* box, T stored)
{
    if (stored < box->minimum())
        box->setMinimum(stored);
    if (stored > box->maximum())
        box->setMaximum(stored);
}
}

template <typename Box, typename T>
void KeptNumber<Box, T>::Show(Box* box, T stored)
{
    // A real that is no number has no place in a range.
    if (std::isfinite(double(stored)))
        Widen(box, stored);
    ShowInRange(box, stored);
}

template <typename Box, typename T>
void KeptNumber<Box, T>::ShowInRange(Box* box, T stored)
{
    m_pBox = box;
    m_Stored = stored;
    m_pEdits = EditsOf(box);
    box->setValue(stored);
    m_pEdits->Filled(box);
}

template <typename Box, typename T>
bool KeptNumber<Box, T>::Edited() const
{
    return m_pEdits && m_pEdits->Edited(m_pBox);
}

template <typename Box, typename T>
T KeptNumber<Box, T>::Value() const
{
    return m_pEdits ? m_pEdits->Value(m_pBox, m_Stored) : m_Stored;
}

template class KeptNumber<QDoubleSpinBox, double>;
template class KeptNumber<QSpinBox, int>;

void KeptIndex::Show(QComboBox* box, int stored)
{
    Show(box, stored, stored >= 0 && stored < box->count() ? stored : -1);
}

void KeptIndex::Show(QComboBox* box, int stored, int index)
{
    m_pBox = box;
    m_nStored = stored;
    box->setCurrentIndex(index);
    m_nShown = box->currentIndex();
}

int KeptIndex::Value() const
{
    if (!m_pBox || m_pBox->currentIndex() == m_nShown)
        return m_nStored;
    return m_pBox->currentIndex();
}
