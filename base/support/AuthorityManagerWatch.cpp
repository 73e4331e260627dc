// The automatic log-out: its settings and its watch thread.
#include "AuthorityManager.h"

#include "AutoLoginOutThread.h"
#include "IniRecordFile.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"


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

bool AuthorityManager::SetAutoLoginOut(bool enable, int seconds)
{
    // Stored first: a switch that acted without reaching the file would be
    // undone by the next start without the operator knowing.
    const bool written = IniRecordFile::Save(AutoLoginOutPath(), [&](ProfIniFile& ini) {
        ini.WriteInt(kGroup, kIsAuto, enable ? 1 : 0);
        ini.WriteInt(kGroup, kAutoTime, seconds);
    });
    if (!written)
        return false;
    g_LoginOutSecond = seconds;
    g_bAutoLoginOut = enable;
    if (enable)
        StartWatch();
    else
        EndWatch();
    return true;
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
