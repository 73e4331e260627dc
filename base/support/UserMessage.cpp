/*
 * Builds a message-box request with a translated title and hands it to ModalSeam, which shows it
 * and returns the pressed button.
 */
#include "UserMessage.h"

#include "LanguageManager.h"
#include "ModalSeam.h"

int ShowUserMessage(QWidget* parent, QMessageBox::Icon icon, const char* titleKey,
                    const QString& text, QMessageBox::StandardButtons buttons)
{
    MessageBoxRequest request;
    request.icon = icon;
    request.title = LanguageManager::GetLanText(titleKey);
    request.text = text;
    request.buttons = buttons;
    return ModalSeam::ShowMessageBox(request, parent);
}

void ShowSaveFailure(QWidget* parent, const QStringList& files)
{
    // Files {a.ini, b.ini} give the translated failure text followed by ":a.ini,b.ini".
    ShowUserMessage(parent, QMessageBox::Warning, "保存",
                    LanguageManager::GetLanText("保存失败") + QLatin1Char(':') + files.join(QLatin1Char(',')));
}
