#pragma once

#include "LaserSerialBus.h"
#include "LinkControl.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

// The life of one Modbus laser link: a connect thread that brings the link up
// at once and again every reconnect period while it is down, one poll thread
// at a time, and the stop that joins both and closes the link. The laser
// keeps its link, its control and its connected flag; what differs between
// lasers comes in as hooks, all called on the thread making the attempt.
class LinkRunner
{
public:
    enum class Failure { DeviceNotOpened, NoAnswer };

    struct Hooks
    {
        // The first transactions on a freshly opened device: true when the
        // laser is there. On false the runner closes the link.
        std::function<bool(RtuLink::Holding&)> probe;
        // An attempt that left the link closed; optional.
        std::function<void(Failure)> failed;
        // The link is up: the new poll thread, not yet started.
        std::function<QThread*()> linkUp;
    };

    LinkRunner(RtuLink& link, LinkControl& control, std::atomic<bool>& connected, int reconnectMs, Hooks hooks);
    ~LinkRunner();

    LinkRunner(const LinkRunner&) = delete;
    LinkRunner& operator=(const LinkRunner&) = delete;

    // Starts the connect thread, which makes the first attempt at once.
    void Start();
    // One connection attempt; nothing when a link is open or once stopping.
    void Connect();
    // Stops the connect and poll threads (each joined) and closes the link.
    void Stop();

private:
    void ConnectLoop();

    RtuLink& m_link;
    LinkControl& m_control;
    std::atomic<bool>& m_bConnected;
    const int m_reconnectMs;
    const Hooks m_hooks;
    std::unique_ptr<QThread> m_pPollThread;
    std::unique_ptr<QThread> m_pConnectThread;
};
