/*
 * Runs a UDP discovery responder. OpenDiscoverySocket binds a datagram socket on all interfaces at
 * the discovery port, and Open stores it in m_fd before the thread starts. Loop then polls it in
 * short slices until StopThread sets m_bStop. Each datagram is trimmed and compared to the fixed
 * question, and a match gets a reply sent back to the sender's address and port. Every datagram,
 * matching or not, is logged to standard output, and the destructor closes the socket.
 */
#include "AcceptBroadCastThread.h"

#include "HSXLimits.h"
#include "ISocket.h"
#include "LinkLog.h"

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const char* const kQuestion = "HSX Query TQU5000 Server";

int OpenDiscoverySocket()
{
    // SOCK_CLOEXEC keeps the descriptor from passing into programs started with exec.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("socket creation failed");
        return -1;
    }
    const int on = 1;
    // SO_REUSEADDR lets the port be bound again while an earlier socket on it lingers.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        // Each failure closes the descriptor already opened and returns -1, which Open turns into
        // false.
        std::perror("setsockopt failed");
        ::close(fd);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(HSXLimits::kDiscoveryPort);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("bind failed");
        ::close(fd);
        return -1;
    }
    return fd;
}
}

AcceptBroadCastThread::~AcceptBroadCastThread()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool AcceptBroadCastThread::Open()
{
    m_fd = OpenDiscoverySocket();
    return m_fd >= 0;
}

void AcceptBroadCastThread::Loop()
{
    const int fd = m_fd;
    if (fd < 0)
        return;
    std::printf("Waiting for broadcast...\n");
    std::fflush(stdout);
    // One byte beyond the receive limit holds the NUL written after each datagram.
    char datagram[HSXLimits::kDatagramSize + 1];
    while (!m_bStop.load()) {
        // Waiting in slices, rather than blocking, lets the stop flag be checked again between
        // waits.
        if (!WaitReadable(fd, HSXLimits::kWaitSliceMs))
            continue;
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        // With MSG_DONTWAIT, a datagram that is gone after the wait makes recvfrom fail with
        // EAGAIN instead of blocking, and the loop goes on.
        const ssize_t size = ::recvfrom(fd, datagram, HSXLimits::kDatagramSize, MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&sender), &length);
        if (size < 0) {
            // Would-block and interrupt errors are expected and passed over silently; any other
            // error is reported and the loop continues.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                std::fprintf(stderr, "recvfrom failed: %s\n", std::strerror(errno));
            continue;
        }
        datagram[size] = '\0';
        // A datagram with an embedded NUL is compared and logged only up to that byte.
        const QByteArray received(datagram);  // up to the first NUL byte
        // Trimming drops surrounding whitespace such as a trailing newline, so the question
        // matches with or without one.
        const QByteArray text = received.trimmed();
        qCDebug(lcLinks, "strRecv:%s", text.constData());
        if (text == kQuestion) {
            // The reply has no trailing newline; the address is converted to Latin-1.
            const QByteArray answer = "TQServerIP:" + GetIPAddr().toLatin1();
            ::sendto(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&sender), sizeof sender);
        }
        std::printf("Received broadcast from %s:%d - %s\n", qPrintable(DottedAddress(sender.sin_addr.s_addr)),
                    int(ntohs(sender.sin_port)), received.constData());
        std::fflush(stdout);
    }
}
