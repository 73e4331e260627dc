#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <mutex>

class HSXCommClient;

// A host program's list of controller connections. The controller search
// finds no controller (hosts use the discovery exchange instead), so
// QueryServer connects nothing unless that search learns to answer.
class HSXServerManager : public QObject
{
    Q_OBJECT
public:
    static HSXServerManager* Instance();

    void QueryServer();
    bool HasServer(const QString& addr);
    QList<QSharedPointer<HSXCommClient>> GetServers();

    static HSXServerManager* m_pInstance;

signals:
    void ConnectionClosed(int socketFD, QString strRemoteAddr);

public slots:
    void OnConnectClosed(int fd);

private:
    HSXServerManager() = default;

    QList<QSharedPointer<HSXCommClient>> m_servers;
    std::mutex m_lock;
    const char* m_pQueryBuffer = nullptr;
    unsigned long m_nQueryTimeout = 2000;
};

// Empties addrs and lists the network cards; it asks no controller yet.
void QueryTQU5000Card(QSet<QString>& addrs, const char* buf, unsigned long timeout);
