/*
 * Loops of the client's three threads, each checking its stop flag once per wait slice. The TCP
 * reader cuts the byte stream into lines and closes the link when the stream ends. The sender
 * drains the client's queue, choosing TCP or UDP by command type. The UDP reader passes on
 * datagrams shaped like commands.
 */
#include "HSXCommClientThreads.h"

#include "HSXCommClient.h"
#include "HSXLimits.h"
#include "HSXLineBuffer.h"
#include "ISocket.h"
#include "LinkLog.h"

#include <cerrno>
#include <sys/socket.h>
#include <vector>

void HSXCommClientTCPReadThread::Loop()
{
    // A controller that sends without line feeds would otherwise fill this
    // program's memory.
    HSXLineBuffer lines;
    lines.SetLineLimit(HSXLimits::kMaxLineBytes);
    std::vector<char> chunk(20480);
    while (!m_bStop.load()) {
        if (!WaitReadable(m_fd, HSXLimits::kWaitSliceMs))
            continue;
        const ssize_t received = ::recv(m_fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
        // An interrupted call, or no data yet, simply tries again.
        if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // End of stream, a reset or any other failure: the link is over.
        if (received <= 0) {
            m_pClient->CloseSocket();
            break;
        }
        // The count is compared after Append to detect a line dropped within this chunk.
        const int dropped = lines.DroppedLines();
        const QVector<QByteArray> complete = lines.Append(chunk.data(), received);
        // Publishes the unfinished line's size for ReplyBytesHeld.
        m_pClient->NoteReplyBytesHeld(lines.PendingSize());
        if (lines.DroppedLines() != dropped)
            LinkWarning(QStringLiteral("HSX reply from %1 dropped: it passed 16 MiB without a line end")
                            .arg(m_pClient->RemoteAddr()));
        for (const QString& line : HSXLineBuffer::ChangeQbvToQsv(complete))
            m_pClient->AddRecvCMD(line);
    }
}

void HSXCommClientTCPSendThread::Loop()
{
    while (!m_bStop.load()) {
        HSXCmd cmd;
        if (!m_pClient->WaitSendCmd(cmd))
            continue;
        // The result is not checked here, since a failed send already closes the link inside Send.
        if (cmd.type == 0)
            m_pClient->Send(cmd.ToString());
        else
            m_pClient->SendUDP(cmd.ToString());
    }
}

void HSXCommClientUDPReadThread::Loop()
{
    while (!m_bStop.load()) {
        QString text;
        // Only datagrams with exactly seven fields pass, though FromString alone would also accept
        // six.
        if (m_pClient->ReadLineUDP(text) > 0 && HSXCmd::IsHSXCmd(text))
            m_pClient->AddRecvCMD(text);
    }
}
