#pragma once

class QDialog;
class QPushButton;

// Which button Enter in a field of a dialog presses. Left to itself a dialog
// presses its first auto-default button, which may move an axis or the
// scanner, switch an output, start a marking or write a system file; a
// window that has such buttons says instead which one it is: its OK, or none.
namespace EnterKey {

// No push button of the dialog is pressed by Enter any more, except ok when
// it is given: Enter in any field is then that OK. Call it once every button
// of the dialog exists.
void PressesOnly(QDialog& dialog, QPushButton* ok);

}
