#pragma once

#include "AxisMoveStruct.h"

#include <QThread>
#include <QVector>
#include <atomic>
#include <condition_variable>
#include <mutex>

class Class_CardPara;

// The worker of the axis wait dialog: moves the axes of its list and waits
// until they stand, or homes them one after another. All axis calls go
// through MoveCardManager with logical axes.
class MotionMoveThread : public QThread
{
    Q_OBJECT
public:
    // config may be null: then no homing-complete output is driven.
    MotionMoveThread(bool homing, const QVector<AxisMoveStruct>& list, const Class_CardPara* config);
    ~MotionMoveThread() override;

    // The worker starts no further axis and no further wait.
    void StopRun();

signals:
    void workFinished();

protected:
    void run() override;

private:
    void Move();
    void Home();
    void SetHomeOutput(bool active);
    // Sleeps, but returns early (false) when a stop arrives.
    bool PauseUnlessStopped(int ms);

    const bool m_bHoming;
    const QVector<AxisMoveStruct> m_List;
    const Class_CardPara* m_pConfig;
    std::atomic<bool> m_bStop{false};
    std::mutex m_stopMutex;
    std::condition_variable m_stopped;
};
