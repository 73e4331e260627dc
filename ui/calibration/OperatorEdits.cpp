#include "OperatorEdits.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

void OperatorEdits::Watch(QAbstractSpinBox* box)
{
    // The box's text changes by typing; steps and arrows set the value with
    // the text's signals blocked.
    if (QLineEdit* text = box->findChild<QLineEdit*>())
        connect(text, &QLineEdit::textChanged, this, [this, box] { MarkEdited(box); });
    if (auto* real = qobject_cast<QDoubleSpinBox*>(box))
        connect(real, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this, box] { MarkEdited(box); });
    else if (auto* whole = qobject_cast<QSpinBox*>(box))
        connect(whole, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, box] { MarkEdited(box); });
}

void OperatorEdits::Watch(QLineEdit* edit)
{
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { MarkEdited(edit); });
}

void OperatorEdits::Watch(QComboBox* combo)
{
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, combo] { MarkEdited(combo); });
}

void OperatorEdits::Watch(QAbstractButton* button)
{
    connect(button, &QAbstractButton::toggled, this, [this, button] { MarkEdited(button); });
}

double OperatorEdits::Value(const QDoubleSpinBox* box, double stored) const
{
    return IsEdited(box) ? box->value() : stored;
}

int OperatorEdits::Index(const QComboBox* combo, int stored) const
{
    return IsEdited(combo) ? combo->currentIndex() : stored;
}
