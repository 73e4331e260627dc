#pragma once

class QDialog;
class QPushButton;

// Which button Enter in a field of a dialog presses. Left to itself a dialog
// presses its first auto-default button, which may move an axis, switch an
// output or write a system file; the windows of the machine and the laser
// say instead which one it is: their OK, or none.
namespace EnterKey {

// No push button of the dialog is pressed by Enter any more, except ok when
// it is given: Enter in any field is then that OK. Call it once every button
// of the dialog exists.
void PressesOnly(QDialog& dialog, QPushButton* ok);

}
