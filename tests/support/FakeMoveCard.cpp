/*
 * Logs each motion call with the milliseconds since construction and keeps axis positions,
 * statuses and encoder readings in maps under one mutex. Wait calls block on a condition variable
 * while axes are held. HoldAxes turns holding on and forgets earlier releases, ReleaseAxis frees
 * one axis, and ReleaseAll frees them all. The card's own stop calls release the axis they name,
 * and StopAllSub releases all. A wait nobody releases ends after ten seconds and logs itself as
 * timed out.
 */
#include "FakeMoveCard.h"

#include <chrono>

namespace {
QString Number(double value)
{
    // Ten significant digits in 'g' form, so 2.0 logs as "2" and 0.5 as "0.5".
    return QString::number(value, 'g', 10);
}

// No test may hang on a wait that nobody releases.
const auto kSafetyLimit = std::chrono::seconds(10);
}

FakeMoveCard::FakeMoveCard()
{
    // The clock starts here, so each logged time counts from construction.
    m_clock.start();
}

void FakeMoveCard::Record(const QString& call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.append({call, m_clock.elapsed()});
}

QStringList FakeMoveCard::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList texts;
    for (const Call& call : m_calls)
        texts << call.text;
    return texts;
}

QVector<FakeMoveCard::Call> FakeMoveCard::TimedCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

void FakeMoveCard::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

int FakeMoveCard::BlockedWaits() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocked;
}

void FakeMoveCard::HoldAxes(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = hold;
        // Clearing the releases means a new hold also holds axes that were released under an
        // earlier one.
        m_released.clear();
    }
    // Waiters are notified after the lock is dropped, so they can take the mutex at once and
    // recheck their predicate.
    m_changed.notify_all();
}

void FakeMoveCard::ReleaseAxis(int physicalAxis)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released[physicalAxis] = true;
    }
    m_changed.notify_all();
}

void FakeMoveCard::ReleaseAll()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = false;
    }
    m_changed.notify_all();
}

void FakeMoveCard::SetStatus(int physicalAxis, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status[physicalAxis] = status;
}

void FakeMoveCard::SetEncoderPos(int physicalAxis, double pos)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_encoder[physicalAxis] = pos;
}

double FakeMoveCard::Position(int physicalAxis) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pos.value(physicalAxis, 0.0);
}

void FakeMoveCard::WaitFor(int axis, const QString& what)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_blocked;
    // The predicate is checked before blocking, so an axis that is already free returns at once.
    // With axes held and only axis 2 released, a wait on axis 2 ends, while a wait on axis 1
    // blocks until it is released or until kSafetyLimit passes; done is then false.
    const bool done = m_changed.wait_for(lock, kSafetyLimit, [&] { return !m_hold || m_released.value(axis); });
    --m_blocked;
    // The wait is logged when it ends, with the end time. It is appended directly because Record
    // would lock the held mutex again.
    m_calls.append({what + (done ? QString() : QStringLiteral(" timed out")), m_clock.elapsed()});
}

int FakeMoveCard::UpdateCardParam()
{
    Record(QStringLiteral("UpdateCardParam"));
    return 0;
}

int FakeMoveCard::SetCurPos(int axis, double pos)
{
    // Without canSetPositions the base class answers, and nothing is logged or stored.
    if (!canSetPositions.load())
        return IMoveCardBase::SetCurPos(axis, pos);
    Record(QStringLiteral("SetCurPos(%1,%2)").arg(axis).arg(Number(pos)));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pos[axis] = pos;
    return 0;
}

int FakeMoveCard::XYZAMoveTo_StartSub(int useX, double x, int useY, double y, int useZ, double z, int useA,
                                      double a, double speed, double acc)
{
    Record(QStringLiteral("XYZAMoveTo_StartSub(%1,%2,%3,%4,%5,%6,%7,%8,%9,%10)")
               .arg(useX).arg(Number(x)).arg(useY).arg(Number(y)).arg(useZ).arg(Number(z))
               .arg(useA).arg(Number(a)).arg(Number(speed)).arg(Number(acc)));
    return 0;
}

