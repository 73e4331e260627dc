#pragma once

#include <QByteArray>
#include <QMutex>
#include <QTcpServer>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <mutex>

class QTcpSocket;

// A text server on 127.0.0.1 at a port the system picks, living in the GUI
// thread: every piece a client sends is recorded and handed to the answer,
// which replies (now, later by timers, in pieces, or never).
class TextServer : public QObject
{
public:
    using Answer = std::function<void(QTcpSocket& client, const QByteArray& piece)>;

    explicit TextServer(Answer answer);
    quint16 Port() const { return m_server.serverPort(); }
    // Every byte clients sent, in order.
    QByteArray Received() const;
    int Connections() const;
    // Stops listening and drops the clients: the server is gone.
    void Close();

    // Replies the text's bytes at once.
    static Answer Reply(const QByteArray& bytes);
    // Replies each piece after its delay in ms from the request.
    static Answer ReplyLater(const QVector<QPair<int, QByteArray>>& pieces);
    static Answer Never();

private:
    QTcpServer m_server;
    Answer m_answer;
    mutable QMutex m_mutex;
    QByteArray m_received;
    int m_connections = 0;
};

// A text server in a thread of its own, for callers that block the GUI
// thread while they wait for it.
class TextServerThread : public QThread
{
public:
    explicit TextServerThread(TextServer::Answer answer);
    ~TextServerThread() override;
    quint16 Port() const { return m_nPort; }
    QByteArray Received() const;

protected:
    void run() override;

private:
    TextServer::Answer m_answer;
    mutable std::mutex m_mutex;
    std::condition_variable m_listening;
    TextServer* m_pServer = nullptr;
    quint16 m_nPort = 0;
};

// A port on 127.0.0.1 where nobody listens.
quint16 ClosedPort();
