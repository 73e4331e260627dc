#include "MotionMoveThread.h"

#include "Class_CardPara.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "MoveCardManager.h"

#include <chrono>

namespace {
// Homing axes start one after another, with a pause before each.
const int kHomeStartPauseMs = 1000;
}

MotionMoveThread::MotionMoveThread(bool homing, const QVector<AxisMoveStruct>& list,
                                   const Class_CardPara* config)
    : m_bHoming(homing), m_List(list), m_pConfig(config)
{
}

MotionMoveThread::~MotionMoveThread()
{
    wait();
    // Pairs with the end of run(): QThread::wait() learns of the end inside
    // Qt's own locks, which a thread checker cannot see.
    std::lock_guard<std::mutex> lock(m_stopMutex);
}

void MotionMoveThread::StopRun()
{
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_bStop.store(true);
    }
    m_stopped.notify_all();
}

bool MotionMoveThread::PauseUnlessStopped(int ms)
{
    std::unique_lock<std::mutex> lock(m_stopMutex);
    return !m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bStop.load(); });
}

// The stop flag is not cleared here: a Stop pressed before the thread got
// going must still count.
void MotionMoveThread::run()
{
    if (m_bHoming)
        Home();
    else
        Move();
    emit workFinished();
    std::lock_guard<std::mutex> lock(m_stopMutex);
}

void MotionMoveThread::Move()
{
    MoveCardManager* motion = MoveCardManager::Instance();
    for (const AxisMoveStruct& entry : m_List)
        motion->AxisMove2(entry.axis, entry.pos, entry.speed, entry.acc);
    for (const AxisMoveStruct& entry : m_List) {
        if (m_bStop.load())
            return;
        motion->WaiAxisStop(entry.axis);
    }
}

void MotionMoveThread::Home()
{
    MoveCardManager* motion = MoveCardManager::Instance();
    SetHomeOutput(false);
    for (const AxisMoveStruct& entry : m_List) {
        if (!PauseUnlessStopped(kHomeStartPauseMs))
            break;
        motion->SearchHome(entry.axis, entry.bWait);
        if (m_bStop.load())
            break;
    }
    for (const AxisMoveStruct& entry : m_List) {
        if (m_bStop.load())
            break;
        if (!entry.bWait)
            motion->WaitSearchHome(entry.axis);
    }
    if (m_pConfig && m_pConfig->m_SearchHome.SearchHomeEndSignal) {
        SetHomeOutput(true);
        msleep(static_cast<unsigned long>(qMax(0, m_pConfig->m_SearchHome.SearchHomeEndTime)));
        SetHomeOutput(false);
    }
}

void MotionMoveThread::SetHomeOutput(bool active)
{
    if (!m_pConfig)
        return;
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (!card)
        return;
    const SearchHome& home = m_pConfig->m_SearchHome;
    // The output is active high when HighLevelEnable is set, else active low.
    card->SetOutputBit(home.SearchHomeOutIndex, active == home.HighLevelEnable ? 1 : 0);
}