int FakeMoveCard::XYZAMoveTo_EndSub()
{
    Record(QStringLiteral("XYZAMoveTo_EndSub"));
    return 0;
}

int FakeMoveCard::AxisMoveToSub(int axis, double pos, double speed, double acc)
{
    Record(QStringLiteral("AxisMoveToSub(%1,%2,%3,%4)").arg(axis).arg(Number(pos), Number(speed), Number(acc)));
    std::lock_guard<std::mutex> lock(m_mutex);
    // The target becomes the axis position at once, as if the move had already finished;
    // XYZAMoveTo_StartSub leaves positions alone.
    m_pos[axis] = pos;
    return 0;
}

bool FakeMoveCard::OpenCardSub()
{
    Record(QStringLiteral("OpenCardSub"));
    // The card's opened state follows the scripted openResult.
    SetCardOpened(openResult.load());
    return openResult.load();
}

void FakeMoveCard::CloseCardSub()
{
    Record(QStringLiteral("CloseCardSub"));
}

double FakeMoveCard::GetAxisPosSub(int axis)
{
    Record(QStringLiteral("GetAxisPosSub(%1)").arg(axis));
    // Position takes the mutex on its own, after Record has released it.
    return Position(axis);
}

int FakeMoveCard::AxisGetInfoSub(int axis, double& pos, int& status)
{
    Record(QStringLiteral("AxisGetInfoSub(%1)").arg(axis));
    std::lock_guard<std::mutex> lock(m_mutex);
    pos = m_pos.value(axis, 0.0);
    status = m_status.value(axis, 0);
    return 0;
}

int FakeMoveCard::AxisGetAltPosSub(int axis, double& pos)
{
    Record(QStringLiteral("AxisGetAltPosSub(%1)").arg(axis));
    std::lock_guard<std::mutex> lock(m_mutex);
    pos = m_encoder.value(axis, 0.0);
    return 0;
}

int FakeMoveCard::AxisJOGSub(int axis, double speed, double acc)
{
    Record(QStringLiteral("AxisJOGSub(%1,%2,%3)").arg(axis).arg(Number(speed), Number(acc)));
    return 0;
}

int FakeMoveCard::AxisToHomeSub(int axis)
{
    Record(QStringLiteral("AxisToHomeSub(%1)").arg(axis));
    return 0;
}

int FakeMoveCard::WaitToHomeSub(int axis)
{
    WaitFor(axis, QStringLiteral("WaitToHomeSub(%1)").arg(axis));
    return 0;
}

int FakeMoveCard::StopToHomeSub(int axis)
{
    Record(QStringLiteral("StopToHomeSub(%1)").arg(axis));
    // Stopping a homing releases that axis, so a thread blocked in WaitToHomeSub on it returns.
    ReleaseAxis(axis);
    return 0;
}

void FakeMoveCard::WaitAxisStopSub(int axis)
{
    WaitFor(axis, QStringLiteral("WaitAxisStopSub(%1)").arg(axis));
}

int FakeMoveCard::AxisStopSub(int axis)
{
    Record(QStringLiteral("AxisStopSub(%1)").arg(axis));
    ReleaseAxis(axis);
    return 0;
}

int FakeMoveCard::AxisIsStopSub(int axis)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns 1 while axes are held and this one is not released, otherwise 0; this query is not
    // logged.
    return m_hold && !m_released.value(axis) ? 1 : 0;
}

int FakeMoveCard::AxisChangeToTSub(int axis)
{
    Record(QStringLiteral("AxisChangeToTSub(%1)").arg(axis));
    return 0;
}

int FakeMoveCard::AxisChangeToGSub(int axis, double ratio)
{
    Record(QStringLiteral("AxisChangeToGSub(%1,%2)").arg(axis).arg(Number(ratio)));
    return 0;
}

int FakeMoveCard::StopAllSub()
{
    Record(QStringLiteral("StopAllSub"));
    ReleaseAll();
    return 0;
}
