/*
 * Shows the machine dialogs' message boxes through the modal seam after looking up the translated
 * title and text; the save-failure box goes to the shared save-failure message with the unwritten
 * file names.
 */
#include "MachineBox.h"

#include "LanguageManager.h"
#include "ModalSeam.h"
#include "UserMessage.h"

void MachineBox::Show(QMessageBox::Icon icon, const char* title, const char* text, QWidget* parent)
{
    ModalSeam::Inform(LanguageManager::GetLanText(title), LanguageManager::GetLanText(text), parent, icon);
}

bool MachineBox::AskYesNo(const char* title, const char* text, QWidget* parent)
{
    return ModalSeam::AskYesNo(LanguageManager::GetLanText(title), LanguageManager::GetLanText(text), parent);
}

void MachineBox::ShowSaveFailed(const QStringList& files, QWidget* parent)
{
    ShowSaveFailure(parent, files);
}
