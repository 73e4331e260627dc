#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

// Sets the clock from the configured network time server: writes the script
// "timefromnet.sh" into the program folder and runs it (at most 90 s). Ends
// with finishUpdate carrying the script's exit code: 0 when the query
// succeeded and the hardware clock was written, otherwise not 0 (negative
// when bash did not start, crashed or ran too long; 1 when the server setting
// is no plain host name or address, and then nothing was written or run).
class UpdateTimeThread : public QThread
{
    Q_OBJECT
public:
    static const int kScriptTimeoutMs = 90000;

    // The script's seven lines for a server.
    static QByteArray Script(const QString& server);
    // Letters, digits, dots, hyphens and colons (IPv6), not led by a hyphen,
    // which ntpdate would take for an option.
    static bool IsPlainHost(const QString& server);

signals:
    void finishUpdate(int nRet);

protected:
    void run() override;
};
