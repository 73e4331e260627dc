#pragma once

class QAbstractSpinBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

// Shows a stored value in a spin box without changing it behind the
// operator's back: the range widens to hold a value outside it, and Value()
// gives the stored value back exactly (unrounded) unless the operator
// edited the box. Typing into it counts as an edit even when the typed text
// is what the box showed, so that what the operator confirms is stored.
class KeptValue
{
public:
    void Show(QDoubleSpinBox* box, double stored);
    // Shows the value the box's range comes nearest to, still keeping the
    // stored one.
    void ShowInRange(QDoubleSpinBox* box, double stored);
    double Value() const;
    bool Edited() const;

private:
    QDoubleSpinBox* m_pBox = nullptr;
    double m_dbStored = 0;
    double m_dbShown = 0;
};

// The same for whole numbers.
class KeptIntValue
{
public:
    void Show(QSpinBox* box, int stored);
    void ShowInRange(QSpinBox* box, int stored);
    int Value() const;
    bool Edited() const;

private:
    QSpinBox* m_pBox = nullptr;
    int m_nStored = 0;
    int m_nShown = 0;
};

// A stored code shown as the index of a list: a code the list has no entry
// for shows no entry and is kept until the operator picks one.
class KeptIndex
{
public:
    void Show(QComboBox* box, int stored);
    // A code the list shows as the entry at index (as a flag shown by its
    // "not 0" entry): the code is kept until the operator picks another.
    void Show(QComboBox* box, int stored, int index);
    int Value() const;

private:
    QComboBox* m_pBox = nullptr;
    int m_nStored = 0;
    int m_nShown = -1;
};

// Whether the operator has typed into the box since a Kept value was shown
// in it; it starts watching with the first Show.
bool OperatorTyped(const QAbstractSpinBox* box);
