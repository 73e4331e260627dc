#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QAbstractSpinBox;
class QDoubleSpinBox;
class QSpinBox;
class QWidget;

// Keeps what the operator types into spin boxes from being lost.
//
// A spin box reports a value only when it differs from the one it holds, and
// it holds what it shows, not what was stored: a stored value with more
// decimals than the box shows, or beyond its range, or a box left empty that
// still holds an old value. Typing the shown text into such a box reports
// nothing, so the typed value would never reach the record; and a dialog
// that reads every box at OK would store the rounded or clamped value of a
// field nobody touched. So:
// - when the operator leaves a box (focus or Enter) after typing a value
//   that changed nothing, valueChanged is emitted with it, and handlers that
//   write on every change take it like any other;
// - it knows which boxes the operator typed into or stepped since the
//   program filled them, so a dialog that reads its boxes at OK takes only
//   those and keeps every other stored value as it was.
class FieldEdits : public QObject
{
public:
    // Watches every spin box inside the widget so far; the widget owns this.
    explicit FieldEdits(QWidget* fields);

    void Watch(QAbstractSpinBox* box);

    // The program has filled the boxes: what they show now is the stored
    // value, and earlier edits count no more.
    void Filled();
    void Filled(const QAbstractSpinBox* box);

    // Typed into (also the text it showed) or stepped since it was filled.
    bool Edited(const QAbstractSpinBox* box) const;
    // The box's value when the operator edited it, else the stored one.
    double Value(const QDoubleSpinBox* box, double stored) const;
    int Value(const QSpinBox* box, int stored) const;
    // The same, where a stored value beyond the box's range is to be taken
    // as the box shows it: held to the range, its decimals kept.
    double ValueInRange(const QDoubleSpinBox* box, double stored) const;

private:
    struct Field {
        QString filledText;
        bool typed = false;
        // Between the first key of an edit and leaving the box: whether
        // the box reported a value in that time.
        bool typing = false;
        bool reported = false;
    };
    void Finished(QAbstractSpinBox* box);

    QHash<const QAbstractSpinBox*, Field> m_fields;
};
