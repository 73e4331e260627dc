/*
 * Supplies the loopback clients and helpers the link tests use: TCP and UDP peers on raw sockets,
 * waits that keep Qt events flowing, a thread count read from /proc, a message capture and a reply
 * slot for server commands. TcpPeer keeps received bytes in a buffer with a read offset.
 * Non-blocking reads fill that buffer, and ReadLine, WaitClosed, LooksOpen and ReadToEnd all
 * consume it. LinkFixture sets up language and system parameters before a test and shuts the host
 * links down after it.
 */
#include "LinkTestSupport.h"

#include "HSXServer.h"
#include "HostLinks.h"
#include "LanguageManager.h"
#include "SystemParam.h"
#include "WorkerThreads.h"

#include <QDir>
#include <QLoggingCategory>
#include <QTest>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The links' debug lines (every receive, every command) would drown the
// test output; warnings stay.
const bool g_quietLinks = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("orbisk.links.debug=false"));
    return true;
}();
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    // qWaitFor keeps processing Qt events while it polls the condition, and returns false if the
    // condition never held within timeoutMs.
    return QTest::qWaitFor(condition, timeoutMs);
}

int ThreadCount()
{
    // Each entry in /proc/self/task is one thread of this process.
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

int SettledThreadCount()
{
    const int kStillSamples = 10;
    const int kSampleMs = 10;
    QElapsedTimer clock;
    clock.start();
    int count = ThreadCount();
    for (int still = 0; still < kStillSamples && !clock.hasExpired(10000);) {
        QTest::qWait(kSampleMs);
        const int now = ThreadCount();
        // The count is settled once 10 samples taken 10 ms apart see no change, so it has held for
        // at least 100 ms. Any change restarts the run, and 10 s caps the whole wait.
        still = now == count ? still + 1 : 0;
        count = now;
    }
    return count;
}

// --- TcpPeer ---

TcpPeer::~TcpPeer()
{
    Close();
}

bool TcpPeer::Connect(quint16 port, int receiveBuffer)
{
    // Closing first means a reconnect drops the old socket and any unread bytes.
    Close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    // Only a positive size changes the buffer. It is set before connect, so it is in place when
    // the connection is made.
    if (receiveBuffer > 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

void TcpPeer::SetNoDelay()
{
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool TcpPeer::Send(const QByteArray& bytes)
{
    qint64 sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE. An
        // interrupted send is retried; any other failure or a zero result gives false.
        const ssize_t result = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        sent += result;
    }
    return true;
}

bool TcpPeer::Fill()
{
    char chunk[65536];
    for (;;) {
        // Reads everything available without blocking. True means the socket is open with nothing
        // more to read right now; false means the peer closed (recv returned 0) or a real error
        // occurred.
        const ssize_t received = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (received > 0) {
            m_buffer.append(chunk, int(received));
            continue;
        }
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return true;
        return false;
    }
}

bool TcpPeer::ReadLine(QByteArray& line, int timeoutMs)
{
    bool open = true;
    // A line already in the buffer is returned without touching the socket.
    int feed = m_buffer.indexOf('\n', m_readOffset);
    if (feed < 0) {
        WaitFor([&] {
            // Once Fill reports the socket closed it is not called again, and the wait ends
            // because no newline can still come.
            open = open && Fill();
            feed = m_buffer.indexOf('\n', m_readOffset);
            return feed >= 0 || !open;
        }, timeoutMs);
    }
    if (feed < 0)
        return false;
    // The newline itself is left out of the returned line.
    line = m_buffer.mid(m_readOffset, feed - m_readOffset);
    m_readOffset = feed + 1;
    // Lines are taken from an offset, the buffer compacted now and then:
    // many short lines must not each move all the rest.
    if (m_readOffset > m_buffer.size() / 2) {
        // E.g. with a 100-byte buffer and an offset of 51, those 51 bytes are removed and reading
        // starts again at 0.
        m_buffer.remove(0, m_readOffset);
        m_readOffset = 0;
    }
    return true;
}

bool TcpPeer::WaitClosed(int timeoutMs)
{
    return WaitFor([&] {
        // Data still arriving is thrown away on each round, so only the peer's close ends the
        // wait.
        const bool open = Fill();
        m_buffer.clear();
        m_readOffset = 0;
        return !open;
    }, timeoutMs);
}

bool TcpPeer::LooksOpen()
{
    // Any pending data is read into the buffer as a side effect.
    return Fill();
}

QByteArray TcpPeer::ReadToEnd(int timeoutMs)
{
    // Straight from the socket: nothing here needs the GUI thread, and a
    // large transfer must not wait out an event-loop pause per chunk.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        pollfd entry{m_fd, POLLIN, 0};
        ::poll(&entry, 1, int(qMax<qint64>(1, timeoutMs - clock.elapsed())));
        if (!Fill())
            break;
    }
    // Only the unread bytes past the read offset are returned, and the buffer is emptied.
    QByteArray all = m_buffer.mid(m_readOffset);
    m_buffer.clear();
    m_readOffset = 0;
    return all;
}

void TcpPeer::Reset()
{
    if (m_fd < 0)
        return;
    // Linger on with a zero timeout makes close send a reset instead of a normal shutdown.
    linger immediate{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    Close();
}

void TcpPeer::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_buffer.clear();
    m_readOffset = 0;
}

std::vector<std::unique_ptr<TcpPeer>> ConnectedPeers(int count, quint16 port)
{
    std::vector<std::unique_ptr<TcpPeer>> peers;
    for (int i = 0; i < count; ++i) {
        peers.push_back(std::make_unique<TcpPeer>());
        EXPECT_TRUE(peers.back()->Connect(port));
    }
    return peers;
}

void SendFromWorkers(const std::vector<std::unique_ptr<TcpPeer>>& peers, const std::function<void(TcpPeer&)>& send)
{
    std::vector<std::function<void()>> work;
    for (const auto& peer : peers) {
        TcpPeer* host = peer.get();
        // Each job calls send on its own peer. send is captured by reference, so it must outlive
        // the jobs run by RunInWorkers below.
        work.push_back([host, &send] { send(*host); });
    }
    RunInWorkers(work, 60000);
}

// --- UdpPeer ---

UdpPeer::UdpPeer(const QString& address)
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.toLatin1().constData(), &local.sin_addr);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

UdpPeer::~UdpPeer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void UdpPeer::SendTo(quint16 port, const QByteArray& bytes)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(m_fd, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
}

bool UdpPeer::Receive(QByteArray& datagram, int timeoutMs)
{
    char buffer[65536];
    ssize_t size = -1;
    WaitFor([&] {
        // Each call takes one whole datagram; the 64 KiB buffer is large enough for any UDP
        // datagram.
        size = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        return size >= 0;
    }, timeoutMs);
    if (size < 0)
        return false;
    datagram = QByteArray(buffer, int(size));
    return true;
}

int UdpPeer::Waiting()
{
    int count = 0;
    char buffer[65536];
    // Every queued datagram is drained, so a second call made right after returns 0.
    while (::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0)
        ++count;
    return count;
}

// --- LogCapture ---

LogCapture* LogCapture::s_active = nullptr;

LogCapture::LogCapture()
{
    // Only one capture is active at a time: s_active points at the newest one, and the destructor
    // clears it and restores the previous handler.
    s_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::Handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    s_active = nullptr;
}

void LogCapture::Handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Q_UNUSED(type)
    Q_UNUSED(context)
    if (LogCapture* capture = s_active) {
        // The mutex guards m_lines, since messages can arrive from any thread.
        std::lock_guard<std::mutex> locker(capture->m_mutex);
        capture->m_lines.append(message);
    }
}

