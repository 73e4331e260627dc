#pragma once

#include "IMoveCardBase.h"

#include <QElapsedTimer>
#include <QMap>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>

// A motion card in memory. Every operation is recorded as a line of text with
// the physical axis ("AxisMoveToSub(3,10,20,200)"), with the time since the
// card was made. Moves and homing finish at once, unless the test holds the
// axes: then the waits block until the test releases the axis or a stop
// reaches the card (never longer than a safety limit, which is recorded).
class FakeMoveCard : public IMoveCardBase
{
public:
    FakeMoveCard();

    struct Call
    {
        QString text;
        qint64 atMs;
    };

    // --- script ---
    std::atomic<bool> openResult{true};
    // false: the card keeps the base SetCurPos, which cannot set positions.
    std::atomic<bool> canSetPositions{true};
    void HoldAxes(bool hold);
    void ReleaseAxis(int physicalAxis);
    void SetStatus(int physicalAxis, int status);
    void SetEncoderPos(int physicalAxis, double pos);
    double Position(int physicalAxis) const;

    QStringList Calls() const;
    QVector<Call> TimedCalls() const;
    void ClearCalls();
    // Waits currently blocked inside the card.
    int BlockedWaits() const;
    void EnableMove(bool enable) { m_bEnableMove = enable; }

    int UpdateCardParam() override;
    int SetCurPos(int axis, double pos) override;

protected:
    int XYZAMoveTo_StartSub(int useX, double x, int useY, double y, int useZ, double z, int useA,
                            double a, double speed, double acc) override;
    int XYZAMoveTo_EndSub() override;
    int AxisMoveToSub(int axis, double pos, double speed, double acc) override;
    bool OpenCardSub() override;
    void CloseCardSub() override;
    double GetAxisPosSub(int axis) override;
    int AxisGetInfoSub(int axis, double& pos, int& status) override;
    int AxisGetAltPosSub(int axis, double& pos) override;
    int AxisJOGSub(int axis, double speed, double acc) override;
    int AxisToHomeSub(int axis) override;
    int WaitToHomeSub(int axis) override;
    int StopToHomeSub(int axis) override;
    void WaitAxisStopSub(int axis) override;
    int AxisStopSub(int axis) override;
    int AxisIsStopSub(int axis) override;
    int AxisChangeToTSub(int axis) override;
    int AxisChangeToGSub(int axis, double ratio) override;
    int StopAllSub() override;

private:
    void Record(const QString& call);
    // Blocks while the axes are held and this axis has not been released.
    void WaitFor(int axis, const QString& what);
    void ReleaseAll();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QElapsedTimer m_clock;
    QVector<Call> m_calls;
    bool m_hold = false;
    QMap<int, bool> m_released;
    QMap<int, double> m_pos;
    QMap<int, double> m_encoder;
    QMap<int, int> m_status;
    int m_blocked = 0;
};
