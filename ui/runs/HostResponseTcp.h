#pragma once

#include "CCDBufdata.h"
#include "QueuedHandOver.h"

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTcpSocket>
#include <memory>

class QTcpServer;
class QTextDecoder;

// The scribe port: a plain TCP server for one host, which sends short
// commands ended by ";" to run a document once with position corrections
// ("_TQSetOffset(index%x,y,angle,cx,cy,a,b#...);"), to read one layer of an
// open document ("_TQGetLayerParas(index,layer);") and to stop every run
// ("_TQMarkStop();"). Replies are GBK text in the same form, "0," for
// success or "1," and the reason. The actions are the executor's.
//
// Everything here lives on the GUI thread, the socket included; only the
// offset runs wait on a pool worker, one at a time, and hand their reply
// back. A reply goes to the connection that sent the command and is dropped
// when that host has gone or another has taken its place. A host that lets
// more than kMaxPendingBytes of text pile up, unframed or unanswered, is
// dropped. Created once, never deleted.
class HostResponseTcp : public QObject
{
    Q_OBJECT
public:
    // Text received and not yet handled, and replies not yet taken by the
    // host, each at most this much per connection.
    static constexpr qint64 kMaxPendingBytes = 4 << 20;

    // Creates the server on the configured port (GUI thread, once).
    static void InitHostResponseTcp();
    // Null before InitHostResponseTcp().
    static HostResponseTcp* Instance() { return m_pInstance; }

    quint16 Port() const { return m_nPort; }
    bool IsListening() const;
    bool HasClient() const { return m_pClient != nullptr; }
    // The connected host's port, 0 without a host.
    quint16 ClientPort() const { return m_pClient ? m_pClient->peerPort() : 0; }

    // Writes to the host connected now; true without a host (nothing to do).
    bool WriteData(const QString& text);
    // Bytes the host has sent and nobody has read; empty without a host.
    QByteArray ReadAll();
    // A stop of any source is final: the offset runs still queued behind the
    // one it stopped are answered as stopped and never start (GUI thread).
    void DropQueuedOffsets();
    // The shortest non-empty text between the first `begin` and the next `end`.
    static QString StrMatch(const QString& text, const QString& begin, const QString& end);

signals:
    void CMDTest(QString msg);
    void TQSetOffset(QString msg);
    void TQGetLayerParas(QString msg);
    void TQMarkStop(QString msg);

public slots:
    void NewConnection();
    void MSGError(QAbstractSocket::SocketError error);
    void Response();
    // The reply to an offset run that the executor reported by itself.
    void OnMarkFinish(bool result, QString msg);
    void OnCMDTest(QString msg);
    void OnTQSetOffset(QString msg);
    void OnTQGetLayerParas(QString msg);
    void OnTQMarkStop(QString msg);

private:
    struct OffsetRequest {
        QString segment;
        quint64 connection;
    };

    HostResponseTcp();
    ~HostResponseTcp() override;

    // Frames the buffer into commands; stops early when the host changes.
    void Dispatch(quint64 connection);
    void DropClient(const QString& reason);
    void ClearClient();
    // Logs the reply and writes it when `connection` is still the host's.
    void Reply(quint64 connection, const QString& text);
    bool Write(const QString& text);
    void StartNextOffset();
    QQueue<OffsetRequest> TakeQueuedOffsets();
    void FailOffsets(const QQueue<OffsetRequest>& requests);
    void FinishOffset(quint64 connection, const QString& reply);
    qint64 PendingBytes() const;

    QTcpServer* m_pServer = nullptr;
    quint16 m_nPort = 0;
    QPointer<QTcpSocket> m_pClient;
    // Serial of the connected host, 0 with none; replies carry the serial of
    // the host that asked.
    quint64 m_nConnection = 0;
    quint64 m_nLastConnection = 0;
    // The host whose command is being handled now.
    quint64 m_nAsking = 0;
    std::unique_ptr<QTextDecoder> m_pDecoder;
    QString m_strBuffer;
    int m_nScanned = 0;
    bool m_bReceiving = false;
    QQueue<OffsetRequest> m_offsets;
    qint64 m_nQueuedOffsetBytes = 0;
    bool m_bOffsetRunning = false;
    // An offset run's reply, from the pool worker that waited for the run.
    struct OffsetDone {
        quint64 connection;
        QString reply;
    };
    QueuedHandOver<OffsetDone> m_offsetDone{
        this, [this](OffsetDone& done) { FinishOffset(done.connection, done.reply); },
        QueuedHandOver<OffsetDone>::Pace::OnePerWake};

    static HostResponseTcp* m_pInstance;
};
