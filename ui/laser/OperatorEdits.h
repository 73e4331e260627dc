#pragma once

#include <QObject>
#include <QSet>
#include <initializer_list>

class FieldEdits;
class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QWidget;

// Which fields of a dialog the operator has changed by hand. Typing into a
// spin box counts (also retyping the very text it shows), and so do stepping
// it, clicking a check or radio button and choosing a combo box entry; values
// the program puts into a field do not. A dialog takes a field's value only
// when the operator edited it, so a stored value that the field cannot show
// (beyond its range or decimals, a code without a list entry) stays as it is
// stored, and an untouched dialog stores nothing new.
//
// Spin boxes are left to FieldEdits, which also reports a retyped value that
// changed nothing to whoever stores on value changes.
class OperatorEdits : public QObject
{
public:
    // Every spin box of the dialog reports retyped values from now on.
    explicit OperatorEdits(QWidget* dialog);

    // Starts watching; call once the fields show their stored values. A spin
    // box the program fills afterwards counts as edited.
    void Watch(std::initializer_list<QWidget*> fields);

    bool IsEdited(const QWidget* field) const;
    bool AnyEdited() const;

    // The field's value when the operator edited it, else the stored one.
    int Value(const QSpinBox* field, int stored) const;
    double Value(const QDoubleSpinBox* field, double stored) const;
    int Index(const QComboBox* field, int stored) const;
    int Checked(const QAbstractButton* field, int stored) const;

private:
    FieldEdits* m_pSpinBoxes;
    QSet<const QWidget*> m_watched;
    // Buttons clicked and combo boxes chosen from.
    QSet<const QWidget*> m_chosen;
};
