/*
 * Maps the card library's notices and questions onto msgBox, translating texts through
 * LanguageManager and skipping every dialog when the settings report work mode 3.
 */
#include "MessageBox.h"

#include "LanguageManager.h"
#include "SystemParam.h"
#include "msgBox.h"

#include <QMessageBox>

namespace {
const int kCentralControlMode = 3;

// Without settings yet, boxes are shown.
bool CentralControl()
{
    const SystemParam* settings = SystemParam::Instance();
    return settings && settings->GetWorkMode() == kCentralControlMode;
}
}

int MessageBox(const char* text, int ask)
{
    if (ask == 0) {
        if (!CentralControl())
            msgBox::show(LanguageManager::GetLanText("提示"), LanguageManager::GetLanText(text), 1);
        return 0;
    }
    if (CentralControl()) {
        msgBox::SetAlarmMsg(LanguageManager::GetLanText(text));
        return 0;
    }
    const int answer =
        msgBox::show(LanguageManager::GetLanText("提示"), LanguageManager::GetLanText(text), 3);
    // Any answer other than Yes, a closed box included, returns 1.
    return answer == QMessageBox::Yes ? 0 : 1;
}

int MessageBoxCallback(const char* text, int kind, int unused)
{
    Q_UNUSED(unused);
    return MessageBox(text, kind);
}
