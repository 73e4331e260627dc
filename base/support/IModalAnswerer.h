#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVector>

class QDialog;

// What a message box would have shown: enough for an answerer to decide and
// for a test to check what the operator would have read.
struct MessageBoxRequest
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    // Either custom button texts (the box returns the index of the button
    // pressed) or standard buttons (the box returns the standard button code).
    QStringList buttonTexts;
    QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
    // The standard button that Enter presses; none: the box's own choice.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// One entry of a context menu as the operator would have seen it.
struct MenuEntry
{
    QString text;
    bool enabled = true;
    bool separator = false;
};

// A context menu about to open, its entries top to bottom.
struct MenuRequest
{
    QVector<MenuEntry> entries;
};

// Answers modal boxes and dialogs in place of an operator. Installed through
// ModalSeam; always asked in the GUI thread.
class IModalAnswerer
{
public:
    virtual ~IModalAnswerer() = default;

    // The value the box would have returned.
    virtual int AnswerMessageBox(const MessageBoxRequest& request) = 0;
    // The dialog is constructed and filled as for exec(); the answerer may
    // change its widgets, and returns what exec() would have returned.
    virtual int AnswerDialog(QDialog& dialog) = 0;
    // The index of the entry picked, or -1 when the menu is closed without a
    // pick. An answerer that expects no menus closes them.
    virtual int AnswerMenu(const MenuRequest& request)
    {
        Q_UNUSED(request);
        return -1;
    }
};
