/*
 * Serves one host connection from a single poll loop watching the socket and an eventfd used for
 * wake-ups. Received bytes pass through m_lineBuffer; complete lines go to the parse thread, and
 * their bytes stay in the server's held total. Replies from any thread are queued under m_outMutex
 * and written in order, with m_frontSent tracking a partly sent front line. When the loop ends on
 * its own, it logs and shuts the socket, lets the parse thread finish and joins it, returns its
 * held bytes and emits ConnectClosed. When the owner stops it, it only returns the bytes.
 */
#include "HSXCommunicationThread.h"

#include "HSXLimits.h"
#include "HSXTCPParseCmdThread.h"
#include "LinkLog.h"

#include <QElapsedTimer>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <memory>

namespace {
qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}

HSXCommunicationThread::HSXCommunicationThread(const ClientAddr& client, HSXServer* server)
    : m_client(client), m_pServer(server)
{
    // The idle clock starts at connection, so IdleMs never measures from zero.
    NoteActivity();
    // Non-blocking eventfd: Wake never blocks, and one read in DrainWake clears every pending
    // wake-up.
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_pParseThread = new HSXTCPParseCmdThread(server, this, client.serial);
}

HSXCommunicationThread::~HSXCommunicationThread()
{
    // Both threads must have ended before the parse thread is deleted.
    StopThread();
    WaitThreads();
    delete m_pParseThread;
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void HSXCommunicationThread::StartThreads()
{
    m_pParseThread->start();
    start();
}

void HSXCommunicationThread::StopThread()
{
    // Wake breaks the current poll so the loop sees m_bStop at once instead of after a wait slice.
    m_pParseThread->StopThread();
    m_bStop.store(true);
    Wake();
}

void HSXCommunicationThread::WaitThreads()
{
    Join();
    m_pParseThread->Join();
}

qint64 HSXCommunicationThread::ReleaseLeftovers()
{
    return m_pParseThread->DiscardQueue();
}

bool HSXCommunicationThread::WriteTcpMsg(const QByteArray& line)
{
    std::lock_guard<std::mutex> locker(m_outMutex);
    // m_bOutClosed is set once the loop has released its replies; a line queued later would never
    // be sent or taken off the total.
    if (m_bOutClosed || m_bEvicted.load())
        return false;
    // Example: with the 4 MiB limit named in the message, 4,000,000 bytes waiting plus a
    // 200,000-byte line make 4,200,000, which is above 4,194,304, so the host is evicted.
    if (m_replyBytes + line.size() > HSXLimits::kMaxReplyBytes) {
        EvictLocked(QStringLiteral("its waiting replies passed 4 MiB"));
        return false;
    }
    m_replies.push_back(line);
    m_replyBytes += line.size();
    // Every queued byte is added to the server's total here and subtracted as it is sent or
    // released.
    m_pServer->AddHeld(line.size());
    Wake();
    return true;
}

void HSXCommunicationThread::NoteActivity()
{
    m_lastActivityMs.store(SteadyMs());
}

qint64 HSXCommunicationThread::IdleMs() const
{
    return SteadyMs() - m_lastActivityMs.load();
}

void HSXCommunicationThread::Evict(const QString& reason)
{
    std::lock_guard<std::mutex> locker(m_outMutex);
    EvictLocked(reason);
}

void HSXCommunicationThread::EvictLocked(const QString& reason)
{
    // Only the first reason is kept; later evictions change nothing.
    if (m_bEvicted.load())
        return;
    m_evictReason = reason;
    m_bEvicted.store(true);
    Wake();
}

void HSXCommunicationThread::CommandsQueued(int count, qint64 bytes)
{
    m_waitingCommands += count;
    m_waitingCommandBytes += bytes;
}

void HSXCommunicationThread::CommandsDelivered(int count, qint64 bytes)
{
    m_waitingCommands -= count;
    m_waitingCommandBytes -= bytes;
    // Wakes the loop only when it stopped reading for lack of room and room has now appeared.
    if (m_bReadStalled.load() && HostHasRoom())
        Wake();
}

bool HSXCommunicationThread::HostHasRoom() const
{
    return m_waitingCommands.load() < HSXLimits::kMaxWaitingCommands
        && m_waitingCommandBytes.load() < HSXLimits::kMaxWaitingCommandBytes;
}

bool HSXCommunicationThread::HasReplies()
{
    std::lock_guard<std::mutex> locker(m_outMutex);
    return !m_replies.empty();
}

void HSXCommunicationThread::Loop()
{
    // Left uninitialised: a host that sends little never costs the whole buffer.
    const std::unique_ptr<char[]> chunk(new char[HSXLimits::kReceiveSize]);
    QElapsedTimer sinceReplyProgress;
    sinceReplyProgress.start();
    QString endReason;
    const int fd = m_client.fd;
    while (!m_bStop.load()) {
        // The reason is read under m_outMutex because EvictLocked writes it under that lock.
        if (m_bEvicted.load()) {
            std::lock_guard<std::mutex> locker(m_outMutex);
            endReason = m_evictReason;
            break;
        }
        // Marked stalled before the counts are read, so a delivery that makes
        // room after the read always sees the mark and wakes this thread.
        m_bReadStalled.store(true);
        const bool hostRoom = HostHasRoom();
        if (hostRoom)
            m_bReadStalled.store(false);
        // Reading also pauses while the server as a whole refuses input.
        const bool wantRead = hostRoom && m_pServer->MayReceive();
        const bool wantWrite = HasReplies();

        pollfd fds[2] = {};
        // A socket neither read nor written is left out: a hung-up one would
        // otherwise report itself at once, over and over.
        fds[0].fd = (wantRead || wantWrite) ? fd : -1;
        fds[0].events = short((wantRead ? POLLIN : 0) | (wantWrite ? POLLOUT : 0));
        fds[1].fd = m_wakeFd;
        fds[1].events = POLLIN;
        // The poll timeout is one wait slice, so stop, the stall timer and room are checked again
        // even without a wake-up.
        if (::poll(fds, 2, HSXLimits::kWaitSliceMs) < 0 && errno != EINTR) {
            endReason = QStringLiteral("waiting on its socket failed");
            break;
        }
        if (fds[1].revents & POLLIN)
            DrainWake();
        if (m_bStop.load())
            break;
        const short ready = fds[0].revents;

        // An error or hang-up also leads to a send attempt, whose failure then ends the loop.
        if (wantWrite && (ready & (POLLOUT | POLLERR | POLLHUP))) {
            const Flush flushed = FlushReplies();
            // A failed send ends the loop with no reason set, so no log line is written and no
            // shutdown happens here.
            if (flushed == Flush::Failed)
                break;
            if (flushed == Flush::Progress) {
                sinceReplyProgress.restart();
                NoteActivity();
            }
        }
        // The stall timer runs only while replies wait. Example: if replies are queued and the
        // host reads none, the host ends after kReplyStallMs (10 s, as the message says) with no
        // progress.
        if (!HasReplies()) {
            sinceReplyProgress.restart();
        } else if (sinceReplyProgress.elapsed() > HSXLimits::kReplyStallMs) {
            endReason = QStringLiteral("it took none of its replies for 10 s");
            break;
        }

        if (wantRead && (ready & (POLLIN | POLLERR | POLLHUP))) {
            const ssize_t received = ::recv(fd, chunk.get(), HSXLimits::kReceiveSize, MSG_DONTWAIT);
            // End of stream, and a reset or any other failure, end the host alike.
            if (received == 0)
                break;
            if (received < 0 && (errno == ETIMEDOUT || errno == EHOSTUNREACH)) {
                endReason = errno == ETIMEDOUT ? QStringLiteral("it answered no keep-alive probe")
                                               : QStringLiteral("it became unreachable");
                break;
            }
            if (received < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                break;
            if (received > 0)
                NoteActivity();
            // A chunk always counts as activity, even when its unfinished line then passes the
            // limit.
            if (received > 0 && !Received(chunk.get(), received)) {
                endReason = QStringLiteral("its unfinished line passed 16 MiB");
                break;
            }
        }
        // While the server refuses input, every pass of the loop calls EvictLongestLine on it.
        if (!m_pServer->MayReceive())
            m_pServer->EvictLongestLine();
    }

    // When the owner stopped the loop, the owner waits for both threads itself, so the
    // parse-thread join and the signal are skipped here.
    const bool stoppedByOwner = m_bStop.load();
    if (!stoppedByOwner) {
        if (!endReason.isEmpty())
            EndOwnSide(endReason);
        // Commands that arrived whole before the end still reach the executor.
        m_pParseThread->FinishQueue();
        m_pParseThread->Join();
    }
    // exchange leaves zero behind, so the partial line's bytes cannot be subtracted twice.
    m_pServer->AddHeld(-m_pendingLineBytes.exchange(0));
    ReleaseReplies();
    if (!stoppedByOwner)
        emit ConnectClosed(m_client.serial, m_client.addr, m_client.port);
}

HSXCommunicationThread::Flush HSXCommunicationThread::FlushReplies()
{
    // The front reply and offset are copied under the lock and sent outside it, so WriteTcpMsg is
    // never held up by the socket; progress is committed under the lock afterwards.
    bool progress = false;
    for (;;) {
        QByteArray front;
        qint64 offset = 0;
        {
            std::lock_guard<std::mutex> locker(m_outMutex);
            if (m_replies.empty())
                break;
            front = m_replies.front();
            offset = m_frontSent;
        }
        // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE.
        const ssize_t sent = ::send(m_client.fd, front.constData() + offset, size_t(front.size() - offset),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR)
            continue;
        // A full socket buffer is not an error: the flush stops and waits for the next POLLOUT.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (sent <= 0)
            return Flush::Failed;
        progress = true;
        {
            std::lock_guard<std::mutex> locker(m_outMutex);
            m_frontSent += sent;
            m_replyBytes -= sent;
            // Example: a 100-byte reply sent 60 bytes at a time leaves m_frontSent at 60, and the
            // next 40 bytes pop it and reset the offset.
            if (m_frontSent == front.size()) {
                m_replies.pop_front();
                m_frontSent = 0;
            }
        }
        m_pServer->AddHeld(-sent);
    }
    // Progress if at least one byte went out during this call.
    return progress ? Flush::Progress : Flush::Blocked;
}

bool HSXCommunicationThread::Received(const char* data, qint64 size)
{
    // Example: 10 bytes pending before, 20 after, and a 35-byte completed line add 20 − 10 + 35 =
    // 45 to the server's total.
    const qint64 before = m_lineBuffer.PendingSize();
    const QVector<QByteArray> lines = m_lineBuffer.Append(data, size);
    const qint64 after = m_lineBuffer.PendingSize();
    qint64 completed = 0;
    for (const QByteArray& line : lines)
        completed += line.size();
    m_pendingLineBytes.store(after);
    // A completed line stays counted until its command is queued. Were it let
    // go here and counted again once parsed, the total would dip in between,
    // every host held at the limit would read another chunk, and the line
    // would come back on top of them.
    m_pServer->AddHeld(after - before + completed);
    if (!lines.isEmpty())
        m_pParseThread->AddCommond(lines);
    // False when the unfinished line has grown past kMaxLineBytes; the loop then ends the host.
    return after <= HSXLimits::kMaxLineBytes;
}

void HSXCommunicationThread::Wake()
{
    const quint64 one = 1;
    // Adds one to the eventfd counter, which wakes the poll.
    if (::write(m_wakeFd, &one, sizeof one) < 0) {
        // The counter is full: the thread has a wake-up waiting anyway.
    }
}

void HSXCommunicationThread::DrainWake()
{
    quint64 count = 0;
    if (::read(m_wakeFd, &count, sizeof count) < 0) {
        // Nothing was waiting.
    }
}

void HSXCommunicationThread::EndOwnSide(const QString& reason)
{
    LinkWarning(QStringLiteral("HSX host %1:%2 closed: %3").arg(m_client.addr).arg(m_client.port).arg(reason));
    // The descriptor itself is closed by the server once both threads have
    // ended; the host learns now.
    ::shutdown(m_client.fd, SHUT_RDWR);
}

void HSXCommunicationThread::ReleaseReplies()
{
    qint64 bytes = 0;
    {
        std::lock_guard<std::mutex> locker(m_outMutex);
        // From here WriteTcpMsg refuses lines, so no reply can be counted after this release.
        m_bOutClosed = true;
        bytes = m_replyBytes;
        m_replyBytes = 0;
        m_replies.clear();
        m_frontSent = 0;
    }
    // Subtracted outside the lock, using the byte count taken while holding it.
    m_pServer->AddHeld(-bytes);
}
