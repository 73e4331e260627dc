#pragma once

#include <QMessageBox>
#include <QStringList>

class QWidget;

// The message boxes of the machine dialogs: shown through the modal seam
// (GUI thread only), title and text passed through the translation.
class MachineBox
{
public:
    // One OK button.
    static void Show(QMessageBox::Icon icon, const char* title, const char* text, QWidget* parent);
    // Yes and No, no default button; true for Yes.
    static bool AskYesNo(const char* title, const char* text, QWidget* parent);
    // A save that left files unwritten: "保存失败:" and their names. The
    // store that failed has already noted it in the error log.
    static void ShowSaveFailed(const QStringList& files, QWidget* parent);
};
