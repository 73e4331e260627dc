/*
 * Runs the UDP receive loop. It waits up to one time slice for the socket and drains a bounded
 * batch of datagrams. For each datagram it rebuilds the sender's line buffer from m_pending, keeps
 * the new unfinished tail and passes complete command lines to the answerer. Held texts are capped
 * both in size and in number of senders.
 */
#include "HSXUDPCommunication.h"

#include "HSXCmd.h"
#include "HSXLimits.h"
#include "HSXLineBuffer.h"
#include "HSXUDPParseCmdThread.h"
#include "ISocket.h"
#include "LinkLog.h"

#include <sys/socket.h>

HSXUDPCommunication::HSXUDPCommunication(int fd, HSXUDPParseCmdThread* answerer)
    : m_fd(fd), m_pAnswerer(answerer)
{
}

void HSXUDPCommunication::Loop()
{
    char datagram[HSXLimits::kDatagramSize + 1];
    while (!m_bStop.load()) {
        if (!WaitReadable(m_fd, HSXLimits::kWaitSliceMs))
            continue;
        // What is waiting, up to a count, then back to the stop flag and the wait.
        for (int read = 0; read < HSXLimits::kDatagramsPerWake && !m_bStop.load(); ++read) {
            sockaddr_in sender{};
            socklen_t length = sizeof sender;
            const ssize_t size = ::recvfrom(m_fd, datagram, HSXLimits::kDatagramSize, MSG_DONTWAIT,
                                            reinterpret_cast<sockaddr*>(&sender), &length);
            // The read does not block, so an empty socket gives an error that ends the batch and
            // the loop waits again. A zero-length datagram is skipped.
            if (size < 0)
                break;
            if (size > 0)
                Received(datagram, int(size), sender);
        }
    }
}

void HSXUDPCommunication::Received(const char* data, int size, const sockaddr_in& sender)
{
    const QString address = DottedAddress(sender.sin_addr.s_addr);
    qCDebug(lcLinks, "recvfrom %s:%s", qUtf8Printable(address), qUtf8Printable(QString::fromUtf8(data, size)));
    // The key is the address alone: datagrams from two ports of one host
    // continue the same text.
    HSXLineBuffer buffer(m_pending.take(address).text);
    const QVector<QByteArray> lines = buffer.Append(data, size);
    KeepPending(address, buffer.TakePending());

    QVector<QString> commands;
    for (const QString& line : HSXLineBuffer::ChangeQbvToQsv(lines)) {
        if (HSXCmd::IsHSXCmd(line))
            commands.append(line);
    }
    if (!commands.isEmpty())
        m_pAnswerer->AddCommond(commands, sender);
}

void HSXUDPCommunication::KeepPending(const QString& sender, QByteArray text)
{
    if (text.isEmpty())
        return;
    // Past 16384 bytes without a line feed, the text is forgotten and the sender's next datagram
    // starts a new line.
    if (text.size() > HSXLimits::kMaxPendingTextBytes) {
        qCDebug(lcLinks, "UDP text of %s dropped: %d bytes without a line end", qUtf8Printable(sender), text.size());
        return;
    }
    if (m_pending.size() >= HSXLimits::kMaxPendingSenders) {
        // With 256 senders held, the entry with the lowest stamp, stored longest ago, makes room
        // for this one.
        auto oldest = m_pending.begin();
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->stamp < oldest->stamp)
                oldest = it;
        }
        m_pending.erase(oldest);
    }
    m_pending.insert(sender, Pending{std::move(text), m_nextStamp++});
}
