/*
 * Wraps POSIX socket calls for the links: a line reader that keeps a per-descriptor read-ahead in
 * a locked table, exact-length reads and writes, a non-blocking send that waits on poll when the
 * socket fills, socket creation and accept, and Qt lookups of local addresses. Readiness waits go
 * through WaitReady, whose deadline survives signal interruptions. CloseSocket rather than close
 * must end a descriptor, so a reused number does not inherit stale read-ahead.
 */
#include "ISocket.h"

#include "LinkLog.h"

#include <QDeadlineTimer>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace {
// The read-ahead of one connection's line reader.
struct LineBuffer
{
    char data[kLineBufferSize];
    int count = 0;
    int position = 0;
};

// Read-aheads by descriptor. The lock guards the table only; a buffer is used
// by the one thread that reads its descriptor.
std::mutex g_lineBuffersMutex;
// Each buffer has its own heap allocation, so the reference LineBufferOf returns stays valid after
// the lock is released, even when other descriptors make the table rehash.
std::unordered_map<int, std::unique_ptr<LineBuffer>> g_lineBuffers;

LineBuffer& LineBufferOf(int fd)
{
    std::lock_guard<std::mutex> locker(g_lineBuffersMutex);
    std::unique_ptr<LineBuffer>& buffer = g_lineBuffers[fd];
    if (!buffer)
        buffer = std::make_unique<LineBuffer>();
    return *buffer;
}

void ForgetLineBuffer(int fd)
{
    std::lock_guard<std::mutex> locker(g_lineBuffersMutex);
    g_lineBuffers.erase(fd);
}

bool WaitReady(int fd, short events, int timeoutMs)
{
    // Negative timeouts become 0, a single check without waiting. The deadline is fixed once, so a
    // poll restarted after EINTR gets only the time left, not the full timeout again.
    QDeadlineTimer deadline(qMax(timeoutMs, 0));
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        // poll also reports an error or hang-up as ready; the caller's next recv or send is what
        // reveals it.
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR || deadline.hasExpired())
            return false;
    }
}

bool IsWouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}
}

ssize_t ReadlineStored(int fd, void* buffer, size_t maxlen, size_t* stored)
{
    char* out = static_cast<char*>(buffer);
    size_t count = 0;
    if (stored)
        *stored = 0;
    // There must be room for at least one byte and the NUL; with maxlen 0 nothing at all is
    // written.
    if (maxlen < 2) {
        if (maxlen == 1)
            out[0] = '\0';
        errno = EINVAL;
        return -1;
    }
    LineBuffer& ahead = LineBufferOf(fd);
    ssize_t result = 0;
    for (;;) {
        // For a line longer than the buffer: with maxlen 5 and incoming abcdef plus a line feed,
        // abcd is stored and 4 returned, and the rest stays in the read-ahead for the next call.
        if (count >= maxlen - 1) {
            result = ssize_t(count);
            break;
        }
        if (ahead.position >= ahead.count) {
            ssize_t received;
            do {
                received = ::recv(fd, ahead.data, sizeof ahead.data, 0);
            } while (received < 0 && errno == EINTR);
            qCDebug(lcLinks) << "readline recv" << received;
            if (received <= 0) {
                // End of stream after part of a line returns that partial count; only an end of
                // stream with nothing stored gives 0.
                result = received == 0 ? ssize_t(count) : -1;
                break;
            }
            ahead.count = int(received);
            ahead.position = 0;
        }
        const char c = ahead.data[ahead.position++];
        out[count++] = c;
        if (c == '\n') {
            result = ssize_t(count);
            break;
        }
    }
    out[count] = '\0';
    if (stored)
        *stored = count;
    return result;
}

ssize_t readline(int fd, void* buffer, size_t maxlen)
{
    return ReadlineStored(fd, buffer, maxlen, nullptr);
}

ssize_t Readline(int fd, void* buffer, size_t maxlen)
{
    return readline(fd, buffer, maxlen);
}

ssize_t readlinebuf(int fd, char** out)
{
    LineBuffer& ahead = LineBufferOf(fd);
    const int waiting = ahead.count - ahead.position;
    if (waiting > 0 && out)
        *out = ahead.data + ahead.position;
    return waiting;
}

QByteArray TakeReadAhead(int fd)
{
    LineBuffer& ahead = LineBufferOf(fd);
    // Copied before the counters are reset, so the returned bytes do not depend on the read-ahead
    // afterwards.
    QByteArray bytes(ahead.data + ahead.position, ahead.count - ahead.position);
    ahead.count = 0;
    ahead.position = 0;
    return bytes;
}

