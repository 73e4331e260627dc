#pragma once

#include "HSXLimits.h"
#include "LinkThread.h"

#include <QString>
#include <atomic>

class HSXServer;

// Waits for hosts on the server's listening socket and announces each one,
// its socket already non-blocking and probed by keep-alive, to the GUI thread.
class HSXAcceptThread : public LinkThread
{
    Q_OBJECT
public:
    HSXAcceptThread(int listenFd, const HSXLimits::KeepAlive& keepAlive, HSXServer* server);

    void StopThread() { m_bStop.store(true); }

signals:
    void NewConnection(int fd, QString strAddr, int port);

protected:
    void Loop() override;

private:
    const int m_listenFd;
    const HSXLimits::KeepAlive m_keepAlive;
    HSXServer* const m_pServer;
    std::atomic<bool> m_bStop{false};
};
