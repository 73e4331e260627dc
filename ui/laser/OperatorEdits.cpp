#include "OperatorEdits.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

OperatorEdits::OperatorEdits(QObject* parent) : QObject(parent)
{
}

void OperatorEdits::Watch(std::initializer_list<QWidget*> fields)
{
    for (QWidget* field : fields) {
        if (auto* button = qobject_cast<QAbstractButton*>(field))
            connect(button, &QAbstractButton::clicked, this, [this, field] { Mark(field); });
        else if (auto* combo = qobject_cast<QComboBox*>(field))
            connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this, field] { Mark(field); });
        else
            WatchSpinBox(field);
    }
}

void OperatorEdits::WatchSpinBox(QWidget* field)
{
    // A step (arrow key, arrow button, wheel) changes the value without typing.
    const auto stepped = [this, field] { Mark(field); };
    if (auto* box = qobject_cast<QSpinBox*>(field))
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, stepped);
    else if (auto* box = qobject_cast<QDoubleSpinBox*>(field))
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, stepped);
    else
        return;
    auto* spin = static_cast<QAbstractSpinBox*>(field);
    // Retyping the shown text changes no value; only the editor sees the keys.
    if (auto* editor = spin->findChild<QLineEdit*>()) {
        connect(editor, &QLineEdit::textEdited, this, [this, field] {
            m_typing.insert(field);
            Mark(field);
        });
    }
    connect(spin, &QAbstractSpinBox::editingFinished, this, [this, field] {
        if (m_typing.remove(field))
            emit TypingFinished(field);
    });
}

void OperatorEdits::Mark(QWidget* field)
{
    m_edited.insert(field);
}

void OperatorEdits::Forget(const QWidget* field)
{
    m_edited.remove(field);
    m_typing.remove(field);
}

int OperatorEdits::Value(const QSpinBox* field, int stored) const
{
    return IsEdited(field) ? field->value() : stored;
}

double OperatorEdits::Value(const QDoubleSpinBox* field, double stored) const
{
    return IsEdited(field) ? field->value() : stored;
}

int OperatorEdits::Index(const QComboBox* field, int stored) const
{
    return IsEdited(field) ? field->currentIndex() : stored;
}

int OperatorEdits::Checked(const QAbstractButton* field, int stored) const
{
    if (!IsEdited(field))
        return stored;
    return field->isChecked() ? 1 : 0;
}
