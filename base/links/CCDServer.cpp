/*
 * Runs the TCP server for a single camera connection. The constructor binds the listening socket
 * and starts AcceptThread, whose NewConnection signal is queued to this object's thread.
 * OnNewConnection closes any previous camera and keeps the new descriptor. Every read, write,
 * check and disconnect takes m_lock, so callers on other threads never use a descriptor while it
 * is being closed. SetStaticIP rewrites the network interfaces file from the stored address,
 * restarts the network and offers a reboot through the hook set by SetRebootHook.
 */
#include "CCDServer.h"

#include "AcceptThread.h"
#include "ISocket.h"
#include "LanguageManager.h"
#include "LinkLog.h"
#include "ModalSeam.h"
#include "SocketStatusThread.h"
#include "SystemActions.h"
#include "SystemParam.h"
#include "WholeFile.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

CCDServer* CCDServer::m_pServer = nullptr;

namespace {
// Set by SetRebootHook; while it is empty, agreeing to the reboot does nothing.
std::function<void()> g_rebootHook;

// The network restart is waited for this long at most.
const int kNetworkRestartMs = 60000;

void Tell(const QString& text)
{
    ModalSeam::Inform(LanguageManager::GetLanText("提示"), text, nullptr, QMessageBox::Warning);
}

bool AskReboot()
{
    return ModalSeam::AskYesNo(LanguageManager::GetLanText("重启设备"),
                               LanguageManager::GetLanText("IP修改成功，是否重启设备"));
}

// Replaces the file through a temporary file beside it, on storage before the
// rename, so a power cut leaves the old configuration or the new one.
bool ReplaceFile(const QString& path, const QByteArray& content)
{
    QString error;
    if (!WholeFile::Write(path, content, WholeFile::Durability::OnStorage, &error)) {
        LinkWarning(QStringLiteral("%1 cannot be written: %2").arg(path, error));
        return false;
    }
    ::sync();
    return true;
}

QByteArray InterfacesText(const QString& address, const QString& gateway)
{
    // The lines are joined with newlines, and no trailing newline is added after the netmask line.
    const QStringList lines{
        QStringLiteral("# interfaces(5) file used by ifup(8) and ifdown(8)"),
        QStringLiteral("# Include files from /etc/network/interfaces.d:"),
        QStringLiteral("#source /etc/network/interfaces.d/*"),
        QString(),
        QStringLiteral("auto eth0"),
        QStringLiteral("iface eth0 inet static"),
        QStringLiteral("address ") + address,
        QStringLiteral("gateway ") + gateway,
        QStringLiteral("netmask 255.255.255.0"),
    };
    return lines.join(QLatin1Char('\n')).toUtf8();
}
}

// Creates the server on the first call and returns the address of the static pointer, so a caller
// holding that address sees nullptr after DeleteCCDServer.
CCDServer** CCDServer::InitCCDServer()
{
    if (!m_pServer)
        m_pServer = new CCDServer();
    return &m_pServer;
}

void CCDServer::DeleteCCDServer()
{
    CCDServer* server = m_pServer;
    // The pointer is cleared before the delete, so code reached during destruction finds no
    // server.
    m_pServer = nullptr;
    delete server;
}

CCDServer::CCDServer()
{
    m_strServerAddr = GetIPAddr();
    // Address reuse, so a restart soon after a camera connection closed can
    // still bind the port.
    m_listenFd = OpenListener(kPort, 10);
    // Without a listener no accept thread starts, but the status thread still runs and HasClient
    // stays false.
    if (m_listenFd < 0) {
        LinkWarning(QStringLiteral("Camera port %1 cannot be bound: %2")
                        .arg(kPort).arg(QString::fromLocal8Bit(std::strerror(errno))));
    } else {
        m_pAcceptThread = new AcceptThread(m_listenFd);
        // Queued, so OnNewConnection runs in the thread that owns this object rather than in the
        // accept thread.
        connect(m_pAcceptThread, &AcceptThread::NewConnection, this, &CCDServer::OnNewConnection,
                Qt::QueuedConnection);
        m_pAcceptThread->start();
    }
    m_pStatusThread = new SocketStatusThread(this);
    m_pStatusThread->start();
}

CCDServer::~CCDServer()
{
    if (m_pAcceptThread) {
        // The accept thread is stopped and joined first, so no new connection is emitted while the
        // server is taken down.
        m_pAcceptThread->StopThread();
        m_pAcceptThread->Join();
        delete m_pAcceptThread;
        // Cameras accepted but not yet taken on are taken on now and closed
        // below, so no descriptor is left behind.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    if (m_listenFd >= 0)
        CloseSocket(m_listenFd);
    // The status thread is stopped and joined before Disconnect closes the client socket.
    m_pStatusThread->StopThread();
    m_pStatusThread->Join();
    delete m_pStatusThread;
    Disconnect();
}

void CCDServer::OnNewConnection(int fd, int addr, int port)
{
    {
        std::lock_guard<std::mutex> locker(m_lock);
        // A new camera replaces the old one: the previous descriptor is closed under the lock
        // before the new one is stored.
        DisconnectLocked();
        m_clientFd = fd;
    }
    LinkNote(QStringLiteral("Camera connected from %1:%2").arg(DottedAddress(quint32(addr))).arg(port));
}

bool CCDServer::HasClient()
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_clientFd >= 0;
}

