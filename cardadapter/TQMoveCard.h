#pragma once

#include "IMoveCardBase.h"

// The motion axes on the card library's axis exports. The axes are driven by
// the marking card, so this card is open exactly when the marking card was
// open at the time it opened. Axis numbers are the card's physical ones,
// counted from 1; moves, homing and status serve axes up to 3.
class TQMoveCard : public IMoveCardBase
{
public:
    TQMoveCard();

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
    static const int MaxAxis = 3;
    static unsigned int RawStatus(int axis);

    int m_nManualAxis = 0;
    int m_nManualRatio = 0;
};
