#include "ChoiceEdits.h"

#include <QAbstractButton>
#include <QComboBox>

ChoiceEdits::ChoiceEdits(QObject* parent) : QObject(parent)
{
}

void ChoiceEdits::Watch(QComboBox* field)
{
    const auto mark = [this, field] { m_edited.insert(field); };
    // Picking the entry already shown is an edit too.
    connect(field, QOverload<int>::of(&QComboBox::activated), this, mark);
    connect(field, QOverload<int>::of(&QComboBox::currentIndexChanged), this, mark);
}

void ChoiceEdits::Watch(QAbstractButton* field)
{
    const auto mark = [this, field] { m_edited.insert(field); };
    // Clicking the choice already made is an edit too.
    connect(field, &QAbstractButton::clicked, this, mark);
    connect(field, &QAbstractButton::toggled, this, mark);
}

bool ChoiceEdits::Edited(const QObject* field) const
{
    return m_edited.contains(field);
}

int ChoiceEdits::TakeIndex(const QComboBox* field, int stored) const
{
    return Edited(field) ? field->currentIndex() : stored;
}
