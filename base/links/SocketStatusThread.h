#pragma once

#include <QSemaphore>
#include "LinkThread.h"

class CCDServer;

// Every 100 ms lets the camera server check that its camera is still connected.
class SocketStatusThread : public LinkThread
{
    Q_OBJECT
public:
    explicit SocketStatusThread(CCDServer* server) : m_pServer(server) {}

    // Ends the thread without waiting for the rest of its period.
    void StopThread() { m_stop.release(); }

signals:
    void error(int nerr);

protected:
    void Loop() override;

private:
    CCDServer* const m_pServer;
    QSemaphore m_stop;
};
