#include "MachineBox.h"

#include "LanguageManager.h"
#include "ModalSeam.h"

namespace {
MessageBoxRequest Request(QMessageBox::Icon icon, const char* title, const char* text,
                          QMessageBox::StandardButtons buttons)
{
    MessageBoxRequest request;
    request.icon = icon;
    request.title = LanguageManager::GetLanText(title);
    request.text = LanguageManager::GetLanText(text);
    request.buttons = buttons;
    return request;
}
}

void MachineBox::Show(QMessageBox::Icon icon, const char* title, const char* text, QWidget* parent)
{
    ModalSeam::ShowMessageBox(Request(icon, title, text, QMessageBox::Ok), parent);
}

bool MachineBox::AskYesNo(const char* title, const char* text, QWidget* parent)
{
    return ModalSeam::AskYesNo(LanguageManager::GetLanText(title), LanguageManager::GetLanText(text), parent);
}

void MachineBox::ShowSaveFailed(const QStringList& files, QWidget* parent)
{
    MessageBoxRequest request = Request(QMessageBox::Warning, "保存", "保存失败", QMessageBox::Ok);
    request.text += QLatin1Char(':') + files.join(QLatin1Char(','));
    ModalSeam::ShowMessageBox(request, parent);
}
