/*
 * Fetches a part's text from a TCP server at each step. GetNext opens a fresh connection, tries
 * the packet's request and reply up to Attempts times, and keeps the first accepted reply as the
 * current text. GetCurText falls back to the packet's default text while m_bHasText is false.
 * SaveSubClass and ReadSubClass handle the reserved number, host and port, then the packet's own
 * lines.
 */
#include "SocketTextVar.h"

#include "RecordLines.h"
#include "TextLineWriter.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTextStream>

namespace {
// The result is true only when the whole buffer was queued and then flushed within ms; empty bytes
// count as a failure.
bool WriteAll(QTcpSocket& socket, const QByteArray& bytes, int ms)
{
    if (bytes.isEmpty() || socket.write(bytes) != bytes.size())
        return false;
    QElapsedTimer timer;
    timer.start();
    // All waits share one deadline: for example, ms = 30000 with 12000 already spent leaves 18000
    // for the next wait.
    while (socket.bytesToWrite() > 0) {
        const qint64 left = ms - timer.elapsed();
        if (left <= 0 || !socket.waitForBytesWritten(int(left)))
            return false;
    }
    return true;
}

void Close(QTcpSocket& socket)
{
    // The disconnect is graceful, waiting up to kCloseMs for the socket to become unconnected.
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(SocketTextVar::kCloseMs);
}
}

SocketTextVar::SocketTextVar(const SocketTextVar& other)
    : TQTextVar(other),
      m_nReserved(other.m_nReserved),
      m_strHost(other.m_strHost),
      m_strCurText(other.m_strCurText),
      m_nPort(other.m_nPort),
      m_Packet(other.m_Packet),
      m_bHasText(false)
{
}

TQTextVar* SocketTextVar::CloneRunState() const
{
    auto* copy = new SocketTextVar(*this);
    // Unlike the copy constructor, this carries the fetched-text flag over.
    copy->m_bHasText = m_bHasText;
    return copy;
}

QString SocketTextVar::GetCurText(MarkShapeContainer*) const
{
    return m_bHasText ? m_strCurText : m_Packet.m_strDefaultText;
}

QString SocketTextVar::GetNext(const QDateTime&, const QDateTime&, MarkShapeContainer*, bool& ok)
{
    ok = false;
    // The state is cleared first, so a failed step shows the default text.
    m_bHasText = false;
    m_strCurText.clear();
    QTcpSocket socket;
    socket.connectToHost(m_strHost, quint16(m_nPort));
    if (!socket.waitForConnected(kConnectMs))
        return QString();
    // Shared by the attempts: a reply that carries no new text keeps the
    // text an earlier attempt got.
    QString reply;
    // When Attempts is zero or less, no request is sent and ok stays false.
    for (int attempt = 0; attempt < m_Packet.Attempts(); ++attempt) {
        if (!WriteAll(socket, m_Packet.RequestBytes(), kWriteMs))
            continue;
        if (!m_Packet.ReadMsg(socket, m_Packet.ReplyTimeout(), reply))
            continue;
        // The length check applies only when an expected length is set: with m_nLength 8, a
        // 7-character reply makes another attempt.
        if (m_Packet.m_bCheckLength && m_Packet.m_nLength >= 1 && reply.size() != m_Packet.m_nLength)
            continue;
        Close(socket);
        ok = true;
        m_bHasText = true;
        m_strCurText = reply;
        return reply;
    }
    Close(socket);
    return QString();
}

void SocketTextVar::SaveSubClass(QTextStream& stream) const
{
    TextLineWriter out(stream);
    out.Int(m_nReserved);
    out.Text(m_strHost);
    out.Int(m_nPort);
    m_Packet.Save(stream);
}

void SocketTextVar::ReadSubClass(QTextStream& stream)
{
    RecordLineReader in(stream);
    QString reserved;
    // The reserved field is read and discarded, so m_nReserved keeps its value.
    in.Text(reserved);
    in.Text(m_strHost);
    in.Int(m_nPort);
    m_Packet.Read(stream);
}

bool SocketTextVar::SetVarText(const QString&, const QString&)
{
    // Nothing is changed, yet the call always reports success.
    return true;
}
