#pragma once

#include "GapWatch.h"
#include "HSXCmd.h"
#include "ProgramDirFixture.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Real sockets on loopback for the link tests: every peer is a plain socket
// of the operating system, driven by the test.

// Processes events until the condition holds; false after timeoutMs.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Threads of this process now.
int ThreadCount();
// Threads of this process once their number has held still for a while: a
// joined thread is still listed for a moment after its join returns, and a
// thread just started may be starting others. A count to compare with later
// is taken so; a comparison waits for the count it expects.
int SettledThreadCount();

// A TCP peer: a host or a camera.
class TcpPeer
{
public:
    TcpPeer() = default;
    ~TcpPeer();
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    // receiveBuffer > 0 shrinks the receive buffer first (a host that reads slowly).
    bool Connect(quint16 port, int receiveBuffer = 0);
    int fd() const { return m_fd; }
    // Low delay: every send leaves as its own segment.
    void SetNoDelay();
    // Blocking; false when the connection failed on the way.
    bool Send(const QByteArray& bytes);
    // The next line (without its line feed), reading as needed while events
    // are processed; false on time-out or end of stream.
    bool ReadLine(QByteArray& line, int timeoutMs = 5000);
    // Reads (and drops) until the other side closes or resets; false on time-out.
    bool WaitClosed(int timeoutMs = 5000);
    // True while nothing shows the connection closed (bytes waiting are kept).
    bool LooksOpen();
    // Everything received until end of stream.
    QByteArray ReadToEnd(int timeoutMs = 5000);
    // Ends with a reset instead of a FIN.
    void Reset();
    void Close();

private:
    // Reads what is there now; false at end of stream or on error.
    bool Fill();

    int m_fd = -1;
    QByteArray m_buffer;
    int m_readOffset = 0;
};

// Several hosts connected to the port; a failed connect fails the test.
std::vector<std::unique_ptr<TcpPeer>> ConnectedPeers(int count, quint16 port);
// Each peer sends its own stream in a worker thread, all at once, while this
// thread processes events; sending ends when the peer's function returns.
void SendFromWorkers(const std::vector<std::unique_ptr<TcpPeer>>& peers,
                     const std::function<void(TcpPeer&)>& send);

// A UDP peer bound to its own loopback address (127.0.0.x).
class UdpPeer
{
public:
    explicit UdpPeer(const QString& address = QStringLiteral("127.0.0.1"));
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    bool isValid() const { return m_fd >= 0; }
    void SendTo(quint16 port, const QByteArray& bytes);
    // The next datagram; false on time-out.
    bool Receive(QByteArray& datagram, int timeoutMs = 5000);
    // Datagrams that have arrived and not been read.
    int Waiting();

private:
    int m_fd = -1;
};

// Collects the links' log lines (any thread).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList Lines() const;
    bool Contains(const QString& part) const;
    bool WaitFor(const QString& part, int timeoutMs = 5000) const;

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static LogCapture* s_active;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// A stand-in for the command executor: receives SendSignals on the GUI
// thread and answers each command through WriteTcpMsg with its name as the
// parameters, unless the test's answer function decides otherwise.
class ReplySlot : public QObject
{
public:
    // Returns false to hold the reply (the command is still recorded).
    using Answer = std::function<bool(HSXCmd& reply, int connection)>;

    ReplySlot();
    void SetAnswer(Answer answer) { m_answer = std::move(answer); }
    int Received() const { return m_received; }
    QVector<HSXCmd> Commands() const { return m_commands; }
    void KeepCommands(bool keep) { m_keep = keep; }

private:
    void OnCommand(const HSXCmd& cmd, int connection);

    Answer m_answer;
    int m_received = 0;
    bool m_keep = true;
    QVector<HSXCmd> m_commands;
};

// A command line as hosts send it.
QByteArray CommandLine(const QString& name, int index, const QString& params = QString());

// Program directory, language and settings for each test; the links are shut
// down after each (stopping every thread and freeing every port), and their
// debug lines are kept quiet.
class LinkFixture : public ProgramDirFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
};
