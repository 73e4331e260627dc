#pragma once

// Mode of a motion step: 0 blocking move, 1 start only, 2 wait for completion.
enum MotionType : int {};

// One axis row of a motion step.
struct AxisMove
{
    int m_nReserved = 0;    // kept and copied, never read
    bool m_bEnable = true;
    double m_dbPos = 0;
    double m_dbSpeed = 20;
    double m_dbAcc = 200;
};
