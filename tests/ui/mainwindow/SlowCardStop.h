#pragma once

// The card's stop as a loaded machine may take it: the marking card stops
// the motion axes right after it has ended its list, and this motion card
// (the simulated card's axes, driven as the window's own card drives them)
// holds the stopping thread there, once armed, until `goneOn` says that
// what the card's stop released has gone on or ended (5 s at most).
// Whatever a stop path does after the card's stop thus comes only then.
// `began`, when given, is called in the stopping thread as the hold begins:
// what the test let wait for the stop goes on from there.

#include "MoveCardManager.h"
#include "SimCardControl.h"
#include "TQMoveCard.h"

#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <functional>

class SlowCardStop : public TQMoveCard
{
public:
    // Takes the place of the motion card in use until it goes.
    SlowCardStop(SimCardControl& sim, std::function<bool()> goneOn, std::function<void()> began = {})
        : m_sim(sim), m_goneOn(std::move(goneOn)), m_began(std::move(began)),
          m_previous(MoveCardManager::Instance()->GetMoveCardInstance())
    {
        MoveCardManager::Instance()->SetMoveCardInstance(this);
    }
    ~SlowCardStop() { MoveCardManager::Instance()->SetMoveCardInstance(m_previous); }
    SlowCardStop(const SlowCardStop&) = delete;
    SlowCardStop& operator=(const SlowCardStop&) = delete;

    // The first stop of all axes once the card's task `task` has ended waits.
    void Arm(int task) { m_task = task; }
    // A stop waited here, and what it released went on or ended meanwhile.
    bool Waited() const { return m_waited; }

protected:
    int StopAllSub() override
    {
        const int result = TQMoveCard::StopAllSub();
        int task = m_task.load();
        if (task < 0 || m_sim.TaskCount() <= task || m_sim.taskInfo(task).state != SIMCARD_TASK_FINISHED
            || !m_task.compare_exchange_strong(task, -1))
            return result;
        if (m_began)
            m_began();
        QDeadlineTimer deadline(5000);
        while (!m_goneOn() && !deadline.hasExpired())
            QThread::msleep(1);
        m_waited = m_goneOn();
        return result;
    }

private:
    SimCardControl& m_sim;
    const std::function<bool()> m_goneOn;
    const std::function<void()> m_began;
    IMoveCardBase* const m_previous;
    std::atomic<int> m_task{-1};
    std::atomic<bool> m_waited{false};
};
