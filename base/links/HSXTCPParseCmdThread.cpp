/*
 * Runs one host's command stage. The receiving thread calls AddCommond, which parses lines, counts
 * them with the owner and queues them with one semaphore permit each. Loop takes them in order and
 * passes each to the server for delivery to the GUI thread. StopThread ends the loop at once and
 * FinishQueue once the queue is empty; DiscardQueue then returns the bytes of what remained.
 */
#include "HSXTCPParseCmdThread.h"

#include "HSXCommunicationThread.h"
#include "HSXLimits.h"
#include "HSXLineBuffer.h"
#include "HSXServer.h"
#include "LinkLog.h"

HSXTCPParseCmdThread::HSXTCPParseCmdThread(HSXServer* server, HSXCommunicationThread* owner, int connection)
    : m_pServer(server), m_pOwner(owner), m_nConnection(connection)
{
}

void HSXTCPParseCmdThread::AddCommond(const QVector<QByteArray>& lines)
{
    // texts keeps the indexes of lines, so texts[i] is lines[i] decoded.
    const QVector<QString> texts = HSXLineBuffer::ChangeQbvToQsv(lines);
    QVector<Entry> parsed;
    qint64 bytes = 0;
    qint64 refused = 0;
    for (int i = 0; i < lines.size(); ++i) {
        Entry entry;
        // What the line took as received, as the server counted it.
        entry.bytes = lines[i].size();
        if (!HSXCmd::FromString(texts[i], entry.cmd)) {
            refused += entry.bytes;
            continue;
        }
        bytes += entry.bytes;
        parsed.append(entry);
    }
    if (refused > 0)
        m_pServer->AddHeld(-refused);
    if (parsed.isEmpty())
        return;
    // Counted before they can be handed on, so a delivery never meets a count
    // that has not seen its command yet.
    m_pOwner->CommandsQueued(parsed.size(), bytes);
    {
        std::lock_guard<std::mutex> locker(m_queueMutex);
        for (const Entry& entry : parsed)
            m_queue.enqueue(entry);
    }
    m_queueCount.release(parsed.size());
}

void HSXTCPParseCmdThread::StopThread()
{
    m_bStop.store(true);
    m_queueCount.release();
}

void HSXTCPParseCmdThread::FinishQueue()
{
    m_bFinishQueue.store(true);
    m_queueCount.release();
}

qint64 HSXTCPParseCmdThread::DiscardQueue()
{
    std::lock_guard<std::mutex> locker(m_queueMutex);
    qint64 bytes = 0;
    for (const Entry& entry : m_queue)
        bytes += entry.bytes;
    m_queue.clear();
    return bytes;
}

void HSXTCPParseCmdThread::Loop()
{
    while (!m_bStop.load()) {
        // The wait ends on a permit or after 100 ms, so the stop flag is checked every slice. A
        // permit from StopThread or FinishQueue carries no entry, and the empty-queue case below
        // handles it.
        m_queueCount.tryAcquire(1, HSXLimits::kWaitSliceMs);
        if (m_bStop.load())
            break;
        Entry entry;
        bool taken = false;
        {
            std::lock_guard<std::mutex> locker(m_queueMutex);
            if (!m_queue.isEmpty()) {
                entry = m_queue.dequeue();
                taken = true;
            }
        }
        // FinishQueue ends the loop only on a wake that finds the queue empty, so everything
        // queued before it is handed on first.
        if (taken)
            ParseCMD(entry);
        else if (m_bFinishQueue.load())
            break;
    }
}

void HSXTCPParseCmdThread::ParseCMD(const Entry& entry)
{
    qCDebug(lcLinks, "recvtcp:%s", qUtf8Printable(entry.cmd.ToString()));
    m_pServer->SendTcpSignals(entry.cmd, m_nConnection, entry.bytes);
}
