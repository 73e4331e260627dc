#pragma once

#include <QThread>
#include <atomic>

class IMarkCardBase;

// Refreshes a card's input and output caches every 30 ms until stopped.
class UpdataIOThread : public QThread
{
    Q_OBJECT
public:
    explicit UpdataIOThread(IMarkCardBase* card) : m_pCard(card) {}

    void Stop() { m_bStop.store(true); }

protected:
    void run() override;

private:
    std::atomic<bool> m_bStop{false};
    IMarkCardBase* m_pCard;
};
