/*
 * Runs the host side of one controller link. Connected opens a blocking TCP connection, makes it
 * non-blocking with large buffers, aims a UDP socket at the same address and starts three threads.
 * Commands go from AddSendCMD through a mutex-guarded queue, counted by a semaphore, to the send
 * thread via WaitSendCmd. Parsed replies come back as RecvSocketCmd. Closing takes two steps:
 * CloseSocket, on any thread, shuts the connection down, flags the threads and emits
 * ConnectClosed(); the connected OnConnectClosed then joins and deletes the threads, closes the
 * sockets and emits ConnectClosed(fd).
 */
#include "HSXCommClient.h"

#include "HSXCommClientThreads.h"
#include "HSXLimits.h"
#include "ISocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const int kLargestIndex = 100000000;
}

HSXCommClient::HSXCommClient(QObject* parent) : QObject(parent)
{
    HSXCmd::RegisterMetaType();
    // Auto connection: when a worker thread emits, the slot is queued to this object's thread, so
    // no thread joins itself. When this object's own thread emits, the slot runs at once.
    connect(this, QOverload<>::of(&HSXCommClient::ConnectClosed), this, &HSXCommClient::OnConnectClosed);
}

HSXCommClient::~HSXCommClient()
{
    // CloseSocket stops the threads. The direct call then joins them even if a queued call never
    // runs; m_bClosed lets only one of these calls do the work.
    CloseSocket();
    OnConnectClosed();
}

bool HSXCommClient::Connected(const QString& addr)
{
    // Refuses a second connection while a TCP descriptor is held.
    if (m_tcpFd >= 0)
        return false;
    m_strRemoteAddr = addr;
    sockaddr_in controller{};
    controller.sin_family = AF_INET;
    controller.sin_port = htons(HSXLimits::kTcpPort);
    // Takes only a dotted IPv4 address; no name lookup is done.
    if (::inet_pton(AF_INET, addr.toLatin1().constData(), &controller.sin_addr) != 1)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Blocks the caller until the connection succeeds or fails, because the socket is still in
    // blocking mode here.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&controller), sizeof controller) != 0) {
        ::close(fd);
        return false;
    }
    SetNonBlocking(fd);
    const int bufferSize = 10000000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
    m_tcpFd = fd;
    m_udpFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    {
        std::lock_guard<std::mutex> locker(m_udpPeerMutex);
        m_udpPeer = controller;
        // The UDP peer starts as the controller's address on the UDP port. ReadLineUDP replaces it
        // with the sender of each datagram received.
        m_udpPeer.sin_port = htons(HSXLimits::kUdpPort);
    }
    m_pReadThread = new HSXCommClientTCPReadThread(this, m_tcpFd);
    m_pSendThread = new HSXCommClientTCPSendThread(this, m_tcpFd);
    m_pUDPReadThread = new HSXCommClientUDPReadThread(this);
    m_pSendThread->start();
    m_pReadThread->start();
    m_pUDPReadThread->start();
    return true;
}

void HSXCommClient::AddSendCMD(HSXCmd& cmd)
{
    {
        std::lock_guard<std::mutex> locker(m_queueMutex);
        // The index is drawn under the queue lock, so commands sit in the queue in index order.
        GenCMDIndex(cmd);
        m_sendQueue.enqueue(cmd);
    }
    // Released after the enqueue, so each permit matches one queued command.
    m_queueCount.release();
}

bool HSXCommClient::WaitSendCmd(HSXCmd& cmd)
{
    if (!m_queueCount.tryAcquire(1, HSXLimits::kWaitSliceMs))
        return false;
    std::lock_guard<std::mutex> locker(m_queueMutex);
    if (m_sendQueue.isEmpty())
        return false;
    cmd = m_sendQueue.dequeue();
    return true;
}

void HSXCommClient::GenCMDIndex(HSXCmd& cmd)
{
    std::lock_guard<std::mutex> locker(m_indexMutex);
    ++m_nCmdIndex;
    cmd.index = m_nCmdIndex;
    if (m_nCmdIndex > kLargestIndex)
        m_nCmdIndex = 0;
}

