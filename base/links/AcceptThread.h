#pragma once

#include "LinkThread.h"
#include <atomic>

// Waits for cameras on the camera server's listening socket and announces
// each one, its socket already non-blocking.
class AcceptThread : public LinkThread
{
    Q_OBJECT
public:
    explicit AcceptThread(int listenFd) : m_listenFd(listenFd) {}

    void StopThread() { m_bStop.store(true); }

signals:
    // addr is the peer's IPv4 address as a number in network byte order.
    void NewConnection(int fd, int addr, int port);

protected:
    void Loop() override;

private:
    const int m_listenFd;
    std::atomic<bool> m_bStop{false};
};
