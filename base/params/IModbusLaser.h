#pragma once

// A QCW laser driven over Modbus, as the laser panel exposes it. The panel
// installs itself in m_hInstance at start-up; null means the machine has no
// Modbus laser, and every caller tests for it. Objects are never deleted
// through this interface.
class IModbusLaser
{
public:
    static IModbusLaser* Instance() { return m_hInstance; }

    virtual double QCWWPulse() = 0;
    virtual bool IsConnected() = 0;
    // True when the pulse timing follows the layer table's waveform records.
    virtual bool IsAutoCalcPWM() = 0;
    virtual void AutoCalcPWM(double& frequency, double& duty) = 0;
    virtual void SetQCWParam(int wave, double peak, double pulseWidth) = 0;
    // mode, wave number, peak power, pulse width, PWM peak, PWM frequency,
    // PWM duty, gas delay, eye-shutter delay
    virtual void SetQCWParam(int mode, int wave, double peak, double pulseWidth, double pwmPeak,
                             double pwmFrequency, double pwmDuty, double gasDelay, double eyeDelay) = 0;

    static IModbusLaser* m_hInstance;

protected:
    ~IModbusLaser() = default;
};
