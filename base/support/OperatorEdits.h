#pragma once

#include <QObject>
#include <QSet>
#include <initializer_list>

class FieldEdits;
class QAbstractButton;
class QAbstractSpinBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QWidget;

// Which fields of a dialog the operator has changed since the dialog filled
// them. A dialog that takes its values when it is confirmed takes a field's
// value only once it was edited, so a stored value the field cannot show
// (beyond its range or decimals, a code with no list entry) stays as stored
// and an untouched confirmation stores nothing new.
//
// An edit is any change of a watched field, never a comparison with the
// shown text: typing the text a box shows, picking the entry already shown
// and clicking the choice already made are edits too, and so is what the
// dialog puts into a field on the operator's behalf once it is watched.
// Spin boxes are left to FieldEdits, which also reports a retyped value that
// changed nothing to whoever stores on value changes.
class OperatorEdits : public QObject
{
public:
    // The dialog whose fields are watched; it owns what watches them. Every
    // spin box it has so far reports retyped values from now on.
    explicit OperatorEdits(QWidget* dialog);

    // Watched from now on; call once the field shows its stored value.
    void Watch(QAbstractSpinBox* box);
    void Watch(QLineEdit* edit);
    void Watch(QComboBox* combo);
    void Watch(QAbstractButton* button);
    void Watch(std::initializer_list<QWidget*> fields);

    // What the dialog works out for the operator (a calculated value) counts
    // as his edit.
    void MarkEdited(const QWidget* field) { m_edited.insert(field); }
    bool IsEdited(const QWidget* field) const;
    bool AnyEdited() const;

    // The field's value once edited, else the stored one.
    int Value(const QSpinBox* box, int stored) const;
    double Value(const QDoubleSpinBox* box, double stored) const;
    int Index(const QComboBox* combo, int stored) const;
    int Checked(const QAbstractButton* button, int stored) const;

private:
    FieldEdits* m_pSpinBoxes;
    QSet<const QWidget*> m_watched;
    QSet<const QWidget*> m_edited;
};
