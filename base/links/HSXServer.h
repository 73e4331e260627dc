#pragma once

#include "HSXCmd.h"
#include "HSXLimits.h"
#include "QueuedHandOver.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>
#include <atomic>
#include <mutex>

class HSXAcceptThread;
class HSXCommunicationThread;

// One connected host.
struct ClientAddr
{
    QString addr;
    int port = 0;
    int fd = -1;
    // The host's identity: positive, never given twice while the program
    // runs, so a late reply can never reach a newer host that happens to get
    // the same descriptor number.
    int serial = 0;
    HSXCommunicationThread* thread = nullptr;
};

// The HSX command server on TCP port 10461, for the central-control work
// mode. Every host gets a thread that receives its lines and writes its
// replies, and a thread that hands its parsed commands, in order, to the GUI
// thread as SendSignals(cmd, connection). Replies come back, from any thread,
// through WriteTcpMsg with that connection number. Starting the server also
// starts the UDP status channel (HostLinks), which outlives it.
//
// What the server holds for its hosts is capped (HSXLimits): a host that goes
// past its own limits is closed and logged; when all hosts together hold too
// much, the server stops receiving until the executor and the hosts catch up.
// Hosts that vanish without closing are found by keep-alive probes; a new
// host that finds every place taken displaces the one idle longest.
class HSXServer : public QObject
{
    Q_OBJECT
public:
    // The connection number of "no host": a reply to it goes nowhere.
    static constexpr int NoConnection = 0;

    // GUI thread only: create (with Init) once, delete with every host closed.
    // The keep-alive decides how soon a host that vanished is dropped.
    static HSXServer* Instance();
    static void InitHSXServer(const HSXLimits::KeepAlive& keepAlive = HSXLimits::KeepAlive());
    static void DeleteHSXServer();

    // Queues the command's line for the host with that connection number and
    // returns; the host's thread writes it whole, in order with the other
    // replies. A host that has gone (or no server at all) drops it. Any thread.
    static void WriteTcpMsg(const HSXCmd& cmd, int connection);

    void Init();
    // Stops accepting and closes every host; their threads end first.
    void CloseServer();

    // Bytes held for all hosts now: unfinished lines, commands waiting for the
    // executor and replies waiting for their hosts.
    qint64 BufferedBytes() const { return m_heldBytes.load(); }
    int ClientCount() const;
    QVector<ClientAddr> Clients() const;

    // --- for the host threads ---
    // Hands a parsed command to the GUI thread; its bytes stay counted until
    // the executor has it.
    void SendTcpSignals(const HSXCmd& cmd, int connection, qint64 bytes);
    void NoteAccepted(int fd);
    bool MayReceive() const { return m_heldBytes.load() < HSXLimits::kMaxTotalBytes; }
    void AddHeld(qint64 delta);
    // When unfinished lines alone fill the total, no executor or host can
    // drain it: the host with the longest line is closed.
    void EvictLongestLine();

    static HSXServer* m_pInstance;

signals:
    void SendSignals(HSXCmd cmd, int port);

public slots:
    void OnNewConnection(int fd, QString addr, int port);
    void OnConnectClosed(int serial, QString addr, int port);

private:
    // A parsed command on its way to the GUI thread.
    struct Delivery {
        HSXCmd cmd;
        int connection = NoConnection;
        qint64 bytes = 0;
    };

    explicit HSXServer(const HSXLimits::KeepAlive& keepAlive) : m_keepAlive(keepAlive) {}
    ~HSXServer() override;

    // Under the client lock: starts the threads of a new host and lists it.
    void AddClient(int fd, const QString& addr, int port);
    // Under the client lock, with every place taken: takes out the host
    // whose connection has ended already, else the one idle longest.
    ClientAddr TakeIdlest();

    void Deliver(const Delivery& delivery);
    void CommandDelivered(int connection, qint64 bytes);
    void WakeAllHosts();
    void Teardown(const QVector<ClientAddr>& clients);

    const HSXLimits::KeepAlive m_keepAlive;
    HSXAcceptThread* m_pAcceptThread = nullptr;
    int m_listenFd = -1;
    mutable std::mutex m_clientMutex;
    QVector<ClientAddr> m_clients;
    // Accepted by the accept thread, not yet taken on by the GUI thread.
    QSet<int> m_acceptedFds;
    std::atomic<qint64> m_heldBytes{0};
    // One command per wake-up, as one queued signal each would be.
    QueuedHandOver<Delivery> m_deliveries{this, [this](Delivery& delivery) { Deliver(delivery); },
                                          QueuedHandOver<Delivery>::Pace::OnePerWake};
};

extern "C" {
// Starts the HSX server and the discovery responder.
void InitServer();
// Closes the HSX server and its hosts.
void CloseServer();
}
