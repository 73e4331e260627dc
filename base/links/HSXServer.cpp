/*
 * Owns the listening socket, the accept thread and the list of connected hosts, which changes only
 * under m_clientMutex. The instance pointer has its own mutex, so replies from any thread never
 * meet a deleted server. The accept thread records each descriptor with NoteAccepted and posts it
 * to OnNewConnection, which starts the host's threads; with every place taken, it first displaces
 * a host. Host threads report bytes through AddHeld and hand commands to SendTcpSignals, which
 * delivers them to the GUI thread one per wake-up. Closing, displacing and a host's own end all
 * finish in Teardown.
 */
#include "HSXServer.h"

#include "HSXAcceptThread.h"
#include "HSXCommunicationThread.h"
#include "HostLinks.h"
#include "ISocket.h"
#include "LinkLog.h"

#include <QPointer>
#include <cerrno>
#include <sys/socket.h>

HSXServer* HSXServer::m_pInstance = nullptr;

namespace {
// Guards the instance pointer, so a reply from another thread never meets a
// server being deleted.
std::mutex g_instanceMutex;
// Connection numbers are never given twice in one run of the program.
std::atomic<int> g_nextSerial{1};
}

HSXServer* HSXServer::Instance()
{
    std::lock_guard<std::mutex> locker(g_instanceMutex);
    return m_pInstance;
}

void HSXServer::InitHSXServer(const HSXLimits::KeepAlive& keepAlive)
{
    std::lock_guard<std::mutex> locker(g_instanceMutex);
    if (m_pInstance)
        return;
    m_pInstance = new HSXServer(keepAlive);
    m_pInstance->Init();
}

void HSXServer::DeleteHSXServer()
{
    // The pointer is cleared under the lock, but the server is closed outside it. A WriteTcpMsg
    // arriving meanwhile finds no server and returns instead of waiting for every host thread to
    // end.
    HSXServer* server = nullptr;
    {
        std::lock_guard<std::mutex> locker(g_instanceMutex);
        server = m_pInstance;
        m_pInstance = nullptr;
    }
    if (!server)
        return;
    server->CloseServer();
    delete server;
}

HSXServer::~HSXServer()
{
    CloseServer();
}

void HSXServer::Init()
{
    HSXCmd::RegisterMetaType();
    m_listenFd = OpenListener(HSXLimits::kTcpPort, 20);
    if (m_listenFd < 0) {
        LinkWarning(QStringLiteral("Open Server failed:%1").arg(errno));
    } else {
        qCDebug(lcLinks, "Open Server OK");
        m_pAcceptThread = new HSXAcceptThread(m_listenFd, m_keepAlive, this);
        connect(m_pAcceptThread, &HSXAcceptThread::NewConnection, this, &HSXServer::OnNewConnection,
                Qt::QueuedConnection);
        m_pAcceptThread->start();
    }
    // The UDP channel starts even when the TCP port could not be opened.
    HostLinks::StartUdpChannel();
}

void HSXServer::CloseServer()
{
    // Accepting stops first, so no descriptor joins the set or the list while they are emptied
    // below. A second call, such as the destructor's after DeleteHSXServer, finds everything empty
    // and does nothing.
    if (m_pAcceptThread) {
        m_pAcceptThread->StopThread();
        m_pAcceptThread->Join();
        delete m_pAcceptThread;
        m_pAcceptThread = nullptr;
    }
    if (m_listenFd >= 0) {
        CloseSocket(m_listenFd);
        m_listenFd = -1;
    }
    QVector<ClientAddr> clients;
    QSet<int> unannounced;
    {
        std::lock_guard<std::mutex> locker(m_clientMutex);
        clients.swap(m_clients);
        unannounced.swap(m_acceptedFds);
    }
    // These were accepted but never reached OnNewConnection; its queued call will find them gone
    // from the set and return.
    for (int fd : unannounced)
        CloseSocket(fd);
    Teardown(clients);
}

