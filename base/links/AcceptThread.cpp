/*
 * Accepts connections in short waits until StopThread, emitting each descriptor with the peer's
 * address in network order and its port in host order.
 */
#include "AcceptThread.h"

#include "HSXLimits.h"
#include "ISocket.h"

void AcceptThread::Loop()
{
    while (!m_bStop.load()) {
        sockaddr_in peer{};
        const int fd = AcceptConnection(m_listenFd, HSXLimits::kWaitSliceMs, peer);
        if (fd >= 0)
            emit NewConnection(fd, int(peer.sin_addr.s_addr), ntohs(peer.sin_port));
    }
}
