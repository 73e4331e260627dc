/*
 * Maps a 32-bit card word to and from check boxes found on a form by name, bit n going to the box
 * named prefix plus n.
 */
#include "BitBoxes.h"

#include <QWidget>

BitBoxes::BitBoxes(QWidget* form, const QString& prefix)
{
    for (int bit = 0; bit < 32; ++bit)
        m_boxes.append(form->findChild<QCheckBox*>(prefix + QString::number(bit)));
}

void BitBoxes::Show(unsigned int word)
{
    for (int bit = 0; bit < m_boxes.size(); ++bit)
        m_boxes[bit]->setChecked((word >> bit) & 1u);
}

unsigned int BitBoxes::Word() const
{
    unsigned int word = 0;
    // Checked boxes 0 and 3 give the word 9.
    for (int bit = 0; bit < m_boxes.size(); ++bit) {
        if (m_boxes[bit]->isChecked())
            word |= 1u << bit;
    }
    return word;
}
