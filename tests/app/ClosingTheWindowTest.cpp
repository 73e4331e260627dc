// The program run in the test process as its entry runs it, ended by the
// operator closing the main window while another window shows, or by the end
// signal: the event loop ends, and the program ends in order with the machine
// no longer ready.

#include "../ui/mainwindow/LaserWindowFixture.h"

#include "AppTestMain.h"
#include "CardMirrorStatus.h"
#include "FakeRtuSlave.h"
#include "ModbusLaserForm.h"
#include "MultiDocMark.h"
#include "QGlobalApplication.h"
#include "ShowDebugInfo.h"
#include "SingleInstanceGuard.h"
#include "StartupSequence.h"

#include <QApplication>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <functional>
#include <unistd.h>

namespace {

#ifndef ORBISK_SLOW_BUILD_FACTOR
#define ORBISK_SLOW_BUILD_FACTOR 1
#endif
const int kEndMs = 5000 * ORBISK_SLOW_BUILD_FACTOR;
const uint32_t kShutter = 1u << 23, kRemoteStart = 1u << 26;
const int kReadyBit = 5;

class ClosingTheWindowTest : public LaserWindowFixture
{
protected:
    void TearDown() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        LaserWindowFixture::TearDown();
    }

    // The program as its entry runs it, with the toolkit's default that the
    // last window closed ends the event loop. Once the loop runs, `operate`
    // acts as the operator; true when the program then ended within kEndMs
    // (else the test ends the loop itself, and the program ends from there).
    bool RunProgram(const std::function<void(MainWindow&)>& operate)
    {
        bool operated = false;
        bool timedOut = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::quit();
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            MainWindow* window = MainWindow::Instance();
            // The start-up's passes of the event loop are no time to act.
            if (operated || !window || QThread::currentThread()->loopLevel() != 1)
                return;
            operated = true;
            poll.stop();
            limit.start(kEndMs);
            operate(*window);
        });
        poll.start(10);
        QApplication::setQuitOnLastWindowClosed(true);
        RunOrbisk(*TestApplication());
        QApplication::setQuitOnLastWindowClosed(false);
        EXPECT_TRUE(operated) << "the program's event loop never ran";
        return operated && !timedOut;
    }
};

QLabel* CardStatusField(MainWindow& window)
{
    for (QLabel* label : window.statusBar()->findChildren<QLabel*>())
        if (label->text() == QString::fromUtf8("卡/振镜状态"))
            return label;
    return nullptr;
}

// Closing the main window while another one shows; the operator ends the
// program the other way too (the end signal of a shutdown) with the job
// window showing.
void CloseTheWindow(MainWindow& window)
{
    window.close();
}

void SendEndSignal(MainWindow&)
{
    ::kill(::getpid(), SIGTERM);
}

TEST_F(ClosingTheWindowTest, TheProgramEndsInOrderWhateverElseShowsAndTheMachineIsNoLongerReady)
{
    struct Case {
        const char* name;
        const char* settings;
        std::function<QWidget*(MainWindow&)> open;
        // The ready output while it shows: the job window waits for triggers.
        uint64_t ready;
        void (*end)(MainWindow&);
    };
    const auto statusWindow = [](MainWindow& window) -> QWidget* {
        QTest::mousePress(CardStatusField(window), Qt::LeftButton);
        return CardMirrorStatus::Instance();
    };
    const auto debugWindow = [](MainWindow&) -> QWidget* {
        Action("actionShowDebugInfo")->trigger();
        return ShowDebugInfo::Instance();
    };
    const auto laserPanel = [](MainWindow&) -> QWidget* {
        Action("action_LaserHostLayin")->trigger();
        return ModbusLaserForm::m_pModbusLaserInstance;
    };
    // The job window is the main window's own; it shows from the start.
    const auto jobWindow = [](MainWindow&) -> QWidget* { return MultiDocMark::Instance(); };
    const char* const jobAtStart = "[System]\nStartUpMark=2\n";
    const Case cases[] = {
        {"card and galvo status window", "", statusWindow, 0, CloseTheWindow},
        {"debug window", "", debugWindow, 0, CloseTheWindow},
        {"Modbus laser panel", "[System]\nEnableLayLaser=1\n", laserPanel, 0, CloseTheWindow},
        {"job window, closed", jobAtStart, jobWindow, 1, CloseTheWindow},
        {"job window, end signal", jobAtStart, jobWindow, 1, SendEndSignal},
    };
    FakeRtuSlave slave;
    recorder.laserSerialDevice = slave.DeviceName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCard();
        QFile::remove(Env().Path(QString::fromUtf8("日志文件/Debug.txt")));
        WriteUiSettings(QByteArray("[Authority]\nEnable=0\n") + c.settings);
        ASSERT_TRUE(Env().Dir().writeFile("ini/IOUsed.ini", "[OUTPUT]\nm_EnableReadyOut=1\nm_ReadyOut=5\n"));
        IOOutputSet::Instance()->Read();
        UseYls();

        QPointer<QWidget> other;
        const bool ended = RunProgram([&](MainWindow& window) {
            ASSERT_TRUE(Sim().IsOnline());
            ASSERT_EQ(Sim().Outputs() & (kShutter | kRemoteStart), kShutter | kRemoteStart) << "the laser is on";
            other = c.open(window);
            ASSERT_TRUE(other && other->isVisible());
            ASSERT_EQ(other->parentWidget() == nullptr, c.ready == 0) << "the job window is the main window's";
            ASSERT_EQ((Sim().Outputs() >> kReadyBit) & 1u, c.ready);
            c.end(window);
        });

        EXPECT_TRUE(ended) << "the event loop went on without the main window";
        EXPECT_EQ(MainWindow::Instance(), nullptr) << "the window's shutdown ran";
        EXPECT_EQ(Sim().IsOnline(), 0) << "the card is closed";
        EXPECT_EQ(Sim().Outputs() & (kShutter | kRemoteStart), 0u) << "the laser's power-off ran";
        // Joined; the system's thread itself is gone a moment later.
        const QStringList windowThreads{"UpdateInput", "KeepDiskAlive", "KeyEventHandle", "AutoLoginOut"};
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QStringList threads = ThreadNames();
            return std::none_of(windowThreads.begin(), windowThreads.end(),
                                [&](const QString& name) { return threads.contains(name); });
        }, 2000)) << ThreadNames().join(' ').toStdString();
        EXPECT_EQ((Sim().Outputs() >> kReadyBit) & 1u, 0u) << "the machine is no longer ready";
        SingleInstanceGuard next;
        EXPECT_TRUE(next.Acquire()) << "a new start is taken";
        next.Release();
        // A window without parent outlives the program's window here.
        if (other)
            other->hide();
        delete ModbusLaserForm::m_pModbusLaserInstance;
    }
}

} // namespace
