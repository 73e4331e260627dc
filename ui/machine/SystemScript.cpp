/*
 * Thin wrappers over WholeFile and SystemActions: Write stores a script, Run makes it executable
 * and runs it through bash, and RunBash skips the chmod.
 */
#include "SystemScript.h"

#include "SystemActions.h"
#include "WholeFile.h"


bool SystemScript::Write(const QString& path, const QByteArray& content)
{
    return WholeFile::Write(path, content, WholeFile::Durability::OnStorage);
}

int SystemScript::Run(const QString& path, int timeoutMs)
{
    SystemActions::Instance().RunProgram(QStringLiteral("chmod"), {QStringLiteral("+x"), path},
                                         kRunTimeoutMs, nullptr);
    return RunBash(path, timeoutMs);
}

int SystemScript::RunBash(const QString& path, int timeoutMs)
{
    return SystemActions::Instance().RunProgram(QStringLiteral("bash"), {path}, timeoutMs, nullptr);
}