ssize_t readn(int fd, void* buffer, size_t n)
{
    char* out = static_cast<char*>(buffer);
    size_t left = n;
    while (left > 0) {
        const ssize_t received = ::recv(fd, out, left, 0);
        // An error after partial progress still returns -1, and the bytes already placed in the
        // buffer are not counted.
        if (received < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (received == 0)
            break;
        left -= size_t(received);
        out += received;
    }
    return ssize_t(n - left);
}

ssize_t Readn(int fd, void* buffer, size_t n)
{
    const ssize_t result = readn(fd, buffer, n);
    return result < 0 ? 0 : result;
}

ssize_t writen(int fd, const void* buffer, size_t n)
{
    const char* in = static_cast<const char*>(buffer);
    size_t left = n;
    while (left > 0) {
        const ssize_t sent = ::send(fd, in, left, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        // A send that moved 0 bytes counts as failure, so the loop cannot spin without progress.
        if (sent <= 0)
            return -1;
        left -= size_t(sent);
        in += sent;
    }
    return ssize_t(n);
}

bool Writen(int fd, const void* buffer, size_t n)
{
    return writen(fd, buffer, n) == ssize_t(n);
}

qint64 SendAll(int fd, const char* data, qint64 n, int waitMs, int* error)
{
    if (error)
        *error = 0;
    qint64 sent = 0;
    while (sent < n) {
        // MSG_DONTWAIT keeps each send non-blocking even on a blocking socket, so all waiting
        // happens in WaitWritable. The limit applies per stall: after any progress, the next full
        // buffer gets a fresh waitMs.
        const ssize_t result = ::send(fd, data + sent, size_t(n - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result > 0) {
            sent += result;
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && IsWouldBlock(errno)) {
            if (!WaitWritable(fd, waitMs))
                break;
            continue;
        }
        if (error)
            *error = result < 0 ? errno : EPIPE;
        break;
    }
    return sent;
}

QByteArray ReadAll(int fd, int maxBytes)
{
    QByteArray result;
    char chunk[4096];
    // With a zero timeout each check is immediate; the loop ends once nothing is ready or maxBytes
    // is reached, at most 256 chunks of 4096 bytes for the default limit.
    while (result.size() < maxBytes && WaitReadable(fd, 0)) {
        const size_t want = size_t(qMin<int>(sizeof chunk, maxBytes - result.size()));
        const ssize_t received = ::recv(fd, chunk, want, MSG_DONTWAIT);
        if (received < 0 && errno == EINTR)
            continue;
        // A closed peer (0) ends the loop just like an empty socket, so the result alone cannot
        // tell them apart.
        if (received <= 0)
            break;
        result.append(chunk, int(received));
    }
    return result;
}

ssize_t SendData(int fd, const QString& text, bool& broken)
{
    const QByteArray bytes = text.toUtf8();
    int error = 0;
    const qint64 sent = SendAll(fd, bytes.constData(), bytes.size(), 100, &error);
    broken = error == EPIPE || error == ECONNRESET;
    // A partial send followed by an error returns the partial count; a time-out with nothing sent
    // returns 0, not -1.
    return error != 0 && sent == 0 ? -1 : ssize_t(sent);
}

int CloseSocket(int fd)
{
    // Forgotten before closing, so a later socket given the same descriptor number does not read
    // this connection's leftover bytes.
    ForgetLineBuffer(fd);
    return ::close(fd);
}

void InitSocketEnv()
{
}

bool WaitReadable(int fd, int timeoutMs)
{
    return WaitReady(fd, POLLIN, timeoutMs);
}

bool WaitWritable(int fd, int timeoutMs)
{
    return WaitReady(fd, POLLOUT, timeoutMs);
}

bool SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int BindLocalSocket(int type, quint16 port, bool reuseAddress)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if ((reuseAddress && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Saved because close may overwrite errno, which callers use to report why setsockopt or
        // bind failed.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int OpenListener(quint16 port, int backlog)
{
    const int fd = BindLocalSocket(SOCK_STREAM, port, true);
    if (fd >= 0 && ::listen(fd, backlog) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int AcceptConnection(int listenFd, int timeoutMs, sockaddr_in& peer)
{
    if (!WaitReadable(listenFd, timeoutMs))
        return -1;
    socklen_t length = sizeof peer;
    const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // With descriptors exhausted, the pending connection keeps the listener readable, so every
    // call would otherwise return at once; poll with no descriptors just sleeps for timeoutMs.
    if (fd < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM))
        ::poll(nullptr, 0, timeoutMs);
    return fd;
}

QString DottedAddress(quint32 networkOrderAddress)
{
    in_addr address{};
    address.s_addr = networkOrderAddress;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return QString::fromLatin1(text);
}

QString GetIPAddr()
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress& address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QStringLiteral("127.0.0.1");
}

QMap<QString, QString> ListNetworkCard()
{
    QMap<QString, QString> cards;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& card : interfaces) {
        const QList<QNetworkAddressEntry> entries = card.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            qCDebug(lcLinks) << card.name() << card.hardwareAddress() << "IPv4 address:" << entry.ip().toString();
            // Keyed by hardware address, so a card with several IPv4 addresses, or cards sharing
            // one hardware address, keep only the last entry listed.
            cards[card.hardwareAddress()] = entry.ip().toString();
        }
    }
    return cards;
}

bool isValidIPAddress(const QString& text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "((25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)")));
    return pattern.match(text).hasMatch();
}
