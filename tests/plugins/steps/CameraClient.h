#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <functional>

// A camera system on loopback, living in the GUI thread: it connects to the
// camera port, notes every line it receives (requests and answers, without
// CR LF) and answers each request as the test scripts it, in pieces written
// one after the other with a pause between them.
class CameraClient : public QObject
{
    Q_OBJECT
public:
    // The pieces of the reply to the n-th request (from 1); none: silence.
    using Script = std::function<QList<QByteArray>(const QByteArray& request, int n)>;

    CameraClient();
    ~CameraClient() override;

    // Connects and waits until the camera server holds this camera.
    bool Connect();
    void Close();
    // Writes now, outside any script.
    void Send(const QByteArray& bytes);
    // Keeps the connection but takes nothing more from it (a stalled camera).
    void Stall();

    QStringList Received() const { return m_lines; }
    QStringList Requests() const;
    int Answers(const char* answer) const;

    Script script;
    int pieceDelayMs = 5;
    // Runs when a request arrives, before the reply is scheduled.
    std::function<void(int n)> onRequest;

private slots:
    void OnReadyRead();

private:
    void SendPieces(QList<QByteArray> pieces);

    QTcpSocket m_socket;
    QByteArray m_pending;
    QStringList m_lines;
    int m_requests = 0;
    bool m_stalled = false;
};
