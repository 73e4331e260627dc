/*
 * Builds a network namespace of its own for test peers and joins it to the program's network by a
 * veth pair, making every link and address change with the ip command. Open keeps descriptors of
 * both namespaces. EnterPeer and LeavePeer move only the calling thread, through setns, so each
 * step taken in the peer network sits between an enter and a leave, and a failed leave ends the
 * program. Connect makes its socket inside the peer network and connects back to the local
 * address. Cut deletes the local end, which removes the whole pair, and the destructor cuts a
 * cable still linked and closes the descriptors held.
 */
#include "PeerNetwork.h"

#include <QFile>
#include <QProcess>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const char* const kLocalEnd = "orbkeep0";
const char* const kPeerEnd = "orbkeep1";
const char* const kPeerAddress = "10.213.0.2";

// Gives text of the form "what: reason" from the current errno, so it must be called before
// anything else can change errno.
QString SystemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// The identity map of user ids belongs to the machine's first user
// namespace; a test program in one of its own sees only its own ids mapped.
bool InOwnUserNamespace()
{
    QFile map(QStringLiteral("/proc/self/uid_map"));
    // An unreadable map counts as not being in a namespace of its own, so Open refuses.
    if (!map.open(QIODevice::ReadOnly))
        return false;
    // simplified collapses all whitespace, so a map of one line splits into exactly three fields;
    // any other map, including one of several lines, counts as a namespace of its own.
    const QList<QByteArray> fields = map.readAll().simplified().split(' ');
    return !(fields.size() == 3 && fields[0] == "0" && fields[1] == "0" && fields[2] == "4294967295");
}

// A network namespace made for the test program has its loopback and nothing else.
bool OnlyLoopback()
{
    struct if_nameindex* names = ::if_nameindex();
    // A failed listing counts as a network with more than loopback, so Open refuses.
    if (!names)
        return false;
    bool onlyLoopback = true;
    // The list ends at an entry with index zero; a single interface with another name makes the
    // result false.
    for (struct if_nameindex* name = names; name->if_index != 0; ++name)
        onlyLoopback = onlyLoopback && std::strcmp(name->if_name, "lo") == 0;
    ::if_freenameindex(names);
    return onlyLoopback;
}
}

PeerNetwork::~PeerNetwork()
{
    if (m_bLinked)
        Cut();
    for (int fd : m_connections)
        ::close(fd);
    if (m_peerNet >= 0)
        ::close(m_peerNet);
    if (m_ownNet >= 0)
        ::close(m_ownNet);
}

QString PeerNetwork::Ip(const QStringList& arguments)
{
    // Output and errors are read together, so a failure reports whatever ip printed; a run not
    // finished within ten seconds reports Qt's error text instead.
    QProcess ip;
    ip.setProcessChannelMode(QProcess::MergedChannels);
    ip.start(QStringLiteral("ip"), arguments);
    if (!ip.waitForFinished(10000))
        return QStringLiteral("ip %1: %2").arg(arguments.join(QLatin1Char(' ')), ip.errorString());
    if (ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0)
        return QStringLiteral("ip %1: %2").arg(arguments.join(QLatin1Char(' ')),
                                                QString::fromLocal8Bit(ip.readAll()).trimmed());
    return QString();
}

bool PeerNetwork::EnterPeer()
{
    return ::setns(m_peerNet, CLONE_NEWNET) == 0;
}

bool PeerNetwork::LeavePeer()
{
    return ::setns(m_ownNet, CLONE_NEWNET) == 0;
}

QString PeerNetwork::Open()
{
    if (!InOwnUserNamespace() || !OnlyLoopback())
        return QStringLiteral("not in namespaces of the test program's own (own_namespaces.sh): a cable here "
                              "would change this machine's network");
    // The calling thread alone moves between the networks; the program's
    // other threads stay in its own.
    m_ownNet = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    // The own namespace is opened before unshare, because afterwards the thread-self path names
    // the new one; LeavePeer returns to this descriptor.
    if (m_ownNet < 0)
        return SystemError("this network namespace cannot be opened");
    // unshare moves the calling thread into a fresh, empty network namespace at once.
    if (::unshare(CLONE_NEWNET) != 0)
        return SystemError("a network namespace for the peers is refused");
    m_peerNet = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    // errno is saved because the setns in LeavePeer may overwrite it before the open failure is
    // reported.
    const int openError = errno;
    // The thread goes back at once, even when the open failed, so no later step runs in the peer
    // network by mistake.
    if (!LeavePeer())
        qFatal("the test thread cannot go back to its own network: %s", std::strerror(errno));
    if (m_peerNet < 0) {
        errno = openError;
        return SystemError("the peers' network namespace cannot be opened");
    }

    // ip takes the target namespace as a path; the process's own descriptor under /proc names it
    // without the thread having to be inside.
    const QString peerNet = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(m_peerNet);
    QString failed = Ip({"link", "add", kLocalEnd, "type", "veth", "peer", "name", kPeerEnd, "netns", peerNet});
    if (!failed.isEmpty())
        return failed;
    // Set as soon as the pair exists, so the destructor deletes it even when a later step fails.
    m_bLinked = true;
    for (const QStringList& step : {QStringList{"addr", "add", QStringLiteral("%1/24").arg(kLocalAddress), "dev", kLocalEnd},
                                    QStringList{"link", "set", kLocalEnd, "up"}}) {
        failed = Ip(step);
        if (!failed.isEmpty())
            return failed;
    }
    if (!EnterPeer())
        return SystemError("the peers' network cannot be entered");
    for (const QStringList& step : {QStringList{"addr", "add", QStringLiteral("%1/24").arg(kPeerAddress), "dev", kPeerEnd},
                                    QStringList{"link", "set", kPeerEnd, "up"}}) {
        failed = Ip(step);
        // break rather than return, so the thread still leaves the peer network before the failure
        // is reported.
        if (!failed.isEmpty())
            break;
    }
    if (!LeavePeer())
        qFatal("the test thread cannot go back to its own network: %s", std::strerror(errno));
    return failed;
}

int PeerNetwork::Connect(quint16 port)
{
    if (!EnterPeer())
        return -1;
    // A socket stays in the network it was made in.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Left before fd is checked, so the thread is back in its own network on every path.
    if (!LeavePeer())
        qFatal("the test thread cannot go back to its own network: %s", std::strerror(errno));
    if (fd < 0)
        return -1;
    // Recorded before the connect, so the destructor closes it even when the connect fails.
    m_connections.push_back(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, kLocalAddress, &address.sin_addr);
    // A blocking connect; on failure -1 is returned while the descriptor stays held until
    // destruction.
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? fd : -1;
}

bool PeerNetwork::Cut()
{
    // Cleared before the ip call, so the destructor never tries again after a failed delete.
    m_bLinked = false;
    return Ip({"link", "del", kLocalEnd}).isEmpty();
}
