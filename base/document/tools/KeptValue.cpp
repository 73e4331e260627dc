#include "KeptValue.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <cmath>

namespace {
// Kept on the box itself, so a box outlives nothing it points to.
const char* const kTyped = "orbiskOperatorTyped";
const char* const kWatched = "orbiskTypingWatched";

// A spin box changes its value by itself while it is being typed into (and
// not at all when the typed text is the one it showed), so the typing is
// watched on its editor: only the operator's keys and pastes edit it there.
void WatchTyping(QAbstractSpinBox* box)
{
    box->setProperty(kTyped, false);
    if (box->property(kWatched).toBool())
        return;
    box->setProperty(kWatched, true);
    if (QLineEdit* editor = box->findChild<QLineEdit*>())
        QObject::connect(editor, &QLineEdit::textEdited, box, [box] { box->setProperty(kTyped, true); });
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

bool OperatorTyped(const QAbstractSpinBox* box)
{
    return box && box->property(kTyped).toBool();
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
    WatchTyping(box);
    box->setValue(stored);
    m_Shown = box->value();
}

template <typename Box, typename T>
bool KeptNumber<Box, T>::Edited() const
{
    return m_pBox && (OperatorTyped(m_pBox) || m_pBox->value() != m_Shown);
}

template <typename Box, typename T>
T KeptNumber<Box, T>::Value() const
{
    return Edited() ? m_pBox->value() : m_Stored;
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
