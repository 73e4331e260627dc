/*
 * Keeps the long-running links in static pointers, where a non-null pointer marks a running link:
 * a start does nothing while it is set, and a stop does nothing once it is cleared. The UDP
 * channel is two threads sharing one bound datagram socket, with the receiver handing requests to
 * the answerer. Stopping signals both threads, joins both, deletes them, and only then closes the
 * socket, so neither thread can use a closed or reused descriptor.
 */
#include "HostLinks.h"

#include "AcceptBroadCastThread.h"
#include "CCDServer.h"
#include "HSXLimits.h"
#include "HSXServer.h"
#include "HSXUDPCommunication.h"
#include "HSXUDPParseCmdThread.h"
#include "ISocket.h"
#include "LinkLog.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

int HostLinks::m_udpFd = -1;
HSXUDPParseCmdThread* HostLinks::m_pUdpAnswerer = nullptr;
HSXUDPCommunication* HostLinks::m_pUdpReceiver = nullptr;
AcceptBroadCastThread* HostLinks::m_pDiscovery = nullptr;

void HostLinks::StartUdpChannel()
{
    if (m_pUdpReceiver)
        return;
    m_udpFd = BindLocalSocket(SOCK_DGRAM, HSXLimits::kUdpPort, false);
    // BindLocalSocket restores errno after closing its failed socket, so strerror here still
    // reports why the bind failed.
    if (m_udpFd < 0) {
        LinkWarning(QStringLiteral("HSX status port %1 cannot be bound: %2")
                        .arg(HSXLimits::kUdpPort).arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    // Room for bursts of many hosts polling at once; past the system's
    // ordinary limit where the program may (it runs as root on the board).
    const int receiveBuffer = 4 << 20;
    // SO_RCVBUFFORCE ignores the system cap but needs privilege; when it fails, SO_RCVBUF asks for
    // the same 4 MiB, which the kernel clamps to its limit, and that result is not checked.
    if (::setsockopt(m_udpFd, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBuffer, sizeof receiveBuffer) != 0)
        ::setsockopt(m_udpFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // The answerer is built first because the receiver is given it as the place to queue requests.
    m_pUdpAnswerer = new HSXUDPParseCmdThread(m_udpFd);
    m_pUdpReceiver = new HSXUDPCommunication(m_udpFd, m_pUdpAnswerer);
    m_pUdpReceiver->start();
    m_pUdpAnswerer->start();
}

void HostLinks::StartDiscovery()
{
    if (m_pDiscovery)
        return;
    auto* discovery = new AcceptBroadCastThread();
    if (!discovery->Open()) {
        delete discovery;
        return;
    }
    // Published only after Open succeeded, so a failed open leaves the slot empty and a later call
    // tries again.
    m_pDiscovery = discovery;
    m_pDiscovery->start();
}

void HostLinks::Shutdown()
{
    // Every thread is told first and joined after, so the whole takes about
    // one wait slice rather than one per thread.
    if (m_pUdpReceiver) {
        m_pUdpReceiver->StopThread();
        m_pUdpAnswerer->StopThread();
    }
    if (m_pDiscovery)
        m_pDiscovery->StopThread();
    HSXServer::DeleteHSXServer();
    StopUdpChannel();
    StopDiscovery();
    CCDServer::DeleteCCDServer();
}

void HostLinks::StopUdpChannel()
{
    if (!m_pUdpReceiver)
        return;
    m_pUdpReceiver->StopThread();
    m_pUdpAnswerer->StopThread();
    // Joined before delete and before the descriptor is closed, so no loop is still reading the
    // socket or the objects being freed.
    m_pUdpReceiver->Join();
    m_pUdpAnswerer->Join();
    delete m_pUdpReceiver;
    delete m_pUdpAnswerer;
    m_pUdpReceiver = nullptr;
    m_pUdpAnswerer = nullptr;
    CloseSocket(m_udpFd);
    m_udpFd = -1;
}

void HostLinks::StopDiscovery()
{
    if (!m_pDiscovery)
        return;
    m_pDiscovery->StopThread();
    m_pDiscovery->Join();
    delete m_pDiscovery;
    m_pDiscovery = nullptr;
}
