#pragma once

#include <QString>
#include <QVector>

// One move of the list form of AxisMoveTo.
struct AxisMoveData
{
    int axis = 0;
    double pos = 0;
    double speed = 0;
    double acc = 0;
};

// The motion card as MoveCardManager drives it. Axis numbers here are the
// card's physical ones. The public operations forward to the operations
// ending in "Sub", which a card class implements; none checks the open flag.
// Objects are never deleted through this interface.
class IMoveCardBase
{
public:
    // Bits of an axis status word.
    static bool IsPositiveLimit(int status) { return status & 0x40; }
    static bool IsNegtiveLimit(int status) { return status & 0x80; }
    static bool IsDriverAlarm(int status) { return status & 0x400; }

    // Opens the card and sets the configured axes' position counters from
    // "ini/MovePos.ini"; false when the card did not open.
    bool OpenCard();
    void CloseCard() { CloseCardSub(); }
    bool IsCardOpen() const { return m_bCardOpen; }
    void SetCardOpened(bool open) { m_bCardOpen = open; }

    double GetAxisPos(int axis) { return GetAxisPosSub(axis); }
    // -1 without calling the card while motion is disabled on this object.
    int AxisMoveTo(int axis, double pos, double speed, double acc);
    // Every move in order; returns 0.
    int AxisMoveTo(QVector<AxisMoveData>& moves);
    // Nothing while motion is disabled on this object.
    void XYZAMoveTo_Start(int useX, double x, int useY, double y, int useZ, double z, int useA,
                          double a, double speed, double acc);
    int XYZAMoveTo_End() { return XYZAMoveTo_EndSub(); }
    int AxisJOG(int axis, double speed, double acc) { return AxisJOGSub(axis, speed, acc); }
    int AxisToHome(int axis) { return AxisToHomeSub(axis); }
    int WaitToHome(int axis) { return WaitToHomeSub(axis); }
    int StopToHome(int axis) { return StopToHomeSub(axis); }
    void WaitAxisStop(int axis) { WaitAxisStopSub(axis); }
    int AxisStop(int axis) { return AxisStopSub(axis); }
    int AxisIsStop(int axis) { return AxisIsStopSub(axis); }
    int AxisChangeToT(int axis) { return AxisChangeToTSub(axis); }
    int AxisChangeToG(int axis, double ratio) { return AxisChangeToGSub(axis, ratio); }
    int AxisGetInfo(int axis, double& pos, int& status) { return AxisGetInfoSub(axis, pos, status); }
    int AxisGetAltPos(int axis, double& pos) { return AxisGetAltPosSub(axis, pos); }
    int StopAll() { return StopAllSub(); }

    // Pushes the motor parameters of the axis file to the card.
    virtual int UpdateCardParam() = 0;

protected:
    IMoveCardBase() = default;
    ~IMoveCardBase() = default;

    virtual int XYZAMoveTo_StartSub(int useX, double x, int useY, double y, int useZ, double z,
                                    int useA, double a, double speed, double acc) = 0;
    virtual int XYZAMoveTo_EndSub() = 0;
    // Negative for an axis the card does not support.
    virtual int AxisMoveToSub(int axis, double pos, double speed, double acc) = 0;
    virtual bool OpenCardSub() = 0;
    virtual void CloseCardSub() = 0;
    virtual double GetAxisPosSub(int axis) = 0;
    // Non-zero when the card did not answer; pos then holds no reading.
    virtual int AxisGetInfoSub(int axis, double& pos, int& status) = 0;
    virtual int AxisGetAltPosSub(int axis, double& pos) = 0;
    // The sign of speed gives the direction.
    virtual int AxisJOGSub(int axis, double speed, double acc) = 0;
    virtual int AxisToHomeSub(int axis) = 0;
    virtual int WaitToHomeSub(int axis) = 0;
    virtual int StopToHomeSub(int axis) = 0;
    // Blocks until AxisIsStop reports 0.
    virtual void WaitAxisStopSub(int axis) = 0;
    virtual int AxisStopSub(int axis) = 0;
    // Non-zero while the axis moves.
    virtual int AxisIsStopSub(int axis) = 0;
    virtual int AxisChangeToTSub(int axis) = 0;
    virtual int AxisChangeToGSub(int axis, double ratio) = 0;
    virtual int StopAllSub() = 0;

public:
    // Sets an axis's position counter. A card class that cannot keeps this
    // version, which does nothing and returns 0.
    virtual int SetCurPos(int axis, double pos);

protected:
    QString m_strName;
    bool m_bCardOpen = false;
    bool m_bEnableMove = true;
};
