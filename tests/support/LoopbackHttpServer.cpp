/*
 * Listens on a free loopback port and takes each pending connection as a child of the server. Each
 * socket's bytes are gathered in a dynamic property until the blank line that ends the header
 * arrives. Then the request's path and method are recorded under the mutex, the reply set by Serve
 * is looked up, and a hand-built HTTP/1.0 head and body are written. Replies can be withheld, cut
 * short or given a different Content-Length. Requests and Methods read the recorded lists under
 * the same mutex.
 */
#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

LoopbackHttpServer::LoopbackHttpServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::OnConnection);
    // Port 0 lets the system pick a free port, which BaseUrl reads back through serverPort; a
    // failed listen shows only through IsListening.
    m_server.listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_server.close();
}

QString LoopbackHttpServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void LoopbackHttpServer::Serve(const QString& path, const Reply& reply)
{
    QMutexLocker locker(&m_mutex);
    m_replies[path] = reply;
}

void LoopbackHttpServer::Serve(const QString& path, const QByteArray& body)
{
    Reply reply;
    reply.body = body;
    Serve(path, reply);
}

QStringList LoopbackHttpServer::Requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_requests;
}

QStringList LoopbackHttpServer::Methods() const
{
    QMutexLocker locker(&m_mutex);
    return m_methods;
}

void LoopbackHttpServer::OnConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // As children of the server, sockets that never disconnect, such as silent or stalled
        // replies, are deleted with it.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::Answer(QTcpSocket* socket)
{
    // readyRead can fire again after the answer, so this flag keeps each connection to one answer.
    if (socket->property("answered").toBool())
        return;
    // A request may arrive in pieces; the property carries the bytes read so far across readyRead
    // calls.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    socket->setProperty("answered", true);
    // "GET /a%20b HTTP/1.1" splits into three parts, giving method "GET" and decoded path "/a b";
    // a line of one part gives an empty path, which gets 404 unless served.
    const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = first.size() >= 2 ? QUrl::fromPercentEncoding(first[1]) : QString();
    const QString method = QString::fromLatin1(first.value(0));
    Reply reply;
    {
        QMutexLocker locker(&m_mutex);
        m_requests << path;
        m_methods << method;
        const auto found = m_replies.constFind(path);
        if (found != m_replies.constEnd()) {
            reply = found.value();
        } else {
            reply.status = 404;
            reply.body = "not found";
        }
    }
    // Nothing is written and the socket stays open, so the client waits until its own time-out.
    if (reply.silent)
        return;
    // Status 404 gives "HTTP/1.0 404 Error"; the Connection header tells the client that the body
    // ends when the connection closes.
    QByteArray head = "HTTP/1.0 " + QByteArray::number(reply.status) + (reply.status < 300 ? " OK" : " Error")
        + "\r\nConnection: close\r\n";
    if (reply.announcedLength != Reply::NoLength) {
        // With a 10-byte body, BodyLength announces 10, while an announcedLength of 20 announces
        // 20 and still sends only the 10.
        const qint64 length = reply.announcedLength == Reply::BodyLength ? reply.body.size() : reply.announcedLength;
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    socket->write(head + "\r\n");
    // A HEAD answer announces the body without sending it.
    if (method == QLatin1String("HEAD")) {
        socket->disconnectFromHost();
        return;
    }
    // The head and the first stallAfterBytes bytes are sent with no disconnect, leaving the client
    // waiting for the rest.
    if (reply.stallAfterBytes >= 0) {
        socket->write(reply.body.left(reply.stallAfterBytes));
        return;
    }
    socket->write(reply.body);
    socket->disconnectFromHost();
}
