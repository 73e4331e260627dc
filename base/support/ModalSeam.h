#pragma once

#include "IModalAnswerer.h"

class QWidget;

// Every modal message box and dialog goes through here. Without an installed
// answerer it shows the real thing and waits for the operator; with one, the
// answerer decides, so no test ever waits for a person.
class ModalSeam
{
public:
    // Installs an answerer (not owned); nullptr restores the real boxes.
    static void Install(IModalAnswerer* answerer);
    static IModalAnswerer* Installed();

    // Shows the box modally (GUI thread only) and returns the index of the
    // pressed custom button, or the standard button code.
    static int ShowMessageBox(const MessageBoxRequest& request, QWidget* parent = nullptr);
    // Runs dialog.exec() (GUI thread only), or asks the answerer instead.
    static int ExecDialog(QDialog& dialog);
};
