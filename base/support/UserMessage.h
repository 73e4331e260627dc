#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

// The boxes of the account dialogs, with the dialog as parent: the title is a
// translation key, the text is shown as given (already translated, perhaps
// with a user name after it); OK alone unless other buttons are given.
// Returns the pressed standard button.
int ShowUserMessage(QWidget* parent, QMessageBox::Icon icon, const char* titleKey,
                    const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// A save that left files unwritten: title "保存", text "保存失败:" and the
// files' names. The writer has already noted the failure in the error log.
void ShowSaveFailure(QWidget* parent, const QStringList& files);
