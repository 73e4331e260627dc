/*
 * Plays a camera on loopback in the GUI thread. Connect reaches the camera server's port, and
 * OnReadyRead splits what arrives at CR LF into m_lines. Each line holding TrigerCCD counts as a
 * request: it runs onRequest first, then sends the script's pieces one timer delay apart. Stall
 * keeps the connection open but stops reading.
 */
#include "CameraClient.h"

#include "CCDServer.h"
#include "SocketPorts.h"

#include <QTest>
#include <QTimer>

CameraClient::CameraClient()
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &CameraClient::OnReadyRead);
}

CameraClient::~CameraClient()
{
    m_socket.abort();
}

bool CameraClient::Connect()
{
    CCDServer* server = CCDServer::Instance();
    m_socket.connectToHost(QStringLiteral("127.0.0.1"), CCDServer::kPort);
    if (!m_socket.waitForConnected(5000))
        return false;
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const quint16 own = m_socket.localPort();
    // Passes only once the server's client is this socket, matched by the peer port the server
    // sees against our local port, so another connection the server holds does not pass.
    return QTest::qWaitFor([&] { return server && server->HasClient() && PeerPortOf(server->GetClientFD()) == own; },
                           5000);
}

void CameraClient::Close()
{
    m_socket.disconnectFromHost();
}

void CameraClient::Send(const QByteArray& bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

void CameraClient::Stall()
{
    m_stalled = true;
    // With a 1-byte read buffer Qt stops pulling from the system, and the small receive buffer
    // makes the peer's writes back up soon.
    m_socket.setReadBufferSize(1);
    m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
}

QStringList CameraClient::Requests() const
{
    return m_lines.filter(QStringLiteral("TrigerCCD"));
}

int CameraClient::Answers(const char* answer) const
{
    return m_lines.count(QString::fromLatin1(answer).trimmed());
}

void CameraClient::OnReadyRead()
{
    if (m_stalled)
        return;
    m_pending += m_socket.readAll();
    for (int end = m_pending.indexOf("\r\n"); end >= 0; end = m_pending.indexOf("\r\n")) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 2);
        m_lines.append(QString::fromLatin1(line));
        if (!line.contains("TrigerCCD"))
            continue;
        ++m_requests;
        if (onRequest)
            onRequest(m_requests);
        if (script)
            SendPieces(script(line, m_requests));
    }
}

void CameraClient::SendPieces(QList<QByteArray> pieces)
{
    if (pieces.isEmpty())
        return;
    const QByteArray first = pieces.takeFirst();
    // Each piece leaves pieceDelayMs after the previous one, so three pieces at 5 ms go at about
    // 5, 10 and 15 ms. The timer is tied to this object.
    QTimer::singleShot(pieceDelayMs, this, [this, first, pieces] {
        Send(first);
        SendPieces(pieces);
    });
}
