#include "TextServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QThread>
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
    : m_pThread(new QThread),
      m_pContext(new QObject)
{
    m_pContext->moveToThread(m_pThread);
    QObject::connect(m_pThread, &QThread::finished, m_pContext, &QObject::deleteLater);
    m_pThread->start();
    QMetaObject::invokeMethod(
        m_pContext, [this, &answer] { m_pServer = new TextServer(std::move(answer)); },
        Qt::BlockingQueuedConnection);
    m_nPort = m_pServer->Port();
}

TextServerThread::~TextServerThread()
{
    QMetaObject::invokeMethod(m_pContext, [this] { delete m_pServer; }, Qt::BlockingQueuedConnection);
    m_pThread->quit();
    m_pThread->wait();
    delete m_pThread;
}

QByteArray TextServerThread::Received() const
{
    return m_pServer->Received();
}

quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
