#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include "LinkThread.h"
#include <atomic>
#include <netinet/in.h>

class HSXUDPParseCmdThread;

// Receives the datagrams of the UDP status channel (port 10462). A sender's
// line may span datagrams: its unfinished text waits, by sender address, for
// the rest. Complete lines that look like commands go to the answerer.
class HSXUDPCommunication : public LinkThread
{
    Q_OBJECT
public:
    HSXUDPCommunication(int fd, HSXUDPParseCmdThread* answerer);

    void StopThread() { m_bStop.store(true); }

protected:
    void Loop() override;

private:
    struct Pending
    {
        QByteArray text;
        quint64 stamp = 0;
    };
    void Received(const char* data, int size, const sockaddr_in& sender);
    void KeepPending(const QString& sender, QByteArray text);

    const int m_fd;
    HSXUDPParseCmdThread* const m_pAnswerer;
    std::atomic<bool> m_bStop{false};
    // Only the receiving thread touches these.
    QHash<QString, Pending> m_pending;
    quint64 m_nextStamp = 0;
};
