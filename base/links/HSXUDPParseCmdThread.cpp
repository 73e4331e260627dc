/*
 * Answers UDP requests on its own thread. AddCommond parses lines into a capped queue with one
 * semaphore permit per request, Loop takes them one at a time, and ParseCMD sends each answer back
 * to the address it came from. Only status inquiries get their parameters filled in; any other
 * command goes back as it was parsed.
 */
#include "HSXUDPParseCmdThread.h"

#include "HSXLimits.h"
#include "RunDataGather.h"
#include "msgBox.h"

#include <sys/socket.h>

HSXUDPParseCmdThread::HSXUDPParseCmdThread(int fd) : m_fd(fd)
{
}

void HSXUDPParseCmdThread::AddCommond(const QVector<QString>& lines, const sockaddr_in& sender)
{
    int queued = 0;
    {
        std::lock_guard<std::mutex> locker(m_queueMutex);
        for (const QString& line : lines) {
            HSXUDPParseCmd request;
            if (!HSXCmd::FromString(line, request.cmd))
                continue;
            // Lines that do not parse are skipped before the cap is checked. Once 4096 requests
            // wait, the rest of the batch is dropped.
            if (m_queue.size() >= HSXLimits::kMaxWaitingRequests)
                break;
            request.addr = sender;
            m_queue.enqueue(request);
            ++queued;
        }
    }
    if (queued > 0)
        m_queueCount.release(queued);
}

void HSXUDPParseCmdThread::StopThread()
{
    m_bStop.store(true);
    m_queueCount.release();
}

void HSXUDPParseCmdThread::Loop()
{
    while (!m_bStop.load()) {
        m_queueCount.tryAcquire(1, HSXLimits::kWaitSliceMs);
        HSXUDPParseCmd request;
        {
            std::lock_guard<std::mutex> locker(m_queueMutex);
            // continue leaves the locked scope, so the lock is released before the next wait.
            if (m_bStop.load() || m_queue.isEmpty())
                continue;
            request = m_queue.dequeue();
        }
        ParseCMD(request);
    }
}

HSXCmd HSXUDPParseCmdThread::Answer(HSXCmd cmd)
{
    if (!cmd.name.contains(QLatin1String("InquireStatus")))
        return cmd;
    const RunDataGather* run = RunDataGather::Instance();
    // The run data holds 3 while a laser alarm is present; hosts know it as 2.
    const int status = int(run->GetRunStatus());
    cmd.params = QStringList{
        run->GetLaserAlarm() ? QStringLiteral("1") : QStringLiteral("0"),
        QString::number(status < 2 ? status : status - 1),
        run->GetCurDocName(),
        QString::number(run->GetRunTime()),
        run->GetRunResult() ? QStringLiteral("0") : QStringLiteral("1"),
    };
    const QString alarm = msgBox::TakeAlarmMsg();
    if (!alarm.isEmpty())
        cmd.params.append(alarm);
    return cmd;
}

void HSXUDPParseCmdThread::ParseCMD(const HSXUDPParseCmd& request)
{
    // The answer goes to the request's own sender address. MSG_NOSIGNAL keeps a failed send from
    // raising SIGPIPE.
    const QByteArray line = Answer(request.cmd).ToString().toUtf8();
    ::sendto(m_fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&request.addr), sizeof request.addr);
}
