#include "AcceptThread.h"

#include "HSXLimits.h"
#include "ISocket.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

void AcceptThread::run()
{
    while (!m_bStop.load()) {
        if (!WaitReadable(m_listenFd, HSXLimits::kWaitSliceMs))
            continue;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or memory: do not spin on the waiting connection.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                msleep(HSXLimits::kWaitSliceMs);
            continue;
        }
        emit NewConnection(fd, int(peer.sin_addr.s_addr), ntohs(peer.sin_port));
    }
}
