#pragma once

#include <cstdint>

// The layer that is current on the card during a task, and the layer
// switch that hands a layer's values to the scanner, the lasers and the
// power outputs, each its lead time before the laser fires.
class LayerAdmin
{
public:
    // At every task start: nothing is taken as current, so the first switch sends everything.
    void ResetForTask();
    void UpdatePara_ReadyOneLaser(int layer, bool forDot);
    // The switch without lead times, inside a polyline that goes on after a laser switch.
    void UpdateSacnLaserPara(int layer, bool forDot);
    void UpdateWave();

    int32_t m_nCurWaveNo = -2;
    uint32_t m_nCurAnalog = 0xFFFFFFFF;
    double m_dbCurZ = -1000000.0;
    // Set after a label the card may reach from elsewhere: the next switch starts from scratch.
    bool m_bReinit = false;

private:
    // One action of the switch; true when it sent anything.
    bool RunAction(int action, int layer, bool forDot);
    void Reinitialise();
};

extern LayerAdmin g_LayerAdmin;

// Forgets what the lasers and power outputs were last sent, so the next
// commands send everything again (a power no layer has, no PWM layer).
void ForgetLaserState();
// The same, and the scanner is driven to the origin.
void ForgetLaserScanState();