QStringList LogCapture::Lines() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_lines;
}

bool LogCapture::Contains(const QString& part) const
{
    // Contains works on a copy taken under the lock, so the lock is not held while searching.
    const QStringList lines = Lines();
    for (const QString& line : lines) {
        if (line.contains(part))
            return true;
    }
    return false;
}

bool LogCapture::WaitFor(const QString& part, int timeoutMs) const
{
    return ::WaitFor([&] { return Contains(part); }, timeoutMs);
}

// --- ReplySlot ---

ReplySlot::ReplySlot()
{
    // Every SendSignals from the server reaches OnCommand for as long as the slot exists.
    connect(HSXServer::Instance(), &HSXServer::SendSignals, this, &ReplySlot::OnCommand);
}

void ReplySlot::OnCommand(const HSXCmd& cmd, int connection)
{
    ++m_received;
    if (m_keep)
        m_commands.append(cmd);
    HSXCmd reply = cmd;
    // The reply echoes the command with its name as the only parameter. m_answer may change the
    // reply, or return false to suppress the write.
    reply.params = QStringList{cmd.name};
    if (m_answer && !m_answer(reply, connection))
        return;
    HSXServer::WriteTcpMsg(reply, connection);
}

QByteArray CommandLine(const QString& name, int index, const QString& params)
{
    HSXCmd cmd;
    cmd.name = name;
    cmd.index = index;
    // A null params leaves the list empty, while an empty but non-null string adds one empty
    // parameter.
    if (!params.isNull())
        cmd.params = QStringList{params};
    return cmd.ToString().toUtf8();
}

// --- LinkFixture ---

void LinkFixture::SetUp()
{
    ProgramDirFixture::SetUp();
    LanguageManager::InitLanInstance();
    SystemParam::Init();
}

void LinkFixture::TearDown()
{
    // The links are shut down before the program directory is torn down.
    HostLinks::Shutdown();
    ProgramDirFixture::TearDown();
}
