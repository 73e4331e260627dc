#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP/1.0 server on 127.0.0.1 (a free port) for download tests: it
// serves the replies a test sets up by path, answers 404 to anything else,
// and can misbehave on purpose (never answer, stop half-way, announce more
// than it sends). It lives in the thread that makes it, which must keep
// processing events while a client waits for it.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        // The Content-Length header: the body's own length, none, or this number.
        enum Length { BodyLength = -1, NoLength = -2 };
        qint64 announcedLength = BodyLength;
        // Sends nothing at all, or only the header and this many body bytes,
        // and keeps the connection open.
        bool silent = false;
        int stallAfterBytes = -1;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    bool IsListening() const { return m_server.isListening(); }
    // "http://127.0.0.1:port"
    QString BaseUrl() const;
    // Serves the reply at the path (as decoded from the request).
    void Serve(const QString& path, const Reply& reply);
    void Serve(const QString& path, const QByteArray& body);
    // The decoded paths asked for, in order.
    QStringList Requests() const;
    // The method of each of them ("GET", "HEAD"), in the same order.
    QStringList Methods() const;

private:
    void OnConnection();
    void Answer(QTcpSocket* socket);

    QTcpServer m_server;
    mutable QMutex m_mutex;
    QMap<QString, Reply> m_replies;
    QStringList m_requests;
    QStringList m_methods;
};
