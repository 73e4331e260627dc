/*
 * Clears the default and auto-default flags of every push button in the dialog, then makes only
 * the given OK the default.
 */
#include "EnterKey.h"

#include <QDialog>
#include <QPushButton>

void EnterKey::PressesOnly(QDialog& dialog, QPushButton* ok)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button == ok)
            continue;
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    if (ok)
        ok->setDefault(true);
}
