// The automatic log-out: its settings and its watch thread.
#include "AuthorityManager.h"

#include "AutoLoginOutThread.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"

#include <unistd.h>

std::atomic<bool> g_bAutoLoginOut{true};
std::atomic<int> g_LoginOutSecond{120};

namespace {
const QString kGroup = QStringLiteral("AutoLoginOut");
const QString kIsAuto = QStringLiteral("IsAuto");
const QString kAutoTime = QStringLiteral("AutoTime");

// Started and ended in the GUI thread only.
AutoLoginOutThread* g_hThread = nullptr;

QString AutoLoginOutPath()
{
    return ProgramDir::filePath(QStringLiteral("/ini/AutoLoginOut.ini"));
}

void EndWatch()
{
    if (!g_hThread)
        return;
    g_hThread->RequestEnd();
    g_hThread->wait();
    g_hThread->Joined();
    delete g_hThread;
    g_hThread = nullptr;
}

void StartWatch()
{
    if (g_hThread && g_hThread->isRunning())
        return;
    EndWatch();
    g_hThread = new AutoLoginOutThread;
    // The name shows in the system's thread list.
    g_hThread->setObjectName(QStringLiteral("AutoLoginOut"));
    g_hThread->start(QThread::InheritPriority);
}
}

void AuthorityManager::ReadAutoLoginOut()
{
    ProfIniFile ini(AutoLoginOutPath());
    g_bAutoLoginOut = ini.ReadInt(kGroup, kIsAuto, 1) != 0;
    g_LoginOutSecond = ini.ReadInt(kGroup, kAutoTime, 120);
}

void AuthorityManager::SetAutoLoginOut(bool enable, int seconds)
{
    g_LoginOutSecond = seconds;
    g_bAutoLoginOut = enable;
    {
        ProfIniFile ini(AutoLoginOutPath());
        ini.WriteInt(kGroup, kIsAuto, enable ? 1 : 0);
        ini.WriteInt(kGroup, kAutoTime, seconds);
    }
    ::sync();
    if (enable)
        StartWatch();
    else
        EndWatch();
}

void AuthorityManager::StartAutoLoginOut()
{
    if (g_bAutoLoginOut.load())
        StartWatch();
}

void AuthorityManager::StopAutoLoginOut()
{
    EndWatch();
}
