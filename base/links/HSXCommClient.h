#pragma once

#include "HSXCmd.h"

#include <QObject>
#include <QQueue>
#include <QSemaphore>
#include <QString>
#include <atomic>
#include <mutex>
#include <netinet/in.h>

class HSXCommClientTCPReadThread;
class HSXCommClientTCPSendThread;
class HSXCommClientUDPReadThread;

// The host's end of the HSX protocol: one connection to one controller. Type
// 0 commands go over TCP to port 10461, others as datagrams to port 10462;
// every reply that parses arrives as RecvSocketCmd. Three threads (TCP send,
// TCP read, UDP read) serve it; they end, and are joined, when the link
// closes (ConnectClosed once) or the client is deleted. The controller
// program itself does not use it.
class HSXCommClient : public QObject
{
    Q_OBJECT
public:
    explicit HSXCommClient(QObject* parent = nullptr);
    ~HSXCommClient() override;

    // Connects to the controller at addr (blocking) and starts the threads.
    bool Connected(const QString& addr);
    // Gives the command the next index and queues it for the send thread.
    void AddSendCMD(HSXCmd& cmd);
    // Takes the oldest queued command, waiting at most 100 ms.
    bool WaitSendCmd(HSXCmd& cmd);
    // 1, 2, ... 100,000,001, then 1 again.
    void GenCMDIndex(HSXCmd& cmd);
    // Sends the text whole over TCP (waiting for room as long as the link is
    // open); a peer that has gone closes the link. Bytes sent, or -1.
    int Send(const QString& text);
    void SendUDP(const QString& text);
    // One line from the TCP socket (nothing calls it); 0 closes the link.
    int ReadLine(QString& text);
    // One datagram, waiting at most 100 ms; its sender becomes the UDP peer.
    int ReadLineUDP(QString& text);
    void AddRecvCMD(const QString& line);
    // Ends the link: the threads stop and ConnectClosed() follows, once.
    void CloseSocket();
    QString RemoteAddr() const { return m_strRemoteAddr; }
    // The unfinished reply line the read thread holds, in bytes.
    qint64 ReplyBytesHeld() const { return m_replyBytesHeld.load(); }
    void NoteReplyBytesHeld(qint64 bytes) { m_replyBytesHeld.store(bytes); }
    int SocketFD() const { return m_tcpFd; }
    bool IsClosing() const { return m_bClosing.load(); }

signals:
    void ConnectClosed(int fd);
    void ConnectClosed();
    void RecvSocketCmd(HSXCmd cmd);
    void RecvTest();

public slots:
    // Joins the threads and closes the sockets, once; then ConnectClosed(fd).
    void OnConnectClosed();

protected:
    // The last index given out.
    int m_nCmdIndex = 0;

private:
    std::mutex m_indexMutex;
    std::mutex m_closeMutex;
    bool m_bClosed = false;
    std::atomic<bool> m_bClosing{false};
    std::atomic<qint64> m_replyBytesHeld{0};
    int m_tcpFd = -1;
    int m_udpFd = -1;
    std::mutex m_udpPeerMutex;
    sockaddr_in m_udpPeer{};
    QString m_strRemoteAddr;
    HSXCommClientTCPReadThread* m_pReadThread = nullptr;
    HSXCommClientTCPSendThread* m_pSendThread = nullptr;
    HSXCommClientUDPReadThread* m_pUDPReadThread = nullptr;
    std::mutex m_queueMutex;
    QQueue<HSXCmd> m_sendQueue;
    QSemaphore m_queueCount;
};
