#pragma once

#include <QByteArray>
#include <QString>

// Shell scripts the program writes into its own folder and runs with bash to
// change the machine (clock, network time, display mode). They run through the
// operating-system seam as programs with argument lists, never as one command
// line, so no text inside a script's path or content becomes a command.
class SystemScript
{
public:
    // How long chmod and a script may run unless the caller says otherwise.
    static const int kRunTimeoutMs = 30000;

    // Replaces the file whole with exactly these bytes; false when it could
    // not be written (the old file then stays).
    static bool Write(const QString& path, const QByteArray& content);
    // Makes the script executable ("chmod +x path"), then runs "bash path":
    // bash's exit code, negative when it did not start, crashed or ran past
    // timeoutMs.
    static int Run(const QString& path, int timeoutMs = kRunTimeoutMs);
    // "bash path" alone.
    static int RunBash(const QString& path, int timeoutMs = kRunTimeoutMs);
};
