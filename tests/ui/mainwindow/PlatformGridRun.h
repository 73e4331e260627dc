#pragma once

// A grid run on the platform of the simulated card's own two axes, held while
// the card marks one of its positions. Each position is one task at the field
// centre after both axes have moved: the tasks of the earlier positions are
// let through, the held one is stopped by the test's own means while the
// card keeps it, and the axes' moves and stops are read back afterwards.

#include "MoveCardManager.h"
#include "SimCardControl.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QTimer>
#include <functional>

namespace PlatformGridRun {

// Two axes on the card, no homing when the motion card opens. Written as
// "ini/Card1AxisPara.ini" before the main window starts.
const char kTwoAxes[] = "[SYSTEM]\nEnableMove=1\nAxisCount=2\n[AXIS1]\nAxisNo=1\n[AXIS2]\nAxisNo=2\n"
                        "[SearchHome]\nStartSearchHome=0\n";

// Where a logical axis stands, in mm.
inline double AxisAt(int axis)
{
    double position = 0;
    MoveCardManager::Instance()->AxisGetAltPos(axis, position);
    return position;
}

inline QPointF Platform()
{
    return QPointF(AxisAt(0), AxisAt(1));
}

// Holds the run at `position` (1 for the first) from its construction on. A
// held task is let through once the card has its whole list, until the held
// position's; the hold stays on for the next task meanwhile, so a busy
// machine cannot let a position slip past. At the held position `stop` is
// called once, from the event loop. A stop that does not end the run is noted and the card let go
// after `patienceMs`, so the test ends.
class HeldPosition
{
public:
    HeldPosition(SimCardControl& sim, int position, std::function<void()> stop, int patienceMs = 5000)
        : m_sim(sim), m_position(position), m_stop(std::move(stop)), m_patienceMs(patienceMs),
          m_firstTask(sim.TaskCount()), m_x0(Axis(1)), m_y0(Axis(2))
    {
        m_sim.HoldTask(1);
        QObject::connect(&m_watch, &QTimer::timeout, [this] { Poll(); });
        m_watch.start(5);
    }
    ~HeldPosition() { Finish(); }
    HeldPosition(const HeldPosition&) = delete;
    HeldPosition& operator=(const HeldPosition&) = delete;

    // Ends the watch and lets the card go.
    void Finish()
    {
        m_watch.stop();
        m_sim.HoldTask(0);
    }

    bool Stopped() const { return m_stopped; }
    bool ReleasedByTest() const { return m_releasedByTest; }
    // Where the platform stood when the stop came.
    QPointF HeldAt() const { return m_heldAt; }
    int FirstTask() const { return m_firstTask; }
    // Tasks the card got since the watch began.
    int Tasks() const { return m_sim.TaskCount() - m_firstTask; }
    uint32_t MovesX() const { return Axis(1).moves - m_x0.moves; }
    uint32_t MovesY() const { return Axis(2).moves - m_y0.moves; }
    uint32_t StopsX() const { return Axis(1).stops - m_x0.stops; }
    uint32_t StopsY() const { return Axis(2).stops - m_y0.stops; }

private:
    SimCardAxis Axis(int n) const
    {
        SimCardAxis axis{};
        m_sim.GetAxis(n, &axis);
        return axis;
    }

    void Poll()
    {
        if (m_stopped) {
            if (!m_releasedByTest && m_sinceStop.elapsed() > m_patienceMs) {
                m_releasedByTest = true;
                m_sim.HoldTask(0);
            }
            return;
        }
        const int task = m_sim.TaskCount() - 1;
        if (task < m_firstTask)
            return;
        const SimCardTaskInfo info = m_sim.taskInfo(task);
        if (!info.endOfData || info.state == SIMCARD_TASK_FINISHED)
            return;
        if (task - m_firstTask + 1 < m_position) {
            m_sim.ReleaseHeldTask();
            return;
        }
        m_stopped = true;
        m_sinceStop.start();
        m_heldAt = Platform();
        m_stop();
    }

    SimCardControl& m_sim;
    const int m_position;
    const std::function<void()> m_stop;
    const int m_patienceMs;
    const int m_firstTask;
    const SimCardAxis m_x0, m_y0;
    QTimer m_watch;
    QElapsedTimer m_sinceStop;
    bool m_stopped = false;
    bool m_releasedByTest = false;
    QPointF m_heldAt;
};

}
