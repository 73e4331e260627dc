/*
 * Serves the socket tests from a loopback TCP server on a port the system picks. Each new
 * connection is counted. Every readable piece is appended to a shared buffer under a mutex and
 * then handed, with its socket, to the Answer callback. Reply, ReplyLater and Never build those
 * callbacks. TextServerThread runs a server in its own thread's event loop, and its constructor
 * blocks until the port is known.
 */
#include "TextServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

TextServer::TextServer(Answer answer)
    : m_answer(std::move(answer))
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            {
                QMutexLocker lock(&m_mutex);
                ++m_connections;
            }
            connect(client, &QTcpSocket::readyRead, this, [this, client] {
                const QByteArray piece = client->readAll();
                {
                    QMutexLocker lock(&m_mutex);
                    m_received += piece;
                }
                m_answer(*client, piece);
            });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    });
    // Port 0 lets the system choose a free port.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QByteArray TextServer::Received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

int TextServer::Connections() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

void TextServer::Close()
{
    m_server.close();
    for (QTcpSocket* client : m_server.findChildren<QTcpSocket*>())
        client->abort();
}

TextServer::Answer TextServer::Reply(const QByteArray& bytes)
{
    return [bytes](QTcpSocket& client, const QByteArray&) { client.write(bytes); };
}

TextServer::Answer TextServer::ReplyLater(const QVector<QPair<int, QByteArray>>& pieces)
{
    return [pieces](QTcpSocket& client, const QByteArray&) {
        QPointer<QTcpSocket> guarded(&client);
        for (const auto& piece : pieces) {
            // The QPointer skips the write if the socket was deleted after a disconnect before
            // this piece's delay ran out.
            QTimer::singleShot(piece.first, &client, [guarded, bytes = piece.second] {
                if (guarded)
                    guarded->write(bytes);
            });
        }
    };
}

TextServer::Answer TextServer::Never()
{
    return [](QTcpSocket&, const QByteArray&) {};
}

TextServerThread::TextServerThread(TextServer::Answer answer)
    : m_answer(std::move(answer))
{
    start();
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits for run to set m_nPort under the mutex, so Port is valid once the constructor returns.
    m_listening.wait(lock, [this] { return m_nPort != 0; });
}

TextServerThread::~TextServerThread()
{
    quit();
    wait();
}

void TextServerThread::run()
{
    TextServer server(m_answer);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pServer = &server;
        m_nPort = server.Port();
    }
    m_listening.notify_all();
    exec();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared before the server goes out of scope, so Received never reaches a destroyed server.
    m_pServer = nullptr;
}

QByteArray TextServerThread::Received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pServer ? m_pServer->Received() : QByteArray();
}

quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    // Closing frees the port, so a connect to it is refused unless something else takes it
    // meanwhile.
    probe.close();
    return port;
}
