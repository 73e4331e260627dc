#pragma once

#include <QString>
#include "LinkThread.h"
#include <atomic>

class HSXServer;

// Waits for hosts on the server's listening socket and announces each one,
// its socket already non-blocking, to the GUI thread.
class HSXAcceptThread : public LinkThread
{
    Q_OBJECT
public:
    HSXAcceptThread(int listenFd, HSXServer* server);

    void StopThread() { m_bStop.store(true); }

signals:
    void NewConnection(int fd, QString strAddr, int port);

protected:
    void Loop() override;

private:
    const int m_listenFd;
    HSXServer* const m_pServer;
    std::atomic<bool> m_bStop{false};
};
