#pragma once

// A run on its way to the card: a run's worker sends the layer table before
// it opens its list, and the card adapter asks the Modbus laser meanwhile
// whether the laser sets the pulse timing itself. This laser, once armed,
// keeps the first worker thread that asks there until Release() (5 s at
// most), so what the test does meanwhile finds the run started but not yet
// on the card. Layer lasers are switched on while it lives; it must outlive
// the runs that may ask it.

#include "FakeModbusLaser.h"
#include "SystemParam.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <atomic>

class HeldLayerTable : public FakeModbusLaser
{
public:
    HeldLayerTable() : m_layerLasers(SystemParam::Instance()->GetEnableLayLaser())
    {
        SystemParam::Instance()->SetEnableLayLaser(true);
    }
    ~HeldLayerTable()
    {
        Release();
        QDeadlineTimer deadline(5000);
        while (m_inside.load() > 0 && !deadline.hasExpired())
            QThread::msleep(1);
        SystemParam::Instance()->SetEnableLayLaser(m_layerLasers);
    }
    HeldLayerTable(const HeldLayerTable&) = delete;
    HeldLayerTable& operator=(const HeldLayerTable&) = delete;

    // The next worker that sends a layer table waits.
    void Arm()
    {
        m_released = false;
        m_held = false;
        m_armed = true;
    }
    // Events go on meanwhile: a worker may need the GUI thread on its way.
    bool WaitHeld(int ms = 15000)
    {
        return QTest::qWaitFor([this] { return m_held.load(); }, ms);
    }
    void Release() { m_released = true; }
    // A worker has asked since Arm().
    bool Held() const { return m_held.load(); }

    bool IsAutoCalcPWM() override
    {
        bool armed = true;
        if (QThread::currentThread() == qApp->thread() || !m_armed.compare_exchange_strong(armed, false))
            return FakeModbusLaser::IsAutoCalcPWM();
        ++m_inside;
        m_held = true;
        QDeadlineTimer deadline(5000);
        while (!m_released.load() && !deadline.hasExpired())
            QThread::msleep(1);
        --m_inside;
        return FakeModbusLaser::IsAutoCalcPWM();
    }

private:
    const bool m_layerLasers;
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_released{false};
    std::atomic<int> m_inside{0};
};