void HSXServer::Teardown(const QVector<ClientAddr>& clients)
{
    // All are told first and then waited for, so closing many hosts takes as
    // long as closing one. A descriptor is closed only once nothing reads it.
    for (const ClientAddr& client : clients)
        client.thread->StopThread();
    for (const ClientAddr& client : clients) {
        client.thread->WaitThreads();
        // What the ended threads still held is taken off the server's total.
        AddHeld(-client.thread->ReleaseLeftovers());
        CloseSocket(client.fd);
        delete client.thread;
    }
}

int HSXServer::ClientCount() const
{
    std::lock_guard<std::mutex> locker(m_clientMutex);
    return m_clients.size();
}

QVector<ClientAddr> HSXServer::Clients() const
{
    std::lock_guard<std::mutex> locker(m_clientMutex);
    return m_clients;
}

void HSXServer::WriteTcpMsg(const HSXCmd& cmd, int connection)
{
    // The line is built before any lock is taken. The instance lock is then held to the end, so
    // the server cannot be deleted while its list is searched. A number matching no host,
    // NoConnection included, drops the reply.
    const QByteArray line = cmd.ToString().toUtf8();
    std::lock_guard<std::mutex> instanceLocker(g_instanceMutex);
    HSXServer* server = m_pInstance;
    if (!server)
        return;
    std::lock_guard<std::mutex> locker(server->m_clientMutex);
    for (const ClientAddr& client : server->m_clients) {
        if (client.serial == connection) {
            client.thread->WriteTcpMsg(line);
            return;
        }
    }
}

void HSXServer::SendTcpSignals(const HSXCmd& cmd, int connection, qint64 bytes)
{
    m_deliveries.Post({cmd, connection, bytes});
}

void HSXServer::Deliver(const Delivery& delivery)
{
    // A receiver of SendSignals runs inside this call and may delete the server; the guard then
    // skips the count, which lives in that server.
    QPointer<HSXServer> alive(this);
    emit SendSignals(delivery.cmd, delivery.connection);
    if (alive)
        CommandDelivered(delivery.connection, delivery.bytes);
}

void HSXServer::CommandDelivered(int connection, qint64 bytes)
{
    {
        std::lock_guard<std::mutex> locker(m_clientMutex);
        for (const ClientAddr& client : m_clients) {
            if (client.serial == connection) {
                client.thread->CommandsDelivered(1, bytes);
                break;
            }
        }
    }
    // This stays outside the client lock because AddHeld may call WakeAllHosts, which takes that
    // lock, and a std::mutex taken twice by one thread deadlocks.
    AddHeld(-bytes);
}

void HSXServer::NoteAccepted(int fd)
{
    std::lock_guard<std::mutex> locker(m_clientMutex);
    m_acceptedFds.insert(fd);
}

void HSXServer::AddHeld(qint64 delta)
{
    const qint64 before = m_heldBytes.fetch_add(delta);
    // Hosts are woken only when the total crosses back below the cap. With the cap at 67108864
    // bytes, a total of 67108864 lowered by 100 wakes them; 67108000 lowered by 100 does not.
    if (before >= HSXLimits::kMaxTotalBytes && before + delta < HSXLimits::kMaxTotalBytes)
        WakeAllHosts();
}

void HSXServer::WakeAllHosts()
{
    std::lock_guard<std::mutex> locker(m_clientMutex);
    for (const ClientAddr& client : m_clients)
        client.thread->Wake();
}

void HSXServer::EvictLongestLine()
{
    std::lock_guard<std::mutex> locker(m_clientMutex);
    // Checked again under the lock, since the total may have fallen after the caller found it
    // full.
    if (MayReceive())
        return;
    qint64 lines = 0;
    HSXCommunicationThread* longest = nullptr;
    qint64 longestBytes = -1;
    for (const ClientAddr& client : m_clients) {
        if (client.thread->IsEvicted())
            continue;
        const qint64 bytes = client.thread->PendingLineBytes();
        lines += bytes;
        if (bytes > longestBytes) {
            longest = client.thread;
            longestBytes = bytes;
        }
    }
    // A host is closed only when unfinished lines alone reach the cap. On equal lengths the first
    // host listed is closed.
    if (longest && lines >= HSXLimits::kMaxTotalBytes)
        longest->Evict(QStringLiteral("its unfinished line was the longest while unfinished lines held 64 MiB"));
}

