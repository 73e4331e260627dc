#include "HSXAcceptThread.h"

#include "HSXLimits.h"
#include "HSXServer.h"
#include "ISocket.h"

#include <netinet/in.h>
#include <sys/socket.h>

HSXAcceptThread::HSXAcceptThread(int listenFd, HSXServer* server)
    : m_listenFd(listenFd), m_pServer(server)
{
}

void HSXAcceptThread::Loop()
{
    while (!m_bStop.load()) {
        sockaddr_in peer{};
        const int fd = AcceptConnection(m_listenFd, HSXLimits::kWaitSliceMs, peer);
        if (fd < 0)
            continue;
        const int bufferSize = 10000000;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
        m_pServer->NoteAccepted(fd);
        emit NewConnection(fd, DottedAddress(peer.sin_addr.s_addr), ntohs(peer.sin_port));
    }
}
