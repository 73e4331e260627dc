#pragma once

#include <QObject>
#include <QSet>
#include <initializer_list>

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
class OperatorEdits : public QObject
{
    Q_OBJECT

public:
    explicit OperatorEdits(QObject* parent);

    // Starts watching; call once the fields show their stored values. A spin
    // box's value change counts as the operator's from then on, so the
    // program puts nothing into a watched spin box afterwards.
    void Watch(std::initializer_list<QWidget*> fields);

    bool IsEdited(const QWidget* field) const { return m_edited.contains(field); }
    bool AnyEdited() const { return !m_edited.isEmpty(); }
    // The field shows a stored value again and counts as untouched.
    void Forget(const QWidget* field);

    // The field's value when the operator edited it, else the stored one.
    int Value(const QSpinBox* field, int stored) const;
    double Value(const QDoubleSpinBox* field, double stored) const;
    int Index(const QComboBox* field, int stored) const;
    int Checked(const QAbstractButton* field, int stored) const;

signals:
    // The operator has finished typing into the field (Enter, or the focus
    // left it). Typing the value the field already holds changes nothing
    // the field reports, so whoever stores on value changes listens here too.
    void TypingFinished(QWidget* field);

private:
    void WatchSpinBox(QWidget* field);
    void Mark(QWidget* field);

    QSet<const QWidget*> m_edited;
    QSet<const QWidget*> m_typing;
};
