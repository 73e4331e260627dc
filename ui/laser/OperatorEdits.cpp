/*
 * Records which dialog fields the operator has changed and answers reads of them. Buttons and
 * combo boxes are marked in m_chosen from their clicked and activated signals, while spin boxes
 * are handed to FieldEdits. Watch must run once the fields show their stored values. After that,
 * Value, Index and Checked return a field's content only for an edited field, and the caller's
 * stored value otherwise.
 */
#include "OperatorEdits.h"

#include "FieldEdits.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

OperatorEdits::OperatorEdits(QWidget* dialog) : QObject(dialog), m_pSpinBoxes(new FieldEdits(dialog))
{
}

void OperatorEdits::Watch(std::initializer_list<QWidget*> fields)
{
    for (QWidget* field : fields) {
        m_watched.insert(field);
        if (auto* button = qobject_cast<QAbstractButton*>(field)) {
            connect(button, &QAbstractButton::clicked, this, [this, field] { m_chosen.insert(field); });
        } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
            connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this, field] { m_chosen.insert(field); });
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
            m_pSpinBoxes->Watch(spin);
            m_pSpinBoxes->Filled(spin);
        }
    }
}

bool OperatorEdits::IsEdited(const QWidget* field) const
{
    // A spin box counts as edited only while it is watched, and FieldEdits decides whether its
    // text changed.
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(field))
        return m_watched.contains(field) && m_pSpinBoxes->Edited(spin);
    return m_chosen.contains(field);
}

bool OperatorEdits::AnyEdited() const
{
    for (const QWidget* field : m_watched) {
        if (IsEdited(field))
            return true;
    }
    return false;
}

int OperatorEdits::Value(const QSpinBox* field, int stored) const
{
    return m_watched.contains(field) ? m_pSpinBoxes->Value(field, stored) : stored;
}

double OperatorEdits::Value(const QDoubleSpinBox* field, double stored) const
{
    return m_watched.contains(field) ? m_pSpinBoxes->Value(field, stored) : stored;
}

int OperatorEdits::Index(const QComboBox* field, int stored) const
{
    return IsEdited(field) ? field->currentIndex() : stored;
}

int OperatorEdits::Checked(const QAbstractButton* field, int stored) const
{
    if (!IsEdited(field))
        return stored;
    // Gives 1 or 0, so the result fits a setting stored as an int.
    return field->isChecked() ? 1 : 0;
}
