// The waveforms of a work run on the QCW laser: 16 distinct waves (QCW and
// PWM mixed) written the way the marking loop writes them at a run's start,
// over a pty to a Modbus slave of our own, with the production line
// settings and the poll running beside them.

#include "BenchMain.h"
#include "FakeRtuSlave.h"
#include "ModbusLaserForm.h"
#include "ProgramDir.h"
#include "SystemParam.h"
#include "TempProgramDir.h"
#include "TestSystemActions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

void SendSixteenWaves(IModbusLaser& laser)
{
    for (int wave = 0; wave < 16; ++wave) {
        const int mode = wave % 2;
        laser.SetQCWParam(mode, wave, 100 + 25 * wave, 0.5 + 0.25 * wave, 40 + wave, 1000 + 100 * wave, 50, 5, 6);
    }
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return condition();
}

struct LaserOnPty
{
    explicit LaserOnPty(bool answering)
    {
        ProgramDir::setPath(dir.path());
        system.laserSerialDevice = slave.DeviceName();
        slave.SetSilent(!answering);
        SystemParam::Init();
        SystemParam::Instance()->SetLayLaserType(LayLaserType(0));
        form = std::make_unique<ModbusLaserForm>();
    }

    ~LaserOnPty()
    {
        form.reset();
        ProgramDir::setPath(QString());
    }

    TempProgramDir dir;
    TestSystemActions system;
    FakeRtuSlave slave;
    std::unique_ptr<ModbusLaserForm> form;
};

// An answering laser: the time the 16 waves add to a run's start.
void BM_SixteenWavesAnsweringLaser(benchmark::State& state)
{
    LaserOnPty laser(true);
    if (!WaitFor([&] { return laser.form->IsConnected(); }, 5000)) {
        state.SkipWithError("the laser did not connect");
        return;
    }
    for (auto _ : state)
        SendSixteenWaves(*laser.form);
    state.counters["frames"] = double(laser.slave.Requests().size());
}
BENCHMARK(BM_SixteenWavesAnsweringLaser)->Unit(benchmark::kMillisecond)->UseRealTime();

// A laser that does not answer: no link, nothing is sent.
void BM_SixteenWavesSilentLaser(benchmark::State& state)
{
    LaserOnPty laser(false);
    for (auto _ : state)
        SendSixteenWaves(*laser.form);
}
BENCHMARK(BM_SixteenWavesSilentLaser)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A laser that falls silent just before the run: writes wait their time-outs
// until the poll finds the laser gone and drops the link.
void BM_SixteenWavesLaserFallenSilent(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        LaserOnPty laser(true);
        WaitFor([&] { return laser.form->IsConnected(); }, 5000);
        laser.slave.SetSilent(true);
        state.ResumeTiming();
        SendSixteenWaves(*laser.form);
        state.PauseTiming();
        laser.form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SixteenWavesLaserFallenSilent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
