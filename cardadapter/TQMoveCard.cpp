/*
 * Adapts the generic motion-card interface to the card library's axis calls for axes 1 to 3. Raw
 * status words are translated into the interface's bit values, and waits poll the moving bit. The
 * manual-mode axis and ratio set by AxisChangeToGSub are kept so that AxisChangeToTSub can
 * re-apply them.
 */
#include "TQMoveCard.h"

#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "TQMarkCardLib.h"

#include <QThread>
#include <climits>
#include <cmath>

namespace {
// These are bits in the raw word that TQ_VOR_GetAxisSts fills. AxisGetInfoSub maps the first three
// to the interface values below, and AxisIsStopSub tests the moving bit.
const unsigned int kRawDriveAlarm = 1u << 0;
const unsigned int kRawPositiveLimit = 1u << 2;
const unsigned int kRawNegativeLimit = 1u << 3;
const unsigned int kRawMoving = 1u << 4;
const int kPositiveLimit = 0x40;
const int kNegativeLimit = 0x80;
const int kDriveAlarm = 0x400;
const unsigned long kStopPollMs = 20;
}

TQMoveCard::TQMoveCard()
{
    m_strName.clear();
    m_bCardOpen = false;
    m_bEnableMove = true;
}

// The library's return code is dropped, so a failed query leaves status 0: no limit, no alarm and
// not moving.
unsigned int TQMoveCard::RawStatus(int axis)
{
    unsigned int status = 0;
    TQ_VOR_GetAxisSts(static_cast<short>(axis), &status);
    return status;
}

int TQMoveCard::UpdateCardParam()
{
    return TQ_VOR_SetMotorPara();
}

int TQMoveCard::SetCurPos(int axis, double pos)
{
    TQ_VOR_SetCurPos(axis, pos);
    return 0;
}

int TQMoveCard::XYZAMoveTo_StartSub(int useX, double x, int useY, double y, int useZ, double z,
                                    int useA, double a, double speed, double acc)
{
    // Each axis's flag and target are passed with the same speed and acceleration for all four
    // axes.
    return TQ_MarkMotorStart(useX, x, speed, acc, useY, y, speed, acc, useZ, z, speed, acc, useA, a,
                             speed, acc);
}

int TQMoveCard::XYZAMoveTo_EndSub()
{
    return TQ_MarkMotorEnd();
}

int TQMoveCard::AxisMoveToSub(int axis, double pos, double speed, double acc)
{
    if (axis > MaxAxis)
        return -1;
    // The card library takes a start speed it does not use; it gets the speed.
    return TQ_VOR_AxisMove(static_cast<short>(axis), acc, speed, speed, pos);
}

bool TQMoveCard::OpenCardSub()
{
    const IMarkCardBase* markCard = MarkCardInstance::Instance();
    // No card is opened here: the open state copies the marking card's, and motor parameters are
    // sent whatever that state is.
    const bool open = markCard && markCard->IsCardOpend();
    SetCardOpened(open);
    TQ_VOR_SetMotorPara();
    return open;
}

void TQMoveCard::CloseCardSub()
{
}

double TQMoveCard::GetAxisPosSub(int axis)
{
    double pos = 0.0;
    if (axis > MaxAxis)
        return pos;
    TQ_VOR_GetAxisPos(static_cast<short>(axis), &pos);
    return pos;
}

int TQMoveCard::AxisGetInfoSub(int axis, double& pos, int& status)
{
    if (axis > MaxAxis)
        return 0;
    // A query the card did not answer leaves pos as it was and reports the
    // library's code: a lost link must not read as an axis standing at 0.
    unsigned int raw = 0;
    status = 0;
    const int result = TQ_VOR_GetAxisSts(static_cast<short>(axis), &raw);
    if (result != 0)
        return result;
    // Example: raw 0x0D (alarm, positive and negative limit) gives status 0x4C0; the moving bit is
    // not reported in status.
    if (raw & kRawPositiveLimit)
        status |= kPositiveLimit;
    if (raw & kRawNegativeLimit)
        status |= kNegativeLimit;
    if (raw & kRawDriveAlarm)
        status |= kDriveAlarm;
    return TQ_VOR_GetAxisPos(static_cast<short>(axis), &pos);
}

int TQMoveCard::AxisGetAltPosSub(int axis, double& pos)
{
    if (axis > MaxAxis)
        return 0;
    return TQ_VOR_GetAxisPos(static_cast<short>(axis), &pos);
}

int TQMoveCard::AxisJOGSub(int axis, double speed, double acc)
{
    // Direction comes from the sign of speed (1 when positive, 0 otherwise) and its magnitude is
    // passed as the speed, so -5 jogs in direction 0 at 5.
    TQ_VOR_AxisMoveJOG(static_cast<short>(axis), speed > 0 ? 1 : 0, acc, 0.0, std::fabs(speed));
    return 0;
}

int TQMoveCard::AxisToHomeSub(int axis)
{
    if (axis > MaxAxis)
        return 0;
    // Starts the search and returns at once; WaitToHomeSub returns 0 without waiting for it.
    TQ_VOR_SearchHome(axis);
    return 0;
}

int TQMoveCard::WaitToHomeSub(int)
{
    return 0;
}

int TQMoveCard::StopToHomeSub(int axis)
{
    if (axis > MaxAxis)
        return 0;
    AxisStop(axis);
    return 0;
}

void TQMoveCard::WaitAxisStopSub(int axis)
{
    // A failed status query reads as standing, so a lost card ends the wait.
    while (AxisIsStop(axis) != 0)
        QThread::msleep(kStopPollMs);
}

int TQMoveCard::AxisStopSub(int axis)
{
    if (axis > MaxAxis)
        return -1;
    if (axis < 1)
        return 0;
    // Exactly one of the first three flags is set for axis 1, 2 or 3; axis 0 and below return 0
    // before any stop.
    TQ_VOR_StopAxis(axis == 1, axis == 2, axis == 3, 0);
    return 0;
}

int TQMoveCard::AxisIsStopSub(int axis)
{
    if (axis > MaxAxis)
        return 0;
    // Returns 1 while the moving bit is set and 0 once it clears; WaitAxisStopSub loops on this
    // value.
    return (RawStatus(axis) & kRawMoving) ? 1 : 0;
}

int TQMoveCard::AxisChangeToTSub(int axis)
{
    // Only the axis last given to AxisChangeToGSub is switched back, with the ratio stored then.
    if (axis == m_nManualAxis)
        TQ_VOR_SetSTKManualMode(true, 1, axis, m_nManualRatio);
    return 0;
}

int TQMoveCard::AxisChangeToGSub(int axis, double ratio)
{
    int n = 1;
    // The ratio is truncated and clamped: 2.7 gives 2, 1e12 gives INT_MAX, and anything below 1 or
    // NaN gives 1.
    if (ratio >= 1.0)
        n = ratio < double(INT_MAX) ? static_cast<int>(std::trunc(ratio)) : INT_MAX;
    m_nManualAxis = axis;
    m_nManualRatio = n;
    TQ_VOR_SetSTKManualMode(false, 1, axis, n);
    return 0;
}

int TQMoveCard::StopAllSub()
{
    return TQ_VOR_StopAxis(1, 1, 1, 1);
}
