#pragma once

class FieldEdits;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

// Shows a stored number in a spin box without changing it behind the
// operator's back: Value() gives the stored number back exactly (unrounded,
// or beyond the box's range) unless the operator edited the box. Typing into
// it counts as an edit even when the typed text is what the box showed, so
// that what the operator confirms is stored (the box's FieldEdits tells).
template <typename Box, typename T>
class KeptNumber
{
public:
    // The range widens to hold a stored number outside it.
    void Show(Box* box, T stored);
    // The box shows the number its range comes nearest to.
    void ShowInRange(Box* box, T stored);
    T Value() const;
    bool Edited() const;

private:
    Box* m_pBox = nullptr;
    FieldEdits* m_pEdits = nullptr;
    T m_Stored{};
};

using KeptValue = KeptNumber<QDoubleSpinBox, double>;
using KeptIntValue = KeptNumber<QSpinBox, int>;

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
