// What both Modbus lasers share: the production line settings, register
// values from doubles, and the serial device itself, which recovers from a
// failed transaction and keeps each link's speed.

#include "LinkRunner.h"
#include "ModbusFixture.h"
#include "ThreadClock.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <memory>
#include <limits>

namespace {

TEST(ModbusLinkSettings, ProductionValues)
{
    const QcwLinkTimings qcw;
    EXPECT_EQ(qcw.line.baud, 115200);
    EXPECT_EQ(qcw.line.slave, 1);
    EXPECT_EQ(qcw.line.responseTimeoutMs, 2000);
    EXPECT_EQ(qcw.line.byteTimeoutMs, 2000);
    EXPECT_EQ(qcw.pauseAfterBitsMs, 20);
    EXPECT_EQ(qcw.pauseAfterHoldingMs, 20);
    EXPECT_EQ(qcw.pauseAfterCycleMs, 200);
    EXPECT_EQ(qcw.reconnectMs, 2000);

    const MaxLinkTimings max;
    EXPECT_EQ(max.line.baud, 230400);
    EXPECT_EQ(max.line.slave, 127);
    EXPECT_EQ(max.line.responseTimeoutMs, 2000);
    EXPECT_EQ(max.line.byteTimeoutMs, 200);
    EXPECT_EQ(max.pollPauseMs, 80);
    EXPECT_EQ(max.reconnectMs, 2000);
}

TEST(ModbusLinkSettings, RegisterValuesFromDoubles)
{
    const struct
    {
        double value;
        uint16_t expected;
    } cases[] = {{500.9, 500},
                 {-1, 0},
                 {70000, 4464},
                 {100000, 34464},
                 {2.55 * 100, 254},
                 {2.5 * 100, 250},
                 {1e12, 65535},  // clamped to 4,294,967,295 first
                 {std::numeric_limits<double>::infinity(), 0},
                 {std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RegisterFromDouble(c.value), c.expected) << c.value;
}

class SerialBusTest : public ModbusFixture
{
};

TEST_F(SerialBusTest, AReplyArrivingAfterItsTimeOutIsNeverTakenForTheNextRequest)
{
    slave.SetHolding(1, 10, 111);
    slave.SetHolding(1, 20, 222);
    slave.AddFault({FakeRtuSlave::FaultKind::Delay, 1, 3, 10, 300});
    RtuLink link(RtuLineSettings{115200, 1, 100, 100});
    QString error;
    ASSERT_TRUE(link.Open(slave.DeviceName(), error)) << error.toStdString();
    uint16_t value = 0;
    {
        RtuLink::Holding holding(link);
        EXPECT_EQ(holding.ReadRegisters(10, 1, &value), -1);
        EXPECT_TRUE(holding.TimedOut());
    }
    // The late reply is in the input queue before the next request goes out.
    QThread::msleep(350);
    RtuLink::Holding holding(link);
    ASSERT_EQ(holding.ReadRegisters(20, 1, &value), 1);
    EXPECT_EQ(value, 222);
}

TEST_F(SerialBusTest, ALinkRestoresItsOwnSpeedAfterTheOtherUsedTheDevice)
{
    RtuLink slow(RtuLineSettings{115200, 1, 200, 200});
    RtuLink fast(RtuLineSettings{230400, 127, 200, 200});
    QString error;
    ASSERT_TRUE(slow.Open(slave.DeviceName(), error));
    ASSERT_TRUE(fast.Open(slave.DeviceName(), error));  // switches the tty to 230400
    uint16_t value = 0;
    for (int round = 0; round < 2; ++round) {
        RtuLink::Holding(slow).ReadRegisters(0, 1, &value);
        RtuLink::Holding(fast).ReadRegisters(0, 1, &value);
    }
    const QList<FakeRtuSlave::Request> requests = slave.Requests();
    ASSERT_EQ(requests.size(), 4);
    for (const FakeRtuSlave::Request& request : requests)
        EXPECT_EQ(request.baud, request.slave == 1 ? 115200 : 230400) << request.slave;
}

TEST_F(SerialBusTest, NoDeviceIsAnOpenFailure)
{
    RtuLink link(RtuLineSettings{});
    QString error;
    EXPECT_FALSE(link.Open(QString(), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(link.Open(QStringLiteral("/nonexistent/tty"), error));
    RtuLink::Holding holding(link);
    uint16_t value = 0;
    EXPECT_EQ(holding.ReadRegisters(0, 1, &value), -1);
    EXPECT_TRUE(slave.Requests().isEmpty());
}

class LinkRunnerTest : public ModbusFixture
{
};

// The connect thread may be anywhere when the stop comes: waiting for the
// next attempt, in a probe the laser never answers, or in a probe answered
// just after the stop, which still starts a poll thread. The stop wakes the
// wait, and returns only once every thread the runner made has ended, with
// the link closed and down.
TEST_F(LinkRunnerTest, AStopWhileAnAttemptIsPendingJoinsEveryThreadAndLeavesTheLinkClosed)
{
    using Failure = LinkRunner::Failure;
    enum class Line { NoDevice, Silent, LateAnswer };
    const struct
    {
        const char* name;
        Line line;
        int failures;
        Failure failure;
        bool pollStarted;
    } cases[] = {{"stopped in the reconnect wait", Line::NoDevice, 1, Failure::DeviceNotOpened, false},
                 {"stopped in an unanswered probe", Line::Silent, 1, Failure::NoAnswer, false},
                 {"stopped in a probe answered late", Line::LateAnswer, 0, Failure::NoAnswer, true}};
    const int reconnectMs = 20000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        slave.ClearFaults();
        slave.SetSilent(c.line == Line::Silent);
        if (c.line == Line::LateAnswer)
            slave.AddFault({FakeRtuSlave::FaultKind::Delay, 1, 3, 0, 300});
        slave.ClearRequests();
        system.laserSerialDevice = c.line == Line::NoDevice ? QString() : slave.DeviceName();

        RtuLink link(RtuLineSettings{115200, 1, 600, 600});
        LinkControl control;
        std::atomic<bool> connected{false};
        std::atomic<int> failures{0};
        std::atomic<Failure> failure{Failure::NoAnswer};
        QThread* poll = nullptr;
        LinkRunner runner(link, control, connected, reconnectMs,
                          {[](RtuLink::Holding& holding) {
                               uint16_t value = 0;
                               return holding.ReadRegisters(0, 1, &value) != -1;
                           },
                           [&](Failure why) {
                               failure = why;
                               ++failures;
                           },
                           [&] {
                               poll = QThread::create([&] {
                                   while (control.Pause(5, link)) {
                                   }
                               });
                               return poll;
                           }});
        runner.Start();
        if (c.line == Line::NoDevice)
            ASSERT_TRUE(Eventually([&] { return failures == 1; }));
        else
            ASSERT_TRUE(slave.WaitForRequests(1, 2000));

        QElapsedTimer clock;
        clock.start();
        runner.Stop();
        EXPECT_LT(clock.elapsed(), reconnectMs / 2) << "the stop woke the connect thread";
        EXPECT_FALSE(link.IsOpen());
        EXPECT_FALSE(connected);
        EXPECT_EQ(failures, c.failures);
        if (c.failures) {
            EXPECT_EQ(failure, c.failure);
        }
        ASSERT_EQ(poll != nullptr, c.pollStarted);
        if (poll) {
            EXPECT_TRUE(poll->isFinished());
        }
        const int requests = slave.Requests().size();
        EXPECT_FALSE(slave.WaitForRequests(requests + 1, 200)) << "nothing on the line after the stop";
    }
}

// Both lasers on one device, as a machine with both enabled has them.
TEST_F(SerialBusTest, TheGuiThreadNeverWaitsAndTheLinksShareTheDeviceCleanly)
{
    // The GUI thread's own time: a loaded machine does not count as a wait.
    ThreadClock clock;
    qint64 last = 0;
    qint64 worstLateness = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worstLateness = std::max(worstLateness, now - last - 10);
        last = now;
    });
    tick.start(10);

    QcwLinkTimings qcwTimings = FastQcwTimings();
    MaxLinkTimings maxTimings = FastMaxTimings();
    qcwTimings.line.responseTimeoutMs = maxTimings.line.responseTimeoutMs = 400;
    auto qcw = std::make_unique<ModbusLaserForm>(nullptr, qcwTimings);
    auto max = std::make_unique<modbuslaserhostMAX>(nullptr, maxTimings);
    ASSERT_TRUE(Eventually([&] { return qcw->IsConnected() && max->IsConnected(); }));
    ASSERT_TRUE(Eventually([&] { return slave.Requests().size() > 60; }));
    for (const FakeRtuSlave::Request& request : slave.Requests())
        EXPECT_EQ(request.baud, request.slave == 1 ? 115200 : 230400) << request.slave;
    // Frames of the two links never interleave: every request arrived whole
    // and was answered, so neither link ever missed a reply.
    EXPECT_TRUE(qcw->IsConnected());

    // Now the lasers fall silent while the operator keeps pressing buttons.
    slave.SetSilent(true);
    const qint64 silentFrom = clock.elapsed();
    worstLateness = 0;
    while (clock.elapsed() - silentFrom < 1200) {
        for (const char* button : {"pushButtonOpenPower", "pushButtonClearAlarm", "pushButtonOpenRed"})
            if (QPushButton* b = qcw->findChild<QPushButton*>(button))
                b->click();
        max->on_pushButton_clearErr_clicked();
        QTest::qWait(30);
    }
    EXPECT_TRUE(Eventually([&] { return !qcw->IsConnected(); })) << "dropped at a poll time-out";
    // A press that waited for a silent laser would hold the GUI thread for a
    // whole response time-out; on a loaded machine a link thread holding a
    // lock the GUI thread wants may wait for a processor meanwhile.
    EXPECT_LT(worstLateness, qcwTimings.line.responseTimeoutMs / 2);

    clock.restart();
    const int sentBeforeStop = slave.Requests().size();
    qcw.reset();
    max.reset();
    // Waiting out the queued button presses instead would send each of them,
    // a time-out apart: after the stop, no more than the request a link had
    // under way and one it was sending as the stop came.
    EXPECT_LE(slave.Requests().size() - sentBeforeStop, 4) << "requests sent after the stop";
    // One time-out each (400 ms) plus room for a loaded machine and a
    // sanitizer's build; the queued presses would take tens of seconds.
    EXPECT_LT(clock.elapsed(), 10000) << "each link stopped";
}

} // namespace
