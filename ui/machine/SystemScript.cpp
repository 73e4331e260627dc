#include "SystemScript.h"

#include "SystemActions.h"

#include <QSaveFile>
#include <unistd.h>

bool SystemScript::Write(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush()
        && ::fsync(file.handle()) == 0 && file.commit();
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