void HSXServer::OnNewConnection(int fd, QString addr, int port)
{
    ClientAddr displaced;
    {
        std::lock_guard<std::mutex> locker(m_clientMutex);
        // Not in the set: the server closed it already while shutting down.
        if (!m_acceptedFds.remove(fd))
            return;
        // Hosts that vanished without a word would otherwise keep every
        // place until the keep-alive finds them, and a host that works
        // would be turned away meanwhile.
        if (m_clients.size() >= HSXLimits::kMaxHosts)
            displaced = TakeIdlest();
        AddClient(fd, addr, port);
    }
    // Teardown runs after the lock is released, since it waits for the displaced host's threads to
    // end.
    if (!displaced.thread)
        return;
    // A host whose connection had already ended is removed without a warning.
    if (!displaced.thread->IsFinished()) {
        LinkWarning(QStringLiteral("HSX host %1:%2 closed: it was idle longest (%3 s) when %4:%5 came to the %6 "
                                   "hosts connected")
                        .arg(displaced.addr).arg(displaced.port).arg(displaced.thread->IdleMs() / 1000)
                        .arg(addr).arg(port).arg(HSXLimits::kMaxHosts));
    }
    Teardown({displaced});
}

void HSXServer::AddClient(int fd, const QString& addr, int port)
{
    ClientAddr client;
    client.addr = addr;
    client.port = port;
    client.fd = fd;
    // Serials start at 1 and only grow, so none equals NoConnection.
    client.serial = g_nextSerial.fetch_add(1);
    // The threads start while the lock is held. ConnectClosed is queued, so OnConnectClosed runs
    // later on this object's thread and finds the host already listed.
    client.thread = new HSXCommunicationThread(client, this);
    connect(client.thread, &HSXCommunicationThread::ConnectClosed, this, &HSXServer::OnConnectClosed,
            Qt::QueuedConnection);
    client.thread->StartThreads();
    m_clients.append(client);
}

ClientAddr HSXServer::TakeIdlest()
{
    int idlest = -1;
    qint64 longest = -1;
    // Example: idle times of 5000, 9000 and 9000 ms take the second host, since a later tie does
    // not replace it; an empty list gives an empty ClientAddr.
    for (int i = 0; i < m_clients.size(); ++i) {
        // Its end is on the way to the GUI thread; its place is free already.
        if (m_clients[i].thread->IsFinished())
            return m_clients.takeAt(i);
        const qint64 idle = m_clients[i].thread->IdleMs();
        if (idle > longest) {
            longest = idle;
            idlest = i;
        }
    }
    return idlest < 0 ? ClientAddr() : m_clients.takeAt(idlest);
}

void HSXServer::OnConnectClosed(int serial, QString addr, int port)
{
    Q_UNUSED(addr)
    Q_UNUSED(port)
    QVector<ClientAddr> closed;
    {
        std::lock_guard<std::mutex> locker(m_clientMutex);
        // A displaced host is no longer listed, so its late ConnectClosed finds nothing and
        // Teardown gets an empty list rather than freeing it twice.
        for (int i = 0; i < m_clients.size(); ++i) {
            if (m_clients[i].serial == serial) {
                closed.append(m_clients.takeAt(i));
                break;
            }
        }
    }
    Teardown(closed);
}

void InitServer()
{
    // With the default keep-alive, a vanished host keeps its place for at most (10 + 3 × 3) × 1000
    // = 19000 ms.
    HSXServer::InitHSXServer();
    HostLinks::StartDiscovery();
}

void CloseServer()
{
    HSXServer::DeleteHSXServer();
}
