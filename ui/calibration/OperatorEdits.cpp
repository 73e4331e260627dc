/*
 * Records which fields of a dialog the operator has changed. Spin boxes are handed to a FieldEdits
 * made with the dialog as its parent. Line edits, combo boxes and buttons are connected to their
 * change signal, which adds the widget to m_edited. IsEdited checks that set and then, for spin
 * boxes, asks FieldEdits. Value and Index return the shown value or the stored one according to
 * IsEdited.
 */
#include "OperatorEdits.h"

#include "FieldEdits.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>

// Made while the dialog has no fields yet: each spin box is watched once it
// is filled.
OperatorEdits::OperatorEdits(QWidget* dialog) : m_boxes(new FieldEdits(dialog)) {}

void OperatorEdits::Watch(QAbstractSpinBox* box)
{
    m_boxes->Watch(box);
}

void OperatorEdits::Watch(QLineEdit* edit)
{
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { MarkEdited(edit); });
}

void OperatorEdits::Watch(QComboBox* combo)
{
    // QOverload selects the int form of the signal.
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, combo] { MarkEdited(combo); });
}

void OperatorEdits::Watch(QAbstractButton* button)
{
    connect(button, &QAbstractButton::toggled, this, [this, button] { MarkEdited(button); });
}

bool OperatorEdits::IsEdited(const QWidget* field) const
{
    if (m_edited.contains(field))
        return true;
    // For any widget that is not a spin box, the cast gives null, so the result is false.
    const auto* box = qobject_cast<const QAbstractSpinBox*>(field);
    return box && m_boxes->Edited(box);
}

double OperatorEdits::Value(const QDoubleSpinBox* box, double stored) const
{
    return IsEdited(box) ? box->value() : stored;
}

int OperatorEdits::Index(const QComboBox* combo, int stored) const
{
    return IsEdited(combo) ? combo->currentIndex() : stored;
}