int HSXCommClient::Send(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    qint64 sent = 0;
    // A line leaves whole or the link ends: half a line would run into the next one.
    while (sent < bytes.size() && !m_bClosing.load()) {
        int error = 0;
        // Each SendAll call gets one wait slice and the loop resumes from the count already sent.
        // A full send buffer therefore only delays the line, until closing is flagged.
        sent += SendAll(m_tcpFd, bytes.constData() + sent, bytes.size() - sent, HSXLimits::kWaitSliceMs, &error);
        if (error != 0) {
            CloseSocket();
            return -1;
        }
    }
    // When closing stops the loop early, the count returned is below the line's byte size.
    return int(sent);
}

void HSXCommClient::SendUDP(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    sockaddr_in peer{};
    {
        std::lock_guard<std::mutex> locker(m_udpPeerMutex);
        // Copied under the lock because the UDP read thread may replace the peer at the same
        // moment.
        peer = m_udpPeer;
    }
    ::sendto(m_udpFd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&peer),
             sizeof peer);
}

int HSXCommClient::ReadLine(QString& text)
{
    char buffer[kLineBufferSize];
    const ssize_t count = Readline(m_tcpFd, buffer, sizeof buffer);
    if (count > 0)
        text = QString::fromUtf8(buffer, int(count));
    else if (count == 0)
        CloseSocket();
    return int(count);
}

int HSXCommClient::ReadLineUDP(QString& text)
{
    if (!WaitReadable(m_udpFd, HSXLimits::kWaitSliceMs))
        return 0;
    // One byte more than the largest datagram, for the terminator written after it.
    char datagram[HSXLimits::kDatagramSize + 1];
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    // A datagram longer than kDatagramSize is cut to that size.
    const ssize_t size = ::recvfrom(m_udpFd, datagram, HSXLimits::kDatagramSize, MSG_DONTWAIT,
                                    reinterpret_cast<sockaddr*>(&sender), &length);
    if (size <= 0)
        return int(size);
    {
        std::lock_guard<std::mutex> locker(m_udpPeerMutex);
        m_udpPeer = sender;
    }
    datagram[size] = '\0';
    text = QString::fromUtf8(datagram);
    return int(size);
}

void HSXCommClient::AddRecvCMD(const QString& line)
{
    HSXCmd cmd;
    // Lines that fail to parse are dropped without notice.
    if (HSXCmd::FromString(line, cmd))
        emit RecvSocketCmd(cmd);
}

void HSXCommClient::CloseSocket()
{
    // exchange lets only the first caller through, whichever thread it is on.
    if (m_bClosing.exchange(true))
        return;
    // The descriptors stay open until the threads have ended; shutting the
    // connection down tells the controller and wakes the reader now.
    if (m_tcpFd >= 0)
        ::shutdown(m_tcpFd, SHUT_RDWR);
    HSXCommClientThread* const threads[] = {m_pReadThread, m_pSendThread, m_pUDPReadThread};
    for (HSXCommClientThread* thread : threads) {
        if (thread)
            thread->StopThread();
    }
    emit ConnectClosed();
}

void HSXCommClient::OnConnectClosed()
{
    std::lock_guard<std::mutex> locker(m_closeMutex);
    // Checked under m_closeMutex, so the destructor's call and the queued slot cannot both run the
    // teardown.
    if (m_bClosed)
        return;
    m_bClosed = true;
    m_bClosing.store(true);
    HSXCommClientThread* const threads[] = {m_pReadThread, m_pSendThread, m_pUDPReadThread};
    // All have ended before any is deleted: one of them may still be telling
    // the others to stop.
    for (HSXCommClientThread* thread : threads) {
        if (thread) {
            thread->StopThread();
            thread->Join();
        }
    }
    for (HSXCommClientThread* thread : threads)
        delete thread;
    m_pReadThread = nullptr;
    m_pSendThread = nullptr;
    m_pUDPReadThread = nullptr;
    if (m_udpFd >= 0)
        ::close(m_udpFd);
    if (m_tcpFd >= 0)
        ::CloseSocket(m_tcpFd);
    m_udpFd = -1;
    // m_tcpFd still holds the old number after the close, and that number is what the signal
    // carries.
    emit ConnectClosed(m_tcpFd);
}
