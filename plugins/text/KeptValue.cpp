/*
 * Each class keeps the box, the stored value and what the box showed after setValue, rounded or
 * clamped; Value compares the box with that.
 */
#include "KeptValue.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <cmath>

void KeptValue::Show(QDoubleSpinBox* box, double stored)
{
    m_pBox = box;
    m_dbStored = stored;
    // For NaN or infinity the range stays as it is.
    if (std::isfinite(stored)) {
        if (stored < box->minimum())
            box->setMinimum(stored);
        if (stored > box->maximum())
            box->setMaximum(stored);
    }
    box->setValue(stored);
    m_dbShown = box->value();
}

double KeptValue::Value() const
{
    if (!m_pBox)
        return m_dbStored;
    // Example: 1.234 in a two-decimal box shows 1.23, and unedited, Value gives 1.234.
    return m_pBox->value() == m_dbShown ? m_dbStored : m_pBox->value();
}

void KeptIntValue::Show(QSpinBox* box, int stored)
{
    m_pBox = box;
    m_nStored = stored;
    if (stored < box->minimum())
        box->setMinimum(stored);
    if (stored > box->maximum())
        box->setMaximum(stored);
    box->setValue(stored);
    m_nShown = box->value();
}

int KeptIntValue::Value() const
{
    if (!m_pBox)
        return m_nStored;
    return m_pBox->value() == m_nShown ? m_nStored : m_pBox->value();
}