int CCDServer::GetClientFD()
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_clientFd;
}

QByteArray CCDServer::ReadLine()
{
    std::lock_guard<std::mutex> locker(m_lock);
    if (m_clientFd < 0)
        return QByteArray();
    // The line is returned as the bytes counted in stored; when there are none, the array is
    // empty.
    char buffer[kLineBufferSize];
    size_t stored = 0;
    ReadlineStored(m_clientFd, buffer, sizeof buffer, &stored);
    return QByteArray(buffer, int(stored));
}

QByteArray CCDServer::ReadAll()
{
    std::lock_guard<std::mutex> locker(m_lock);
    if (m_clientFd < 0)
        return QByteArray();
    // The line reader's read-ahead first: bytes left there by ReadLine are
    // the oldest the camera sent, and a caller dropping stale input must get them.
    QByteArray bytes = TakeReadAhead(m_clientFd);
    // The read is capped so that the total, read-ahead included, stays within kReadAllLimit.
    bytes += ::ReadAll(m_clientFd, kReadAllLimit - bytes.size());
    return bytes;
}

int CCDServer::ReadData(char* buf, int len)
{
    std::lock_guard<std::mutex> locker(m_lock);
    // A zero or negative length reads nothing and returns 0.
    if (m_clientFd < 0 || len <= 0)
        return 0;
    return int(Readn(m_clientFd, buf, size_t(len)));
}

int CCDServer::WriteData(char* buf, int len)
{
    std::lock_guard<std::mutex> locker(m_lock);
    // Unlike ReadData, a zero length is passed on to SendAll.
    if (m_clientFd < 0 || len < 0)
        return 0;
    // A short send drops the camera, because a partial frame would leave the stream out of step.
    if (SendAll(m_clientFd, buf, len, kWriteWaitMs) == len)
        return len;
    LinkWarning(QStringLiteral("Camera dropped: it did not take a frame of %1 bytes").arg(len));
    DisconnectLocked();
    return 0;
}

void CCDServer::Disconnect()
{
    std::lock_guard<std::mutex> locker(m_lock);
    DisconnectLocked();
}

void CCDServer::DisconnectLocked()
{
    // Returns at once when no camera is held, so repeated calls close the descriptor only once.
    if (m_clientFd < 0)
        return;
    CloseSocket(m_clientFd);
    m_clientFd = -1;
}

void CCDServer::CheckLink()
{
    std::lock_guard<std::mutex> locker(m_lock);
    if (m_clientFd < 0)
        return;
    tcp_info info{};
    socklen_t length = sizeof info;
    // A failing getsockopt counts as a dead link, and so does any TCP state other than
    // established, such as CLOSE_WAIT after the camera closed its end.
    const bool known = ::getsockopt(m_clientFd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0;
    if (!known || info.tcpi_state != TCP_ESTABLISHED)
        DisconnectLocked();
}

QString CCDServer::GetServerIP() const
{
    return m_strServerAddr + QLatin1Char(':') + QString::number(m_nPort);
}

void CCDServer::SetRebootHook(std::function<void()> hook)
{
    g_rebootHook = std::move(hook);
}

void CCDServer::SetStaticIP()
{
    const SystemParam* settings = SystemParam::Instance();
    if (!settings)
        return;
    const QString stored = settings->GetStaticIP();
    // An invalid stored address is reported and nothing is written.
    if (!isValidIPAddress(stored)) {
        Tell(LanguageManager::GetLanText("IP地址格式错误"));
        return;
    }
    // Plain decimal: "192.168.005.200" is the address 192.168.5.200, and the
    // gateway is built from the same numbers.
    QStringList numbers;
    for (const QString& part : stored.split(QLatin1Char('.')))
        numbers.append(QString::number(part.toInt()));
    const QString address = numbers.join(QLatin1Char('.'));
    const QString gateway = numbers.mid(0, 3).join(QLatin1Char('.')) + QStringLiteral(".1");

    ISystemActions& system = SystemActions::Instance();
    // When the file cannot be replaced, the network is not restarted and no reboot is offered.
    if (!ReplaceFile(system.NetworkInterfacesFile(), InterfacesText(address, gateway))) {
        Tell(LanguageManager::GetLanText("IP修改失败"));
        return;
    }
    // A restart that does not finish in time is only logged; the reboot question is still asked.
    if (!system.RestartNetwork(kNetworkRestartMs))
        LinkWarning(QStringLiteral("The network restart did not finish within %1 s").arg(kNetworkRestartMs / 1000));
    // A reboot needs both a yes answer and a hook set by SetRebootHook.
    if (AskReboot() && g_rebootHook)
        g_rebootHook();
}
