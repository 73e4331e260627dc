#pragma once

#include "AuthorityManager.h"
#include "Class_CardPara.h"
#include "IOCheckedSys.h"
#include "IOOutputSet.h"
#include "LanguageManager.h"
#include "MainWindow.h"
#include "SystemParam.h"
#include "UIConfig.h"

// What the program's start-up reads before it builds the window, then the
// window; null when it was not built.
inline MainWindow* StartMainWindow()
{
    LanguageManager::InitLanInstance();
    UIConfig::Init();
    SystemParam::Init();
    AuthorityManager::InitUsers();
    IOOutputSet::Instance()->Read();
    IOCheckedSys::Instance()->ReadList();
    Class_CardPara::Instance()->ReadParaData(0);
    MainWindow::InitMainWnd();
    return MainWindow::Instance();
}
