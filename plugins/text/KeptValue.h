#pragma once

class QDoubleSpinBox;
class QSpinBox;

// Shows a stored value in a spin box without changing it behind the
// operator's back: the range widens to hold a value outside it, and Value()
// gives the stored value back exactly (unrounded) unless the operator
// changed what the box shows.
class KeptValue
{
public:
    void Show(QDoubleSpinBox* box, double stored);
    double Value() const;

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
    int Value() const;

private:
    QSpinBox* m_pBox = nullptr;
    int m_nStored = 0;
    int m_nShown = 0;
};
