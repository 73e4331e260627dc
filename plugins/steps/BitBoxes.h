#pragma once

#include <QCheckBox>
#include <QVector>

class QWidget;

// A row of 32 check boxes standing for the bits of a card word (bit n is
// the box named prefix + n), as the IO dialogs show masks and levels.
class BitBoxes
{
public:
    BitBoxes(QWidget* form, const QString& prefix);

    void Show(unsigned int word);
    unsigned int Word() const;
    QCheckBox* Box(int bit) const { return m_boxes.value(bit); }
    const QVector<QCheckBox*>& Boxes() const { return m_boxes; }

private:
    QVector<QCheckBox*> m_boxes;
};
