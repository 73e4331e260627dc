/*
 * Accepts hosts on the listening socket one at a time, in waits of one slice each, so the stop
 * flag is checked between them. Each new socket gets large buffers and keep-alive settings. The
 * server is then told the descriptor, and NewConnection carries the peer's dotted address and
 * host-order port.
 */
#include "HSXAcceptThread.h"

#include "HSXLimits.h"
#include "HSXServer.h"
#include "ISocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {
// Turns keep-alive on with the idle time, interval and probe count given. Any setsockopt failure
// is ignored, so the socket is used with whatever settings took.
void ProbeWhenSilent(int fd, const HSXLimits::KeepAlive& keepAlive)
{
    const int on = 1;
    // Unacknowledged replies stop the probes; the same bound then ends the
    // retransmissions, which would otherwise go on for a quarter of an hour.
    const unsigned int userTimeoutMs = unsigned(keepAlive.BoundMs());
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &keepAlive.idleSeconds, sizeof keepAlive.idleSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &keepAlive.intervalSeconds, sizeof keepAlive.intervalSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &keepAlive.probes, sizeof keepAlive.probes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
}
}

HSXAcceptThread::HSXAcceptThread(int listenFd, const HSXLimits::KeepAlive& keepAlive, HSXServer* server)
    : m_listenFd(listenFd), m_keepAlive(keepAlive), m_pServer(server)
{
}

void HSXAcceptThread::Loop()
{
    while (!m_bStop.load()) {
        sockaddr_in peer{};
        // A negative descriptor (nothing arrived in the slice, or a failure) just loops, so the
        // stop flag is seen again.
        const int fd = AcceptConnection(m_listenFd, HSXLimits::kWaitSliceMs, peer);
        if (fd < 0)
            continue;
        // Asks for about 10 MB in each direction; the kernel may adjust or cap the size, and a
        // refusal is ignored.
        const int bufferSize = 10000000;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
        ProbeWhenSilent(fd, m_keepAlive);
        // Runs on this thread before the signal is emitted, so the server has the descriptor
        // before any receiver of NewConnection acts on it.
        m_pServer->NoteAccepted(fd);
        emit NewConnection(fd, DottedAddress(peer.sin_addr.s_addr), ntohs(peer.sin_port));
    }
}
