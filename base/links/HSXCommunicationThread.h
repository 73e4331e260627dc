#pragma once

#include "HSXLineBuffer.h"
#include "HSXServer.h"

#include <QByteArray>
#include "LinkThread.h"
#include <atomic>
#include <deque>
#include <mutex>

class HSXTCPParseCmdThread;

// One connected host: receives its byte stream, cuts it into lines for its
// parse thread and writes the replies queued for it, whole and in order.
// Blocks in poll on the socket and on its wake-up descriptor; never naps.
// Stops receiving while the host's commands wait for the executor beyond its
// limits (the host then waits in TCP), and ends the connection, with a log
// line, when the host goes past what it may hold.
class HSXCommunicationThread : public LinkThread
{
    Q_OBJECT
public:
    HSXCommunicationThread(const ClientAddr& client, HSXServer* server);
    ~HSXCommunicationThread() override;

    const ClientAddr& Client() const { return m_client; }

    // Starts the parse thread and this one.
    void StartThreads();
    // Asks both threads to end now; does not wait.
    void StopThread();
    // Waits until both threads have ended.
    void WaitThreads();
    // After the threads have ended: the bytes still counted for this host.
    qint64 ReleaseLeftovers();

    // Queues a reply line; false when it was dropped (the host is ending, or
    // its waiting replies would pass their limit, which ends it). Any thread.
    bool WriteTcpMsg(const QByteArray& line);

    // Ends the connection with a log line giving the reason. Any thread.
    void Evict(const QString& reason);
    bool IsEvicted() const { return m_bEvicted.load(); }
    // Makes the thread look again at what it may do now. Any thread.
    void Wake();
    qint64 PendingLineBytes() const { return m_pendingLineBytes.load(); }
    // Since the host last sent a byte or took one of its replies (or connected).
    qint64 IdleMs() const;

    // Accounting of commands between the parse thread and the executor. Their
    // bytes are in the server's total from the moment their lines came in.
    void CommandsQueued(int count, qint64 bytes);
    void CommandsDelivered(int count, qint64 bytes);

signals:
    void ConnectClosed(int serial, QString strAddr, int port);

protected:
    void Loop() override;

private:
    enum class Flush { Progress, Blocked, Failed };

    bool HostHasRoom() const;
    bool HasReplies();
    Flush FlushReplies();
    bool Received(const char* data, qint64 size);
    void EvictLocked(const QString& reason);
    void DrainWake();
    void EndOwnSide(const QString& reason);
    void ReleaseReplies();
    void NoteActivity();

    const ClientAddr m_client;
    HSXServer* const m_pServer;
    HSXTCPParseCmdThread* m_pParseThread = nullptr;
    int m_wakeFd = -1;

    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bEvicted{false};
    // Milliseconds of the steady clock.
    std::atomic<qint64> m_lastActivityMs{0};

    HSXLineBuffer m_lineBuffer;
    std::atomic<qint64> m_pendingLineBytes{0};

    std::atomic<int> m_waitingCommands{0};
    std::atomic<qint64> m_waitingCommandBytes{0};
    std::atomic<bool> m_bReadStalled{false};

    std::mutex m_outMutex;
    std::deque<QByteArray> m_replies;
    qint64 m_frontSent = 0;
    qint64 m_replyBytes = 0;
    bool m_bOutClosed = false;
    QString m_evictReason;
};
