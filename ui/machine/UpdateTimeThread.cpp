/*
 * Sets the clock on the worker thread. It reads the configured server and checks that it is a
 * plain host name. Then it writes a shell script into the program folder, runs it with a time
 * limit, and emits the exit code. The script exits 0 only when ntpdate succeeded, and only then is
 * the hardware clock written.
 */
#include "UpdateTimeThread.h"

#include "MarkLog.h"
#include "ProgramDir.h"
#include "SystemParam.h"
#include "SystemScript.h"

#include <QRegularExpression>

QByteArray UpdateTimeThread::Script(const QString& server)
{
    return "pkill ntpd\n"
           "ntpdate " + server.toLatin1() + "\n"
           "if [[ \"$?\" -eq \"0\" ]];then\n"
           "hwclock -w\n"
           "exit 0\n"
           "fi\n"
           "exit 1\n";
}

bool UpdateTimeThread::IsPlainHost(const QString& server)
{
    // Compiled once and shared by every call.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9.:][A-Za-z0-9.:-]*$"));
    return plain.match(server).hasMatch();
}

void UpdateTimeThread::run()
{
    const QString server = SystemParam::Instance()->GetNtpServer();
    // The server text is pasted into a shell line, so it is checked before anything is written;
    // "-x" or "a;b" fails.
    if (!IsPlainHost(server)) {
        MarkLog::Instance()->ShowNote_Error(QStringLiteral("Network time: the server setting is no host name"));
        emit finishUpdate(1);
        return;
    }
    const QString path = ProgramDir::filePath(QStringLiteral("/timefromnet.sh"));
    if (!SystemScript::Write(path, Script(server))) {
        MarkLog::Instance()->ShowNote_Error(QStringLiteral("Network time: %1 cannot be written").arg(path));
        emit finishUpdate(1);
        return;
    }
    emit finishUpdate(SystemScript::Run(path, kScriptTimeoutMs));
}
