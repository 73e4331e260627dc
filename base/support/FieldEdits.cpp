/*
 * For each watched spin box, a Field keeps the text the box showed when filled and whether the
 * operator typed into it. textEdited starts an edit, valueChanged marks it as reported, and
 * editingFinished re-emits the value only when the edit reported nothing. Edited, and the Value
 * methods built on it, compare each box against its filled record.
 */
#include "FieldEdits.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

FieldEdits::FieldEdits(QWidget* fields) : QObject(fields)
{
    for (QAbstractSpinBox* box : fields->findChildren<QAbstractSpinBox*>())
        Watch(box);
}

void FieldEdits::Watch(QAbstractSpinBox* box)
{
    // A box that is already watched keeps its record, and its connections are not made a second
    // time.
    if (!box || m_fields.contains(box))
        return;
    m_fields.insert(box, Field{box->text()});
    if (auto* edit = box->findChild<QLineEdit*>()) {
        connect(edit, &QLineEdit::textEdited, this, [this, box] {
            Field& field = m_fields[box];
            field.typed = true;
            // Only the first key of an edit clears reported, so a value reported later in the same
            // edit still counts.
            if (!field.typing) {
                field.typing = true;
                field.reported = false;
            }
        });
    }
    const auto reported = [this, box] { m_fields[box].reported = true; };
    if (auto* real = qobject_cast<QDoubleSpinBox*>(box))
        connect(real, qOverload<double>(&QDoubleSpinBox::valueChanged), this, reported);
    else if (auto* whole = qobject_cast<QSpinBox*>(box))
        connect(whole, qOverload<int>(&QSpinBox::valueChanged), this, reported);
    connect(box, &QAbstractSpinBox::editingFinished, this, [this, box] { Finished(box); });
    connect(box, &QObject::destroyed, this, [this, box] { m_fields.remove(box); });
}

void FieldEdits::Finished(QAbstractSpinBox* box)
{
    Field& field = m_fields[box];
    // Example: stored 1.234 is shown as 1.23 in a box with two decimals; typing 1.23 changes no
    // value, reported stays false, and leaving the box emits valueChanged(1.23).
    const bool retyped = field.typing && !field.reported;
    field.typing = false;
    if (!retyped)
        return;
    // The typed value is the one the box held: nobody was told of it.
    if (auto* real = qobject_cast<QDoubleSpinBox*>(box))
        emit real->valueChanged(real->value());
    else if (auto* whole = qobject_cast<QSpinBox*>(box))
        emit whole->valueChanged(whole->value());
}

void FieldEdits::Filled()
{
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
        Filled(it.key());
}

void FieldEdits::Filled(const QAbstractSpinBox* box)
{
    auto it = m_fields.find(box);
    if (it != m_fields.end())
        *it = Field{box->text()};
}

bool FieldEdits::Edited(const QAbstractSpinBox* box) const
{
    const auto it = m_fields.constFind(box);
    // typed stays set after the operator leaves the box, and stepping changes the text, so either
    // counts as an edit until Filled resets the record.
    return it != m_fields.constEnd() && (it->typed || box->text() != it->filledText);
}

double FieldEdits::Value(const QDoubleSpinBox* box, double stored) const
{
    return Edited(box) ? box->value() : stored;
}

int FieldEdits::Value(const QSpinBox* box, int stored) const
{
    return Edited(box) ? box->value() : stored;
}

double FieldEdits::ValueInRange(const QDoubleSpinBox* box, double stored) const
{
    // Example: stored 150 in a box with a range of 0 to 100 gives 100 when the box was not edited.
    return Edited(box) ? box->value() : qBound(box->minimum(), stored, box->maximum());
}
