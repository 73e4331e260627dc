/*
 * Logs each SetQCWParam call as one text line under a mutex and answers AutoCalcPWM from the
 * scripted frequency and duty. Construction points IModbusLaser::m_hInstance at the new object.
 */
#include "FakeModbusLaser.h"

FakeModbusLaser::FakeModbusLaser()
{
    m_hInstance = this;
}

FakeModbusLaser::~FakeModbusLaser()
{
    // The instance is cleared only if it still points here, so destroying an older fake after a
    // newer one was made leaves the newer one installed.
    if (m_hInstance == this)
        m_hInstance = nullptr;
}

QStringList FakeModbusLaser::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

void FakeModbusLaser::AutoCalcPWM(double& frequency, double& duty)
{
    frequency = autoFrequency;
    duty = autoDuty;
}

void FakeModbusLaser::SetQCWParam(int wave, double peak, double pulseWidth)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls << QStringLiteral("SetQCWParam(%1,%2,%3)").arg(wave).arg(peak).arg(pulseWidth);
}

void FakeModbusLaser::SetQCWParam(int mode, int wave, double peak, double pulseWidth, double pwmPeak,
                                  double pwmFrequency, double pwmDuty, double gasDelay, double eyeDelay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls << QStringLiteral("SetQCWParam(%1,%2,%3,%4,%5,%6,%7,%8,%9)")
                   .arg(mode).arg(wave).arg(peak).arg(pulseWidth).arg(pwmPeak)
                   .arg(pwmFrequency).arg(pwmDuty).arg(gasDelay).arg(eyeDelay);
}
