/*
 * Records which dialog fields the operator changed. Each Watch overload adds the field to the
 * watched set that AnyEdited walks, and every kind except spin boxes also hooks its change signals
 * into the edited set. Spin boxes are tracked by a FieldEdits helper, which IsEdited asks only for
 * them. The readers fall back to the stored value for any field left untouched.
 */
#include "OperatorEdits.h"

#include "FieldEdits.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

// Both this object and the helper are children of the dialog, so they go when the dialog goes.
OperatorEdits::OperatorEdits(QWidget* dialog) : QObject(dialog), m_pSpinBoxes(new FieldEdits(dialog))
{
}

void OperatorEdits::Watch(QAbstractSpinBox* box)
{
    m_watched.insert(box);
    m_pSpinBoxes->Watch(box);
    m_pSpinBoxes->Filled(box);
}

void OperatorEdits::Watch(QLineEdit* edit)
{
    m_watched.insert(edit);
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { MarkEdited(edit); });
}

void OperatorEdits::Watch(QComboBox* combo)
{
    m_watched.insert(combo);
    const auto mark = [this, combo] { MarkEdited(combo); };
    // activated catches picking the entry already shown, which changes no index;
    // currentIndexChanged catches changes made by code.
    connect(combo, QOverload<int>::of(&QComboBox::activated), this, mark);
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, mark);
}

void OperatorEdits::Watch(QAbstractButton* button)
{
    m_watched.insert(button);
    const auto mark = [this, button] { MarkEdited(button); };
    // clicked catches a click on the choice already made; toggled catches setChecked from code.
    connect(button, &QAbstractButton::clicked, this, mark);
    connect(button, &QAbstractButton::toggled, this, mark);
}

void OperatorEdits::Watch(std::initializer_list<QWidget*> fields)
{
    for (QWidget* field : fields) {
        // Spin boxes are tried first; a widget of none of the four kinds, or a null pointer, is
        // skipped unwatched.
        if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
            Watch(box);
        else if (auto* edit = qobject_cast<QLineEdit*>(field))
            Watch(edit);
        else if (auto* combo = qobject_cast<QComboBox*>(field))
            Watch(combo);
        else if (auto* button = qobject_cast<QAbstractButton*>(field))
            Watch(button);
    }
}

bool OperatorEdits::IsEdited(const QWidget* field) const
{
    if (m_edited.contains(field))
        return true;
    const auto* box = qobject_cast<const QAbstractSpinBox*>(field);
    return box && m_pSpinBoxes->Edited(box);
}

bool OperatorEdits::AnyEdited() const
{
    for (const QWidget* field : m_watched) {
        if (IsEdited(field))
            return true;
    }
    return false;
}

int OperatorEdits::Value(const QSpinBox* box, int stored) const
{
    // A box of range 0 to 100 filled with a stored 250 shows 100, yet left untouched it returns
    // 250.
    return IsEdited(box) ? box->value() : stored;
}

double OperatorEdits::Value(const QDoubleSpinBox* box, double stored) const
{
    return IsEdited(box) ? box->value() : stored;
}

int OperatorEdits::Index(const QComboBox* combo, int stored) const
{
    return IsEdited(combo) ? combo->currentIndex() : stored;
}

int OperatorEdits::Checked(const QAbstractButton* button, int stored) const
{
    if (!IsEdited(button))
        return stored;
    return button->isChecked() ? 1 : 0;
}
