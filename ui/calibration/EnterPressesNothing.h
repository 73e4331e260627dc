#pragma once

#include <QPushButton>
#include <QWidget>

// A calibration window without an OK of its own, or whose OK marks, sends to
// the card or writes the machine's files at once: Enter after typing a value
// presses none of its buttons, neither the one with the focus nor the first
// one a dialog would make its default.
inline void EnterPressesNothing(QWidget& window)
{
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}
