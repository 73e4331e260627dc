#pragma once

#include "StopRequest.h"

#include <QThread>

class IMarkCardBase;

// Refreshes a card's input and output caches every 30 ms until stopped.
class UpdataIOThread : public QThread
{
    Q_OBJECT
public:
    explicit UpdataIOThread(IMarkCardBase* card) : m_pCard(card) {}

    void Stop() { m_stop.Request(); }
    // Waits for the end after Stop(); the thread object may go afterwards.
    void Join()
    {
        wait();
        m_stop.Joined();
    }

protected:
    void run() override;

private:
    StopRequest m_stop;
    IMarkCardBase* m_pCard;
};
