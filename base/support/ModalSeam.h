#pragma once

#include "IModalAnswerer.h"

class QAction;
class QMenu;
class QPoint;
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
    // The yes/no question (GUI thread only): true when the operator answers
    // Yes. `defaultButton` is the one Enter presses; none leaves the choice
    // to the box.
    static bool AskYesNo(const QString& title, const QString& text, QWidget* parent = nullptr,
                         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                         QMessageBox::Icon icon = QMessageBox::Question);
    // A box with one OK button that tells the operator something (GUI
    // thread only); returns once it is closed.
    static void Inform(const QString& title, const QString& text, QWidget* parent = nullptr,
                       QMessageBox::Icon icon = QMessageBox::Information);
    // Runs dialog.exec() (GUI thread only), or asks the answerer instead.
    static int ExecDialog(QDialog& dialog);
    // Runs menu.exec(at) (GUI thread only), or lets the answerer pick an
    // entry, which is then triggered as the menu would have triggered it.
    // The action picked, or null.
    static QAction* ExecMenu(QMenu& menu, const QPoint& at);
    // Asks for an existing file (GUI thread only); the path, or empty when
    // the operator cancelled.
    static QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter);

    // The operator is in the middle of something (GUI thread only): a box,
    // dialog, menu or file question of this seam is open, answered or not,
    // or the toolkit shows some other modal window or a popup. Whoever holds
    // a document while it is open runs a nested event loop, so requests from
    // outside that close, replace or switch documents must not be carried
    // out meanwhile.
    static bool OperatorIsEditing();
};
