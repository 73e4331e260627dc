#pragma once

// The six calibration flags that the calibration dialogs and the host's
// calibration commands share, so the two never work at the same time. Plain
// flags, read and written on the GUI thread only.
class BoxRunStatus
{
public:
    static BoxRunStatus* Instance();

    // A standard box test figure is being marked (until its markfinish).
    bool m_bCalibBusy = false;
    bool m_bStandardOpen = false;
    bool m_bSpliceRunning = false;
    bool m_bSpliceOpen = false;
    bool m_bHighPreRunning = false;
    bool m_bHighPreOpen = false;
};
