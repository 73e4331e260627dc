#pragma once

#include "LaserSerialBus.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// The stop flag, the pauses and the pending operator commands of one Modbus
// link's threads. Commands are posted from the GUI thread, which never waits
// on the serial bus, and carried out by the poll thread between its
// transactions; stopping wakes every pause at once.
class LinkControl
{
public:
    // One command: its transactions on the link; false when the link was
    // closed by it and the poll thread is to end.
    using Command = std::function<bool(RtuLink::Holding&)>;

    void Post(Command command);
    void DropCommands();

    // Sleeps `ms`, ending early on Stop(); false once stopping.
    bool Wait(int ms);
    // The poll thread's pause: sleeps `ms` on `link`, carrying out the
    // commands that arrive meanwhile, each in its own holding; a command
    // that timed out ends the pause. False when stopping or when a command
    // closed the link.
    bool Pause(int ms, RtuLink& link);

    void Stop();
    void Restart();
    bool Stopping() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Command> m_commands;
    bool m_bStop = false;
};
