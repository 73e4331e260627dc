#pragma once

#include "HSXCmd.h"

#include <QQueue>
#include <QSemaphore>
#include "LinkThread.h"
#include <QVector>
#include <atomic>
#include <mutex>
#include <netinet/in.h>

// One request of the UDP status channel and where its answer goes.
struct HSXUDPParseCmd
{
    HSXCmd cmd;
    sockaddr_in addr{};
};

// Answers the requests of the UDP status channel in the order they came: a
// command whose name holds "InquireStatus" gets the machine's run status in
// place of its parameters, every other one is sent back as it was read.
class HSXUDPParseCmdThread : public LinkThread
{
    Q_OBJECT
public:
    explicit HSXUDPParseCmdThread(int fd);

    // Parses the lines and queues one request per parsed line; requests past
    // the queue's limit are dropped (datagrams may be lost anyway).
    void AddCommond(const QVector<QString>& lines, const sockaddr_in& sender);
    void StopThread();

    // The answer to a request: its line as it goes back.
    static HSXCmd Answer(HSXCmd cmd);

protected:
    void Loop() override;

private:
    void ParseCMD(const HSXUDPParseCmd& request);

    const int m_fd;
    std::atomic<bool> m_bStop{false};
    std::mutex m_queueMutex;
    QQueue<HSXUDPParseCmd> m_queue;
    QSemaphore m_queueCount;
};
