#include "OperatorEdits.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include <memory>
#include <optional>

namespace {
// The text field inside a spin box; typing goes there.
QLineEdit* TextOf(QAbstractSpinBox* field)
{
    return field->findChild<QLineEdit*>();
}

// Announces the value again when typing ended without changing it.
template <class Box, class Value>
void AnnounceWhenUnchanged(Box* field, void (Box::*changed)(Value))
{
    QLineEdit* text = TextOf(field);
    if (!text)
        return;
    // The value the field held when the operator began to type; none while
    // no typing is under way.
    auto before = std::make_shared<std::optional<Value>>();
    QObject::connect(text, &QLineEdit::textEdited, field, [field, before] {
        if (!*before)
            *before = field->value();
    });
    QObject::connect(field, &QAbstractSpinBox::editingFinished, field, [field, before, changed] {
        if (!*before)
            return;
        const bool unchanged = **before == field->value();
        before->reset();
        if (unchanged)
            emit(field->*changed)(field->value());
    });
}
}

OperatorEdits::OperatorEdits(QObject* parent) : QObject(parent)
{
}

void OperatorEdits::Watch(QAbstractSpinBox* field)
{
    const auto mark = [this, field] { m_edited.insert(field); };
    if (QLineEdit* text = TextOf(field))
        connect(text, &QLineEdit::textEdited, this, mark);
    if (auto* whole = qobject_cast<QSpinBox*>(field))
        connect(whole, QOverload<int>::of(&QSpinBox::valueChanged), this, mark);
    else if (auto* decimal = qobject_cast<QDoubleSpinBox*>(field))
        connect(decimal, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, mark);
    else if (auto* moment = qobject_cast<QDateTimeEdit*>(field))
        connect(moment, &QDateTimeEdit::dateTimeChanged, this, mark);
}

void OperatorEdits::Watch(QComboBox* field)
{
    const auto mark = [this, field] { m_edited.insert(field); };
    // Picking the entry already shown is an edit too.
    connect(field, QOverload<int>::of(&QComboBox::activated), this, mark);
    connect(field, QOverload<int>::of(&QComboBox::currentIndexChanged), this, mark);
}

void OperatorEdits::Watch(QAbstractButton* field)
{
    const auto mark = [this, field] { m_edited.insert(field); };
    // Clicking the choice already made is an edit too.
    connect(field, &QAbstractButton::clicked, this, mark);
    connect(field, &QAbstractButton::toggled, this, mark);
}

bool OperatorEdits::Edited(const QObject* field) const
{
    return m_edited.contains(field);
}

double OperatorEdits::Take(const QDoubleSpinBox* field, double stored) const
{
    return Edited(field) ? field->value() : stored;
}

int OperatorEdits::Take(const QSpinBox* field, int stored) const
{
    return Edited(field) ? field->value() : stored;
}

int OperatorEdits::TakeIndex(const QComboBox* field, int stored) const
{
    return Edited(field) ? field->currentIndex() : stored;
}

void OperatorEdits::AnnounceTypedValues(QWidget* dialog)
{
    for (QSpinBox* field : dialog->findChildren<QSpinBox*>())
        AnnounceWhenUnchanged(field, QOverload<int>::of(&QSpinBox::valueChanged));
    for (QDoubleSpinBox* field : dialog->findChildren<QDoubleSpinBox*>())
        AnnounceWhenUnchanged(field, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
}
