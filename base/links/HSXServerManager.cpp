/*
 * Keeps one instance, created on first use, holding the host program's controller connections
 * under m_lock. QueryServer connects and lists a client for each address the search returns that
 * is not listed yet. OnConnectClosed removes the client that signalled and reports its address.
 */
#include "HSXServerManager.h"

#include "HSXCommClient.h"
#include "ISocket.h"

HSXServerManager* HSXServerManager::m_pInstance = nullptr;

HSXServerManager* HSXServerManager::Instance()
{
    static std::once_flag once;
    // call_once makes the creation happen only once, even when several threads ask at the same
    // moment.
    std::call_once(once, [] { m_pInstance = new HSXServerManager(); });
    return m_pInstance;
}

void HSXServerManager::QueryServer()
{
    QSet<QString> addresses;
    QueryTQU5000Card(addresses, m_pQueryBuffer, m_nQueryTimeout);
    for (const QString& address : qAsConst(addresses)) {
        if (HasServer(address))
            continue;
        // Deleted later: a client is dropped from inside its own signal.
        QSharedPointer<HSXCommClient> client(new HSXCommClient(), &QObject::deleteLater);
        connect(client.data(), QOverload<int>::of(&HSXCommClient::ConnectClosed), this,
                &HSXServerManager::OnConnectClosed);
        // A client that fails to connect is never listed; when its last shared pointer goes, it is
        // deleted later.
        if (!client->Connected(address))
            continue;
        std::lock_guard<std::mutex> locker(m_lock);
        m_servers.append(client);
    }
}

bool HSXServerManager::HasServer(const QString& addr)
{
    if (!isValidIPAddress(addr))
        return false;
    std::lock_guard<std::mutex> locker(m_lock);
    for (const QSharedPointer<HSXCommClient>& client : qAsConst(m_servers)) {
        if (client->RemoteAddr() == addr)
            return true;
    }
    return false;
}

QList<QSharedPointer<HSXCommClient>> HSXServerManager::GetServers()
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_servers;
}

void HSXServerManager::OnConnectClosed(int fd)
{
    // The client that closed, not whichever holds that descriptor number now.
    auto* closed = qobject_cast<HSXCommClient*>(sender());
    QString address;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        for (int i = 0; i < m_servers.size(); ++i) {
            // Matched by pointer. A client that is not listed still emits ConnectionClosed, with
            // an empty address.
            if (m_servers[i].data() == closed) {
                address = m_servers.takeAt(i)->RemoteAddr();
                break;
            }
        }
    }
    if (closed)
        emit ConnectionClosed(fd, address);
}

void QueryTQU5000Card(QSet<QString>& addrs, const char* buf, unsigned long timeout)
{
    Q_UNUSED(buf)
    Q_UNUSED(timeout)
    addrs.clear();
    // Nothing is added after addrs is emptied, so QueryServer's loop has no address to connect.
    ListNetworkCard();
}
