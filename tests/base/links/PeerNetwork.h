#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

// Hosts on a network of their own, linked to this program's network by a
// virtual cable (a veth pair) that the test can pull: once it is cut, the
// hosts' connections stay open on both sides and nothing more gets through,
// as when a host loses power or its network.
//
// Only inside the network and user namespaces the test program was given
// (own_namespaces.sh): elsewhere the cable would change the machine's own
// network, and Open says why it refuses.
class PeerNetwork
{
public:
    // This program's end of the cable.
    static constexpr const char* kLocalAddress = "10.213.0.1";

    PeerNetwork() = default;
    ~PeerNetwork();
    PeerNetwork(const PeerNetwork&) = delete;
    PeerNetwork& operator=(const PeerNetwork&) = delete;

    // Builds the peer network and the cable; an empty text when done, else why not.
    QString Open();
    // A TCP connection from the peer network to the port at the local
    // address; its descriptor (owned here), -1 when it failed.
    int Connect(quint16 port);
    // Pulls the cable; both of its ends vanish.
    bool Cut();

private:
    // Runs ip with the arguments in the network the calling thread is in;
    // empty when it succeeded, else what it said.
    static QString Ip(const QStringList& arguments);
    bool EnterPeer();
    bool LeavePeer();

    int m_ownNet = -1;
    int m_peerNet = -1;
    bool m_bLinked = false;
    std::vector<int> m_connections;
};
