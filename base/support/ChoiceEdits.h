#pragma once

#include <QObject>
#include <QSet>

class QAbstractButton;
class QComboBox;

// Which choices of a dialog the operator has made since they showed their
// stored values: an entry picked (also the one shown) or a button clicked.
// A dialog that takes its values when it is confirmed takes a choice only
// once it was made, so a stored code without an entry survives an untouched
// OK. Number fields are FieldEdits' part.
class ChoiceEdits : public QObject
{
public:
    explicit ChoiceEdits(QObject* parent);

    // Call once the field shows its stored value; later changes count as edits.
    void Watch(QComboBox* field);
    void Watch(QAbstractButton* field);
    bool Edited(const QObject* field) const;

    // The entry picked once the list was edited, else the stored code.
    int TakeIndex(const QComboBox* field, int stored) const;

private:
    QSet<const QObject*> m_edited;
};
