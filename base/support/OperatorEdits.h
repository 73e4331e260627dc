#pragma once

#include <QObject>
#include <QSet>

class QAbstractButton;
class QAbstractSpinBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QWidget;

// Which fields of a dialog the operator has edited since they showed their
// stored values: typed into (also when the text typed equals the text shown,
// which changes no value), stepped, picked or clicked. A dialog that takes
// its values when it is confirmed takes a field's value only once it was
// edited, so a stored value the field cannot show (more decimals than it
// has, beyond its range, a code without an entry) survives an untouched OK.
class OperatorEdits : public QObject
{
public:
    explicit OperatorEdits(QObject* parent);

    // Call once the field shows its stored value; later changes count as edits.
    void Watch(QAbstractSpinBox* field);
    void Watch(QComboBox* field);
    void Watch(QAbstractButton* field);
    bool Edited(const QObject* field) const;

    // The field's value once it was edited, else the stored one.
    double Take(const QDoubleSpinBox* field, double stored) const;
    int Take(const QSpinBox* field, int stored) const;
    // The entry picked once the list was edited, else the stored code.
    int TakeIndex(const QComboBox* field, int stored) const;

    // For dialogs that take each value as it changes: a value the operator
    // ends typing (Enter, or leaving the field) is announced again through
    // the field's valueChanged when the typing left it unchanged, so the
    // text typed is taken also when it is the text shown.
    static void AnnounceTypedValues(QWidget* dialog);

private:
    QSet<const QObject*> m_edited;
};
