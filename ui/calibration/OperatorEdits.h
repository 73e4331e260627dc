#pragma once

#include <QObject>
#include <QSet>

class FieldEdits;
class QAbstractButton;
class QAbstractSpinBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QWidget;

// The fields of a dialog the operator has changed since the dialog filled
// them. A stored value a field cannot show (beyond its range or decimals, a
// code with no list entry) stays as stored unless the operator edits that
// field, so an untouched confirmation changes nothing. An edit is any change
// of the field once watched, never a comparison with the shown text: a value
// typed as it is shown is still the operator's value. Spin boxes are watched
// by the program's FieldEdits; the other kinds of field here.
class OperatorEdits : public QObject
{
    Q_OBJECT
public:
    // The dialog whose fields are watched; it owns what watches them.
    explicit OperatorEdits(QWidget* dialog);

    // Watched once the field shows its stored value: a spin box's text or
    // value, a line edit's text, a combo box's choice, a check box's state.
    void Watch(QAbstractSpinBox* box);
    void Watch(QLineEdit* edit);
    void Watch(QComboBox* combo);
    void Watch(QAbstractButton* button);

    // What the dialog puts into a field on the operator's behalf counts as
    // the operator's edit.
    void MarkEdited(const QWidget* field) { m_edited.insert(field); }
    bool IsEdited(const QWidget* field) const;

    // The field's value once edited, else the stored one.
    double Value(const QDoubleSpinBox* box, double stored) const;
    int Index(const QComboBox* combo, int stored) const;

private:
    FieldEdits* m_boxes;
    QSet<const QWidget*> m_edited;
};
