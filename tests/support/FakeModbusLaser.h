#pragma once

#include "IModbusLaser.h"

#include <QStringList>
#include <mutex>

// A Modbus laser in memory: scripted answers, every write recorded as a line
// of text. Installs itself as IModbusLaser::m_hInstance for its lifetime.
class FakeModbusLaser : public IModbusLaser
{
public:
    FakeModbusLaser();
    ~FakeModbusLaser();

    FakeModbusLaser(const FakeModbusLaser&) = delete;
    FakeModbusLaser& operator=(const FakeModbusLaser&) = delete;

    double pulse = 2.5;
    bool connected = true;
    bool autoCalc = false;
    double autoFrequency = 1000;
    double autoDuty = 50;

    QStringList Calls() const;

    double QCWWPulse() override { return pulse; }
    bool IsConnected() override { return connected; }
    bool IsAutoCalcPWM() override { return autoCalc; }
    void AutoCalcPWM(double& frequency, double& duty) override;
    void SetQCWParam(int wave, double peak, double pulseWidth) override;
    void SetQCWParam(int mode, int wave, double peak, double pulseWidth, double pwmPeak,
                     double pwmFrequency, double pwmDuty, double gasDelay, double eyeDelay) override;

private:
    mutable std::mutex m_mutex;
    QStringList m_calls;
};
