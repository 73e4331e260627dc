#include "HSXAcceptThread.h"

#include "HSXLimits.h"
#include "HSXServer.h"
#include "ISocket.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

HSXAcceptThread::HSXAcceptThread(int listenFd, HSXServer* server)
    : m_listenFd(listenFd), m_pServer(server)
{
}

void HSXAcceptThread::run()
{
    while (!m_bStop.load()) {
        if (!WaitReadable(m_listenFd, HSXLimits::kWaitSliceMs))
            continue;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or memory: the pending connection stays
            // readable, so give the system a moment instead of spinning.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                msleep(HSXLimits::kWaitSliceMs);
            continue;
        }
        const int bufferSize = 10000000;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
        m_pServer->NoteAccepted(fd);
        emit NewConnection(fd, DottedAddress(peer.sin_addr.s_addr), ntohs(peer.sin_port));
    }
    m_bFinished.store(true);
}
