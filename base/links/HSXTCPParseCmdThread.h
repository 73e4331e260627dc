#pragma once

#include "HSXCmd.h"

#include <QQueue>
#include <QSemaphore>
#include "LinkThread.h"
#include <QVector>
#include <atomic>
#include <mutex>

class HSXCommunicationThread;
class HSXServer;

// Hands one host's parsed commands, in the order they arrived, to the GUI
// thread. Waits on its queue, never on the host.
class HSXTCPParseCmdThread : public LinkThread
{
    Q_OBJECT
public:
    HSXTCPParseCmdThread(HSXServer* server, HSXCommunicationThread* owner, int connection);

    // Parses the lines, as received, and queues the commands. A refused line is
    // dropped without an answer, and its bytes leave the server's total; the
    // others stay in it until the executor has their commands. Called by the
    // host's receiving thread.
    void AddCommond(const QVector<QByteArray>& lines);
    // Ends the thread at once; queued commands stay where they are.
    void StopThread();
    // Ends the thread once every queued command has been handed on.
    void FinishQueue();
    // After the thread has ended: drops what is still queued and returns its bytes.
    qint64 DiscardQueue();

protected:
    void Loop() override;

private:
    struct Entry
    {
        HSXCmd cmd;
        qint64 bytes = 0;
    };
    void ParseCMD(const Entry& entry);

    HSXServer* m_pServer;
    HSXCommunicationThread* m_pOwner;
    const int m_nConnection;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bFinishQueue{false};
    std::mutex m_queueMutex;
    QQueue<Entry> m_queue;
    QSemaphore m_queueCount;
};
