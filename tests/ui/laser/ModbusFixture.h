#pragma once

// Modbus laser tests: a Modbus RTU slave of our own on a pty pair stands for
// the lasers, the serial device points at it, and the links run with short
// time-outs and pauses so a silent laser shows in a fraction of a second.

#include "FakeRtuSlave.h"
#include "LaserSerialBus.h"
#include "ModbusLaserForm.h"
#include "ProgramDirFixture.h"
#include "SystemParam.h"
#include "TestSystemActions.h"
#include "modbuslaserhostMAX.h"

#include <QTest>

inline QcwLinkTimings FastQcwTimings()
{
    QcwLinkTimings timings;
    timings.line = RtuLineSettings{115200, 1, 250, 250};
    timings.pauseAfterBitsMs = 2;
    timings.pauseAfterHoldingMs = 2;
    timings.pauseAfterCycleMs = 10;
    timings.reconnectMs = 60;
    return timings;
}

inline MaxLinkTimings FastMaxTimings()
{
    MaxLinkTimings timings;
    timings.line = RtuLineSettings{230400, 127, 250, 100};
    timings.pollPauseMs = 10;
    timings.reconnectMs = 60;
    return timings;
}

class ModbusFixture : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        ASSERT_FALSE(slave.DeviceName().isEmpty());
        system.laserSerialDevice = slave.DeviceName();
        SystemParam::Init();
        SystemParam::Instance()->SetLayLaserType(LayLaserType(0));
    }

    // Waits with the GUI thread's events processed.
    template <typename Predicate>
    static bool Eventually(Predicate predicate, int timeoutMs = 3000)
    {
        return QTest::qWaitFor(predicate, timeoutMs);
    }

    // The frames the slave received, as upper-case hex text.
    QStringList Frames(int slaveId = -1) const
    {
        QStringList frames;
        for (const FakeRtuSlave::Request& request : slave.Requests())
            if (slaveId == -1 || request.slave == slaveId)
                frames << Hex(request.bytes);
        return frames;
    }

    static QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }
    static QString Hex(const char* withoutCrc) { return Hex(FakeRtuSlave::Frame(withoutCrc)); }

    TestSystemActions system;
    FakeRtuSlave slave;
};
